// The notification-area icon that tells of a failed member-card synchronisation: while a
// fault stands it flashes every 3 s between the program icon and a warning; a double-click
// stops it and asks for the synchronisation log.
#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>
#include <functional>

class QSystemTrayIcon;

namespace lanvira::ui {

inline const QString kTrayTip = QStringLiteral("Lanvira");
inline const QString kTrayFaultTip = QStringLiteral("Lanvira__数据同步故障！");
inline const QString kTrayRecoveredTip = QStringLiteral("Lanvira_故障后恢复正常");

class FaultTray : public QObject {
    Q_OBJECT
public:
    explicit FaultTray(QObject *parent = nullptr);
    ~FaultTray() override;

    // A synchronisation step failed: start flashing (the icon appears with the first tick).
    void raiseFault();
    // A new synchronisation round: stop flashing and say that it works again.
    void recover();
    bool flashing() const { return timer_.isActive(); }
    QString toolTip() const;
    bool showingWarning() const { return warning_; }
    // What sounds each time the warning icon is shown (default: Warning.wav, not waited for).
    void setWarningSound(std::function<void()> sound) { warningSound_ = std::move(sound); }

Q_SIGNALS:
    // Double-click on the icon while it flashed: show the synchronisation log.
    void syncLogWanted();

private:
    void tick();
    void stopFlashing();
    QSystemTrayIcon *icon();

    QTimer timer_;
    QSystemTrayIcon *tray_ = nullptr;
    bool warning_ = false;
    std::function<void()> warningSound_;
};

} // namespace lanvira::ui
