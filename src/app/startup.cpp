// Start-up sequence of the front desk.
#include "startup.h"

#include "access/initialpassworddialog.h"
#include "access/logindialog.h"
#include "access/splash.h"
#include "backup/restore.h"
#include "common/adapteraddress.h"
#include "common/deskcontext.h"
#include "common/errorreport.h"
#include "common/guardedapplication.h"
#include "common/messages.h"
#include "data/databaseini.h"
#include "data/inifile.h"
#include "setup/installer.h"
#include "data/parameters.h"
#include "lights/operatornotice.h"
#include "maintenance/clockguard.h"
#include "shift/shiftdialogs.h"
#include "tables/mainform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace lanvira {
namespace {

const QString kClockGuardKey = QStringLiteral("clockguard");
const QString kAlreadyRunningMessage = QStringLiteral("本程序已经在此数据目录上运行，不能重复启动！");

// The skin index of dialogs; a skin folder name written by the main window counts as 0.
int dialogSkinIndex(const DataFolder &folder)
{
    bool ok = false;
    const int index =
        readIniString(folder.sysSetIni(), QStringLiteral("SysSet"), QStringLiteral("skin"), QStringLiteral("0"))
            .trimmed()
            .toInt(&ok);
    return ok && index >= 0 ? index : 0;
}

// The sign-in and sign-out notice to the network light server, with the operator's settings.
bool sendNotice(Db &db, const QString &operatorName, bool exiting, QString *error)
{
    const NoticeOutcome out = sendOperatorNotice(readLampSettings(db, operatorName), operatorName, exiting);
    if (!out.ok && error)
        *error = out.detail.isEmpty() ? out.message : out.detail;
    return out.ok;
}

} // namespace

Startup::Startup(ui::GuardedApplication &app)
    : app_(app), folder_(DataFolder::resolve(DataFolder::homeOption(app.arguments()),
                                             QCoreApplication::applicationDirPath()))
{
    app_.setClock(&clock_);
    app_.setDataFolder(folder_.root());
}

Startup::~Startup()
{
    // The guard must not reach a database or session that is gone.
    app_.setSession(nullptr);
    app_.setDatabase(nullptr);
}

bool Startup::createDatabase()
{
    ui::InitialPasswordDialog ask;
    if (ask.exec() != QDialog::Accepted)
        return false;
    try {
        db_ = openNewDatabase(folder_);
        settings_ = readDatabaseSettings(folder_);
        initialiseDatabase(*db_, InitOptions{ask.password(), false}, clock_);
    } catch (const DbError &e) {
        db_.reset();
        // The folder was new: leave it new, so that the next start asks again instead of
        // finding a half-made database.
        QFile::remove(folder_.sqliteDatabase());
        QFile::remove(folder_.databaseIni());
        ui::showError(nullptr, QStringLiteral("数据库创建失败：") + e.message());
        return false;
    }
    return true;
}

bool Startup::openDatabase()
{
    // Only a new, empty data folder is an invitation to create a database; a DataBase.ini
    // without its database file is a connection failure like any other.
    if (folder_.isNew())
        return createDatabase();
    settings_ = readDatabaseSettings(folder_);
    // A copy chosen for restore in the parameter window goes back before the database opens.
    if (const std::optional<RestoreOutcome> restored = applyStagedRestore(folder_, clock_.now())) {
        if (restored->ok)
            ui::inform(nullptr, restored->message);
        else
            ui::warn(nullptr, restored->message);
    }
    try {
        db_ = openConfiguredDatabase(folder_);
        const int version = storedSchemaVersion(*db_);
        if (version > 0) {
            // A database of an older version gets what this version's tables add.
            upgradeSchema(*db_);
            return true;
        }
    } catch (const DbError &) {
    }
    db_.reset();
    ui::showError(nullptr, kConnectionFailedMessage);
    return false;
}

void Startup::applyClockGuard()
{
    if (!isYes(session_.parameters.value(param::ForbidClockChange))) {
        children_.stop(kClockGuardKey);
        return;
    }
    // Every clock change the guard reports is logged and shown to the operator.
    const auto onLine = [this](const QString &line) {
        const std::optional<ClockJumpReport> jump = parseClockGuardLine(line);
        if (!jump)
            return;
        QString warning;
        try {
            warning = recordClockJump(*db_, clock_, session_.operatorName, *jump);
        } catch (const DbError &e) {
            warning = e.message();
        }
        ui::warn(nullptr, warning);
    };
    QString error;
    if (!children_.start(kClockGuardKey, clockGuardProgram(), {}, onLine, &error))
        qWarning("clock guard not started: %s", qUtf8Printable(error));
}

bool Startup::takeDataFolderLock()
{
    // A new data folder is made here (owner-only, as the database creation makes it).
    if (!QFileInfo::exists(folder_.root()) && !folder_.create()) {
        ui::showError(nullptr, QStringLiteral("无法创建数据目录：") + folder_.root());
        return false;
    }
    bool heldElsewhere = false;
    lock_ = lanvira::lockDataFolder(folder_, &heldElsewhere);
    if (heldElsewhere) {
        ui::showError(nullptr, kAlreadyRunningMessage);
        return false;
    }
    // A folder that takes no lock file (read-only) fails later where it must be written.
    if (!lock_)
        qWarning("no lock file in %s", qUtf8Printable(folder_.root()));
    return true;
}

bool Startup::logIn()
{
    login_ = std::make_unique<LoginService>(*db_, clock_, sendNotice);
    ui::TLoginF dialog(*db_, *login_, adapterAddressText());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    session_ = dialog.session();
    session_.dialogSkin = dialogSkinIndex(folder_);
    session_.singleStation = settings_.singleStation();
    loggedIn_ = true;
    app_.setSession(&session_);
    return true;
}

int Startup::run()
{
    if (!takeDataFolderLock())
        return 1;
    if (!openDatabase())
        return 1;
    app_.setDatabase(db_.get());

    ui::showSplash(ui::versionText(folder_.sysSetIni()));

    for (;;) {
        if (!logIn())
            return 0;
        applyClockGuard();
        startDesk();
        int status = 0;
        {
            ui::TMainForm mainForm(*desk_);
            mainForm.showMaximized();
            status = app_.exec();
        }
        finish();
        if (status != ui::kReturnToLoginStatus)
            return status;
        // After a handover or the close of the day: the next operator logs in afresh, on a
        // connection of their own.
        closeDesk();
        if (!openDatabase())
            return 1;
        app_.setDatabase(db_.get());
    }
}

void Startup::startDesk()
{
    notifier_ = std::make_unique<TableNotifier>();
    if (db_->dialect() == Dialect::Postgres) {
        // Notices of other workstations arrive on a connection of their own; without it the
        // board still follows them with its periodic refresh.
        try {
            listener_ = db_->openAnother();
            if (!notifier_->listen(*listener_))
                qWarning("table notices from other workstations are not received");
        } catch (const DbError &e) {
            listener_.reset();
            qWarning("no listener connection: %s", qUtf8Printable(e.message()));
        }
    }
    lamps_ = LampSwitch::withDevices(*db_, clock_, readLampOptions(folder_.sysSetIni()));
    tariff_ = std::make_unique<TariffCache>();
    desk_.reset(new ui::DeskContext{*db_, clock_, session_, folder_, *lamps_, *notifier_, *tariff_, readVenue(*db_)});
}

void Startup::closeDesk()
{
    app_.setSession(nullptr);
    app_.setDatabase(nullptr);
    desk_.reset();
    tariff_.reset();
    lamps_.reset();
    notifier_.reset();
    listener_.reset();
    login_.reset();
    db_.reset();
    loggedIn_ = false;
    session_ = OperatorSession{};
}

void Startup::finish()
{
    children_.stop(kClockGuardKey);
    if (!loggedIn_)
        return;
    try {
        login_->logout(session_);
    } catch (const DbError &e) {
        appendLocalLog(folder_.root(), clock_.now(), session_.operatorName,
                       QStringLiteral("退出  _   ") + session_.station + QStringLiteral(" (") + e.message() +
                           QLatin1Char(')'));
    }
}

} // namespace lanvira
