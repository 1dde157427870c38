// Drawing the board's table pictures. Everything is drawn on a 64-unit canvas and scaled,
// so the small set is the same drawing; the state shows as the tile colour, the lamp and a
// badge, so the four blocks are told apart even in the small set and without colour vision.
#include "tables/tablepictures.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace lanvira::ui {
namespace {

// The blocks are numbered in the order of the picture index. A picture index is block ×
// kTableKinds + kind. For example, index 13 is kind 1 in block 2 (Paused).
enum class Block { InUse = 0, IdleDark = 1, Paused = 2, IdleLit = 3 };

// The colours of the rounded tile behind a picture. The fill and the border both change with the
// block.
struct Tile {
    QColor fill;
    QColor border;
};

// Gives each of the four blocks its own fill and border. The tile colour is one of the three ways
// a state shows.
Tile tileOf(Block block)
{
    switch (block) {
    case Block::InUse: return {QColor(0xfd, 0xe2, 0xdc), QColor(0xc6, 0x28, 0x28)};
    case Block::IdleDark: return {QColor(0xe6, 0xe9, 0xec), QColor(0x90, 0x9a, 0xa4)};
    case Block::Paused: return {QColor(0xff, 0xf0, 0xc2), QColor(0xe0, 0x8a, 0x00)};
    case Block::IdleLit: return {QColor(0xff, 0xfb, 0xe3), QColor(0xd4, 0xa8, 0x17)};
    }
    // Used only for a value outside the four enumerators, because each enumerator returns inside
    // the switch.
    return {Qt::white, Qt::gray};
}

// All coordinates are on the 64-unit canvas. The caller has already scaled the painter, so the
// lamp lands at the same place at every pixel size.
void drawLamp(QPainter &p, bool lit)
{
    // Cord, shade, and when lit a soft cone of light over the table.
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.2));
    p.drawLine(QPointF(32, 2), QPointF(32, 6));
    // The cone is painted before the shade so that the shade covers its narrow top edge.
    if (lit) {
        QPainterPath cone;
        cone.moveTo(24, 12);
        cone.lineTo(40, 12);
        cone.lineTo(58, 50);
        cone.lineTo(6, 50);
        cone.closeSubpath();
        QLinearGradient glow(0, 12, 0, 50);
        glow.setColorAt(0, QColor(255, 236, 130, 170));
        glow.setColorAt(1, QColor(255, 236, 130, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawPath(cone);
    }
    QPainterPath shade;
    shade.moveTo(27, 6);
    shade.lineTo(37, 6);
    shade.lineTo(42, 12);
    shade.lineTo(22, 12);
    shade.closeSubpath();
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1));
    p.setBrush(lit ? QColor(0xff, 0xc8, 0x2e) : QColor(0x6d, 0x6d, 0x6d));
    p.drawPath(shade);
    // The bright spot under the shade is drawn only for a lit lamp. With the shade colour, it
    // tells a lit lamp from an unlit one without relying on the cone.
    if (lit) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xff, 0xf6, 0xc0));
        p.drawEllipse(QPointF(32, 13), 3, 1.6);
    }
}

// A faint translucent outline keeps a light ball visible against a light cloth or lane.
void ball(QPainter &p, QPointF c, qreal r, const QColor &colour)
{
    p.setPen(QPen(QColor(0, 0, 0, 90), 0.6));
    p.setBrush(colour);
    p.drawEllipse(c, r, r);
}

// Wooden rail, green cloth, six pockets (the four corners and the middle of each long side), four
// balls and a cue line.
void drawBilliards(QPainter &p)
{
    p.setPen(QPen(QColor(0x4a, 0x2a, 0x12), 1));
    p.setBrush(QColor(0x8b, 0x4a, 0x1f));
    p.drawRoundedRect(QRectF(5, 20, 54, 32), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1f, 0x8a, 0x3c));
    p.drawRect(QRectF(9, 24, 46, 24));
    p.setBrush(QColor(0x11, 0x11, 0x11));
    for (const QPointF &pocket : {QPointF(9, 24), QPointF(32, 23.5), QPointF(55, 24), QPointF(9, 48),
                                  QPointF(32, 48.5), QPointF(55, 48)})
        p.drawEllipse(pocket, 2.4, 2.4);
    ball(p, {18, 36}, 2.6, Qt::white);
    ball(p, {40, 33}, 2.6, QColor(0xd3, 0x1f, 0x1f));
    ball(p, {43, 37}, 2.6, QColor(0xf2, 0xc0, 0x1e));
    ball(p, {40, 41}, 2.6, QColor(0x1f, 0x4f, 0xd3));
    p.setPen(QPen(QColor(0xd8, 0xb0, 0x70), 1.4));
    p.drawLine(QPointF(7, 44), QPointF(16, 37.5));
}

void drawTeaRoom(QPainter &p)
{
    p.setPen(QPen(QColor(0x4a, 0x2a, 0x12), 1));
    p.setBrush(QColor(0xa0, 0x62, 0x2d));
    p.drawEllipse(QRectF(8, 26, 48, 24));
    p.setBrush(QColor(0xc8, 0x8a, 0x4e));
    p.drawEllipse(QRectF(11, 28, 42, 19));
    // Teapot and two cups.
    p.setPen(QPen(QColor(0x22, 0x4c, 0x6e), 1));
    p.setBrush(QColor(0xf4, 0xf8, 0xfb));
    p.drawEllipse(QRectF(26, 28, 12, 10));
    p.drawLine(QPointF(38, 32), QPointF(42, 29));
    p.drawArc(QRectF(22, 30, 6, 6), 90 * 16, 180 * 16);
    p.setBrush(QColor(0x2f, 0x6f, 0xa0));
    p.drawEllipse(QRectF(30, 26.5, 4, 2.5));
    p.setBrush(QColor(0xf4, 0xf8, 0xfb));
    p.drawEllipse(QRectF(16, 38, 7, 5));
    p.drawEllipse(QRectF(41, 38, 7, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x9c, 0x6b, 0x1e));
    p.drawEllipse(QRectF(17.5, 39, 4, 2.4));
    p.drawEllipse(QRectF(42.5, 39, 4, 2.4));
}

// A lane drawn narrowing towards the pins, to show perspective, with two guide lines.
void drawBowling(QPainter &p)
{
    QPainterPath lane;
    lane.moveTo(24, 18);
    lane.lineTo(40, 18);
    lane.lineTo(54, 54);
    lane.lineTo(10, 54);
    lane.closeSubpath();
    p.setPen(QPen(QColor(0x7a, 0x4b, 0x16), 1));
    p.setBrush(QColor(0xe3, 0xb5, 0x6e));
    p.drawPath(lane);
    p.setPen(QPen(QColor(0xc4, 0x91, 0x4a), 0.8));
    p.drawLine(QPointF(29, 18), QPointF(24, 54));
    p.drawLine(QPointF(35, 18), QPointF(40, 54));
    // Ten pins in their triangle, seen from the bowler.
    const QPointF pins[] = {{32, 30}, {29.5, 27}, {34.5, 27}, {27, 24}, {32, 24},
                            {37, 24}, {24.5, 21}, {29.5, 21}, {34.5, 21}, {39.5, 21}};
    // Each pin is a white ellipse crossed by a thin red band.
    for (const QPointF &pin : pins) {
        p.setPen(QPen(QColor(0x66, 0x66, 0x66), 0.5));
        p.setBrush(Qt::white);
        p.drawEllipse(pin, 1.7, 2.3);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xd3, 0x1f, 0x1f));
        p.drawRect(QRectF(pin.x() - 1.5, pin.y() - 0.4, 3, 0.8));
    }
    ball(p, {31, 46}, 4.5, QColor(0x2a, 0x3e, 0x9c));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x18, 0x40));
    p.drawEllipse(QPointF(30, 44.5), 0.8, 0.8);
    p.drawEllipse(QPointF(32.2, 44.5), 0.8, 0.8);
    p.drawEllipse(QPointF(31.1, 46.5), 0.8, 0.8);
}

// The wall is six tiles along the top and bottom and four down each side, inside the table's green
// top.
void drawMahjong(QPainter &p)
{
    p.setPen(QPen(QColor(0x4a, 0x2a, 0x12), 1));
    p.setBrush(QColor(0x7b, 0x45, 0x1c));
    p.drawRoundedRect(QRectF(11, 18, 42, 36), 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1c, 0x7a, 0x52));
    p.drawRect(QRectF(14, 21, 36, 30));
    // A wall of tiles along each side and two discards in the middle.
    auto tile = [&p](qreal x, qreal y, qreal w, qreal h) {
        p.setPen(QPen(QColor(0x5a, 0x6a, 0x40), 0.5));
        p.setBrush(QColor(0xf6, 0xf1, 0xd8));
        p.drawRect(QRectF(x, y, w, h));
    };
    for (int i = 0; i < 6; ++i) {
        tile(18 + i * 4.8, 22.5, 4.2, 3);
        tile(18 + i * 4.8, 46.5, 4.2, 3);
    }
    for (int i = 0; i < 4; ++i) {
        tile(15.5, 28 + i * 4.5, 3, 4);
        tile(45.5, 28 + i * 4.5, 3, 4);
    }
    tile(27, 32, 4.5, 6);
    tile(32.5, 33, 4.5, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xd3, 0x1f, 0x1f));
    p.drawEllipse(QPointF(29.25, 35), 1, 1);
    p.setBrush(QColor(0x1c, 0x7a, 0x52));
    p.drawRect(QRectF(34, 34.5, 1.5, 3));
}

// The legs are drawn first so that the table top covers their upper ends.
void drawTableTennis(QPainter &p)
{
    // Table top in perspective, legs, net.
    p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1.2));
    p.drawLine(QPointF(14, 44), QPointF(14, 54));
    p.drawLine(QPointF(50, 44), QPointF(50, 54));
    QPainterPath top;
    top.moveTo(14, 24);
    top.lineTo(50, 24);
    top.lineTo(57, 44);
    top.lineTo(7, 44);
    top.closeSubpath();
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(QColor(0x1d, 0x5a, 0xb8));
    p.drawPath(top);
    p.drawLine(QPointF(32, 24), QPointF(32, 44));
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.6));
    p.drawLine(QPointF(11, 34), QPointF(53, 34));
    p.setPen(QPen(QColor(0xee, 0xee, 0xee), 0.8));
    p.drawLine(QPointF(11, 32.6), QPointF(53, 32.6));
    // A bat and the ball.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8b, 0x5a, 0x2b));
    p.drawRect(QRectF(45, 48, 2, 6));
    p.setBrush(QColor(0xd3, 0x1f, 0x1f));
    p.drawEllipse(QPointF(46, 46), 4, 4);
    ball(p, {22, 29}, 1.8, QColor(0xff, 0xa5, 0x00));
}

// The grass rectangle is painted under the court so that a green border shows around it.
void drawTennis(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3f, 0x9b, 0x4d));
    p.drawRect(QRectF(6, 19, 52, 35));
    QPainterPath court;
    court.moveTo(17, 22);
    court.lineTo(47, 22);
    court.lineTo(54, 51);
    court.lineTo(10, 51);
    court.closeSubpath();
    p.setBrush(QColor(0x2c, 0x6e, 0xb5));
    p.setPen(QPen(Qt::white, 1));
    p.drawPath(court);
    p.drawLine(QPointF(32, 22), QPointF(32, 51));
    p.drawLine(QPointF(15, 28), QPointF(49, 28));
    p.drawLine(QPointF(12, 45), QPointF(52, 45));
    p.setPen(QPen(QColor(0x22, 0x22, 0x22), 1.6));
    p.drawLine(QPointF(12, 36), QPointF(52, 36));
    p.setPen(QPen(QColor(0xee, 0xee, 0xee), 0.8));
    p.drawLine(QPointF(12, 34.5), QPointF(52, 34.5));
    ball(p, {41, 42}, 2.2, QColor(0xdf, 0xf2, 0x3a));
}

// kind is imageIndex % kTableKinds, so it is 0..5. The default case takes kind 5. The cases follow
// the order of the names beside kTableKinds.
void drawTable(QPainter &p, int kind)
{
    switch (kind) {
    case 0: drawTeaRoom(p); break;
    case 1: drawBilliards(p); break;
    case 2: drawBowling(p); break;
    case 3: drawMahjong(p); break;
    case 4: drawTableTennis(p); break;
    default: drawTennis(p); break;
    }
}

// An unlit table is drawn grey and faint, so it reads as "dark" next to the lit ones.
void dim(QImage &image)
{
    // The image is premultiplied ARGB32, so each scan line can be read as QRgb values. Fully
    // transparent pixels are skipped and stay transparent.
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            const int a = qAlpha(c);
            if (a == 0)
                continue;
            // Premultiplied pixels: grey from the premultiplied channels stays premultiplied.
            const int grey = (qRed(c) * 11 + qGreen(c) * 16 + qBlue(c) * 5) / 32;
            // The grey weights 11+16+5 add up to 32, so grey never exceeds the largest channel.
            // Example: opaque white gives 255·3/4 + 255/6 = 191 + 42 = 233; opaque black gives 42.
            // The qMin with alpha keeps every channel at or below alpha, which keeps the pixel a
            // valid premultiplied value.
            const int faded = grey * 3 / 4 + a / 6;
            line[x] = qRgba(qMin(faded, a), qMin(faded, a), qMin(faded, a), a);
        }
    }
}

// Only an in-use table (a play triangle) and a paused table (two bars) get a badge. The two idle
// blocks rely on the tile and the lamp alone.
void drawBadge(QPainter &p, Block block)
{
    if (block != Block::InUse && block != Block::Paused)
        return;
    // A circle of radius 9 at (53,53) reaches 62, which stays within the tile's edge at 62.5.
    const QPointF centre(53, 53);
    p.setPen(QPen(Qt::white, 1.4));
    p.setBrush(block == Block::InUse ? QColor(0xc6, 0x28, 0x28) : QColor(0xe0, 0x8a, 0x00));
    p.drawEllipse(centre, 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (block == Block::InUse) {
        QPainterPath play;
        play.moveTo(50, 48.5);
        play.lineTo(58, 53);
        play.lineTo(50, 57.5);
        play.closeSubpath();
        p.drawPath(play);
    } else {
        p.drawRect(QRectF(48.8, 48.5, 3, 9));
        p.drawRect(QRectF(54.2, 48.5, 3, 9));
    }
}

// The block comes from the integer division and the kind from the remainder. The caller has
// already limited imageIndex to 0..23, so the block is always 0..3.
QPixmap drawPicture(int imageIndex, int size)
{
    const int kind = imageIndex % kTableKinds;
    const auto block = static_cast<Block>(imageIndex / kTableKinds);
    // A paused table keeps its colours but its lamp is drawn out (the usual setting puts it
    // out on pause); an idle dark table is greyed as a whole.
    const bool lampLit = block == Block::InUse || block == Block::IdleLit;
    const bool greyed = block == Block::IdleDark;
    const qreal scale = size / 64.0;

    // The tile, the table and the lamp with its badge are painted in separate steps. This lets
    // dim() grey only the table image and leave the tile colours and the lamp untouched.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        const Tile tile = tileOf(block);
        // The idle-dark tile gets a thinner border. Its state still shows through the grey tile
        // and the unlit lamp.
        p.setPen(QPen(tile.border, block == Block::IdleDark ? 1.2 : 2.2));
        p.setBrush(tile.fill);
        p.drawRoundedRect(QRectF(1.5, 1.5, 61, 61), 8, 8);
    }
    QImage table(size, size, QImage::Format_ARGB32_Premultiplied);
    table.fill(Qt::transparent);
    {
        QPainter p(&table);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        drawTable(p, kind);
    }
    // Only the table drawing is greyed, and only for the IdleDark block.
    if (greyed)
        dim(table);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The table image is already at pixel size, so it is drawn before the painter is scaled.
    // Drawing it after scaling would enlarge it a second time.
    p.drawImage(0, 0, table);
    p.scale(scale, scale);
    drawLamp(p, lampLit);
    drawBadge(p, block);
    // The painter is ended before conversion so that all painting on the image is finished when it
    // is read.
    p.end();
    return QPixmap::fromImage(image);
}

} // namespace

// Pictures are drawn once per size and index, then kept in a static cache for the life of the
// process. A bad index or a non-positive size gives a null pixmap and is not cached.
QPixmap tablePicture(int imageIndex, int size)
{
    if (imageIndex < 0 || imageIndex >= kTablePictures || size <= 0)
        return {};
    static QHash<quint64, QPixmap> drawn;
    // imageIndex is below 24, so it fits in the low 8 bits and the key is unique for each pair.
    // Example: size 32 and index 13 give (32<<8)|13 = 8205.
    const quint64 key = (quint64(size) << 8) | quint64(imageIndex);
    auto it = drawn.constFind(key);
    if (it == drawn.constEnd())
        it = drawn.insert(key, drawPicture(imageIndex, size));
    return *it;
}

// Builds one icon from the same cached pixmaps at 64, 32, 24 and 16 pixels, so a view can take
// whichever size it shows.
QIcon tableIcon(int imageIndex)
{
    if (imageIndex < 0 || imageIndex >= kTablePictures)
        return {};
    QIcon icon;
    // The same picture when selected: the state colours must not be tinted away.
    for (int size : {kLargePictureSize, kSmallPictureSize, 24, 16}) {
        icon.addPixmap(tablePicture(imageIndex, size), QIcon::Normal);
        icon.addPixmap(tablePicture(imageIndex, size), QIcon::Selected);
    }
    return icon;
}

} // namespace lanvira::ui
