// The set-up guide's steps.
#include "settings/setupguide.h"

#include "data/db.h"
#include "data/inifile.h"

namespace lanvira {
namespace {

const QString kSection = QStringLiteral("SysSet");
const QString kKey = QStringLiteral("ShowWizard");

} // namespace

QList<SetupStep> setupSteps(Db &db)
{
    QList<SetupStep> out;
    // Rows come sorted by step number, so the scans below meet lower steps first. Any non-zero
    // isover counts as done.
    Query q = db.exec(QStringLiteral("SELECT stemp, stips, vmoudle, isover FROM SysSetStemp ORDER BY stemp"));
    while (q.next())
        out << SetupStep{q.integer(0), q.text(1), q.text(2), q.integer(3) != 0};
    return out;
}

std::optional<int> automaticGuideStep(const QList<SetupStep> &steps)
{
    // Takes the first pending step in list order, which is the lowest because setupSteps sorts.
    // For example, step 1 done and steps 2 and 3 pending gives 2.
    for (const SetupStep &s : steps)
        if (!s.done)
            return s.step;
    return std::nullopt;
}

int guideCommandStep(const QList<SetupStep> &steps)
{
    if (const auto pending = automaticGuideStep(steps))
        return *pending;
    // When every step is done, the guide opens at the first listed step. With no steps at all it
    // opens at 1.
    return steps.isEmpty() ? 1 : steps.constFirst().step;
}

std::optional<QString> stepRefusal(const QList<SetupStep> &steps, int step)
{
    // Only pending steps with a lower number refuse; for example, asking for step 3 while step 1
    // is pending is refused. Higher steps and the step itself do not matter.
    for (const SetupStep &s : steps)
        if (s.step < step && !s.done)
            return kEarlierStepPending;
    return std::nullopt;
}

bool guideShownAtStart(const QString &sysSetIni)
{
    // A missing key reads as "1", so the guide opens at start until it is switched off.
    return readIniString(sysSetIni, kSection, kKey, QStringLiteral("1")).trimmed() == QLatin1String("1");
}

bool setGuideShownAtStart(const QString &sysSetIni, bool shown)
{
    return writeIniString(sysSetIni, kSection, kKey, shown ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace lanvira
