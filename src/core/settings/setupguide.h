// The set-up guide of a new hall: its steps (SysSetStemp) and which of them are done, where
// the guide opens, whether a step may be carried out now, and the "不再显示" choice kept
// in SysSet.ini (ShowWizard).
#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace lanvira {

class Db;

struct SetupStep {
    int step = 0;
    QString tip;    // stips
    QString module; // vmoudle: the command whose window carries the step out
    bool done = false;
};

inline const QString kEarlierStepPending = QStringLiteral("前面有些设置没有做，不能进行此步操作！");

// In step order.
QList<SetupStep> setupSteps(Db &db);

// Where the guide opens on its own at start: the lowest pending step, nothing when all are
// done.
std::optional<int> automaticGuideStep(const QList<SetupStep> &steps);
// Where the guide command opens it: the lowest pending step, else the first.
int guideCommandStep(const QList<SetupStep> &steps);
// Why `step` cannot be carried out now (an earlier step pending), or nothing.
std::optional<QString> stepRefusal(const QList<SetupStep> &steps, int step);

// ShowWizard of SysSet.ini: "1" (the default) lets the guide open at start.
bool guideShownAtStart(const QString &sysSetIni);
bool setGuideShownAtStart(const QString &sysSetIni, bool shown);

} // namespace lanvira
