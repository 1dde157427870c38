// The fault icon of the notification area.
#include "shell/faulttray.h"

#include "common/sounds.h"

#include <QApplication>
#include <QStyle>
#include <QSystemTrayIcon>

namespace lanvira::ui {

// The timer is only prepared here; nothing flashes and no icon exists until raiseFault starts it.
FaultTray::FaultTray(QObject *parent) : QObject(parent), warningSound_([] { playSound(sound::Warning); })
{
    timer_.setInterval(3000);
    connect(&timer_, &QTimer::timeout, this, &FaultTray::tick);
}

FaultTray::~FaultTray()
{
    // Hiding on destruction keeps the icon from staying in the notification area.
    if (tray_)
        tray_->hide();
}

// The icon is made on first use, normally the first tick. A double-click acts only while flashing:
// it stops the flashing, then asks for the log.
QSystemTrayIcon *FaultTray::icon()
{
    if (!tray_) {
        tray_ = new QSystemTrayIcon(QApplication::windowIcon(), this);
        tray_->setToolTip(kTrayTip);
        connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason != QSystemTrayIcon::DoubleClick || !flashing())
                return;
            stopFlashing();
            Q_EMIT syncLogWanted();
        });
    }
    return tray_;
}

QString FaultTray::toolTip() const
{
    return tray_ ? tray_->toolTip() : QString();
}

void FaultTray::raiseFault()
{
    // A fault raised while already flashing leaves the running timer alone, so the rhythm is kept.
    if (!timer_.isActive())
        timer_.start();
}

// warning_ starts false, so the first tick shows the warning. The sound plays only on warning
// ticks, every 6 s. The icon is shown only when a notification area exists.
void FaultTray::tick()
{
    QSystemTrayIcon *t = icon();
    warning_ = !warning_;
    if (warning_) {
        t->setIcon(QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning));
        t->setToolTip(kTrayFaultTip);
    } else {
        t->setIcon(QApplication::windowIcon());
        t->setToolTip(kTrayTip);
    }
    if (QSystemTrayIcon::isSystemTrayAvailable())
        t->show();
    if (warning_ && warningSound_)
        warningSound_();
}

// Puts back the program icon and the normal tip, if the icon was ever made.
void FaultTray::stopFlashing()
{
    timer_.stop();
    warning_ = false;
    if (tray_) {
        tray_->setIcon(QApplication::windowIcon());
        tray_->setToolTip(kTrayTip);
    }
}

// If no icon was ever made, nothing is shown, because the recovered tip has no icon to go on.
void FaultTray::recover()
{
    stopFlashing();
    if (tray_)
        tray_->setToolTip(kTrayRecoveredTip);
}

} // namespace lanvira::ui
