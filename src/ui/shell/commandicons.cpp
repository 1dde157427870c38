// Drawing the command pictures.
#include "shell/commandicons.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace lanvira::ui {
namespace {

// Eight tile colours, picked by the picture number modulo eight.
const QColor kTileColours[] = {
    QColor(0x2f, 0x6d, 0xb5), QColor(0xc6, 0x28, 0x28), QColor(0x23, 0x73, 0x4a), QColor(0xe0, 0x8a, 0x00),
    QColor(0x6a, 0x3d, 0x9a), QColor(0x00, 0x83, 0x8f), QColor(0x8a, 0x5a, 0x2b), QColor(0x45, 0x5a, 0x64),
};

QPixmap drawTile(const QString &name, int pictureNumber, int size)
{
    QPixmap pix(size, size);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int n = int(std::size(kTileColours));
    // The double modulo keeps negative numbers in range. For -1, (-1 % 8 + 8) % 8 = 7; for 10, the
    // result is 2.
    const QColor colour = kTileColours[((pictureNumber % n) + n) % n];
    QLinearGradient fill(0, 0, 0, size);
    fill.setColorAt(0, colour.lighter(125));
    fill.setColorAt(1, colour);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1, size - 1), size / 5.0, size / 5.0);
    QFont font = QApplication::font();
    font.setBold(true);
    // The letter is 11/20 of the tile, at least 8 px. Sizes 16, 24 and 32 give 8, 13 and 17 px.
    font.setPixelSize(qMax(8, size * 11 / 20));
    p.setFont(font);
    p.setPen(Qt::white);
    // Only the first UTF-16 unit of the name is drawn; an empty name gives a blank tile.
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, name.left(1));
    return pix;
}

} // namespace

QIcon commandIcon(const QString &name, int pictureNumber)
{
    QIcon icon;
    // Three sizes are added, so each place that shows the icon gets the nearest drawn size.
    for (int size : {16, 24, 32})
        icon.addPixmap(drawTile(name, pictureNumber, size));
    return icon;
}

} // namespace lanvira::ui
