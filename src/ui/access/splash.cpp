// Splash window.
#include "access/splash.h"

#include "data/inifile.h"

#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QScreen>
#include <QSplashScreen>
#include <QTimer>

namespace lanvira::ui {
namespace {

// The highlight centre is shifted up-left by 0.35 radius and the gradient reaches 1.3 radius, with
// colour stops at 0, 0.45 and 1. A striped ball gets a pale disc of 0.45 radius over its middle.
void drawBall(QPainter &p, QPointF centre, qreal radius, QColor colour, bool stripe = false)
{
    QRadialGradient shade(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.3);
    shade.setColorAt(0, colour.lighter(170));
    shade.setColorAt(0.45, colour);
    shade.setColorAt(1, colour.darker(220));
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    p.drawEllipse(centre, radius, radius);
    if (stripe) {
        p.setBrush(QColor(250, 250, 245));
        p.drawEllipse(centre, radius * 0.45, radius * 0.45);
    }
}

} // namespace

QString versionText(const QString &sysSetIni)
{
    // readIniString's default applies when the key is absent, which gives "V 1.0".
    return QStringLiteral("V ") + readIniString(sysSetIni, QStringLiteral("Sysset"), QStringLiteral("Ver"),
                                                 QStringLiteral("1.0"));
}

// Geometry on the 560×320 pixmap: the rail is inset 20 pixels (520×280 at 20,20), and the cloth is
// inset 22 more (476×236 at 42,42). Every later position is taken from the cloth rectangle.
QPixmap splashPicture(const QString &version)
{
    const QSize size(560, 320);
    QPixmap pix(size);
    pix.fill(QColor(28, 22, 18));
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);

    // Wooden rail and the cloth inside it.
    const QRectF rail(20, 20, size.width() - 40, size.height() - 40);
    QLinearGradient wood(rail.topLeft(), rail.bottomRight());
    wood.setColorAt(0, QColor(120, 70, 35));
    wood.setColorAt(1, QColor(70, 38, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(wood);
    p.drawRoundedRect(rail, 18, 18);
    const QRectF cloth = rail.adjusted(22, 22, -22, -22);
    QRadialGradient felt(cloth.center(), cloth.width() * 0.7);
    felt.setColorAt(0, QColor(30, 140, 80));
    felt.setColorAt(1, QColor(10, 80, 45));
    p.setBrush(felt);
    p.drawRect(cloth);

    // Pockets.
    p.setBrush(QColor(12, 12, 12));
    const qreal pr = 13;
    // There are six pockets of radius 13: four corners and the middles of the top and bottom
    // edges. Each is centred on the cloth edge, so half of it lies over the rail.
    for (QPointF c : {cloth.topLeft(), cloth.topRight(), cloth.bottomLeft(), cloth.bottomRight(),
                      QPointF(cloth.center().x(), cloth.top()), QPointF(cloth.center().x(), cloth.bottom())})
        p.drawEllipse(c, pr, pr);

    // A rack of balls and the cue ball.
    const qreal r = 11;
    // The rack's apex sits 150 pixels left of the cloth's right edge, on its vertical centre line,
    // and the rows grow to the right from there.
    const QPointF apex(cloth.right() - 150, cloth.center().y());
    const QColor colours[] = {QColor(230, 190, 20), QColor(30, 60, 170), QColor(200, 30, 30), QColor(90, 30, 120),
                              QColor(230, 110, 20), QColor(20, 110, 50), QColor(120, 30, 30), QColor(15, 15, 15),
                              QColor(230, 190, 20), QColor(30, 60, 170), QColor(200, 30, 30), QColor(90, 30, 120),
                              QColor(230, 110, 20), QColor(20, 110, 50), QColor(120, 30, 30)};
    int n = 0;
    // Five rows of row+1 balls use all 15 colours, with n running 0 to 14. Each row moves 1.75r to
    // the right, and inside a row the balls are spaced 2.05r apart around the apex line: row 2 has
    // k = 0, 1, 2, giving offsets −2.05r, 0 and +2.05r. Balls from n = 8 on (seven of them) get
    // the stripe.
    for (int row = 0; row < 5; ++row)
        for (int k = 0; k <= row; ++k, ++n)
            drawBall(p, apex + QPointF(row * r * 1.75, (k - row / 2.0) * r * 2.05), r, colours[n], n >= 8);
    // The cue ball sits 150 pixels from the cloth's left edge and 70 pixels above its bottom,
    // opposite the rack.
    drawBall(p, QPointF(cloth.left() + 150, cloth.bottom() - 70), r, QColor(245, 245, 235));

    // Name and version.
    QFont title = p.font();
    title.setPointSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(250, 245, 225));
    p.drawText(QRectF(cloth.left() + 30, cloth.top() + 20, 300, 70), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Lanvira"));
    QFont sub = p.font();
    sub.setPointSize(14);
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(225, 235, 220));
    p.drawText(QRectF(cloth.left() + 32, cloth.top() + 88, 320, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("台球厅前台管理系统"));
    p.drawText(QRectF(cloth.left() + 32, cloth.bottom() - 46, 200, 30), Qt::AlignLeft | Qt::AlignVCenter, version);
    return pix;
}

// The local event loop blocks the caller for the given time while events are still processed, so
// the splash keeps repainting. repaint() forces the first paint before the loop starts. The splash
// lives on the stack and is closed before the function returns.
void showSplash(const QString &version, int milliseconds)
{
    QSplashScreen splash(splashPicture(version));
    splash.show();
    splash.repaint();
    QEventLoop wait;
    QTimer::singleShot(milliseconds, &wait, &QEventLoop::quit);
    wait.exec();
    splash.close();
}

} // namespace lanvira::ui
