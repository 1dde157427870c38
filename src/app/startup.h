// The start-up of the front desk: data folder, database (created on the first start), splash,
// login, the desk's shared services and the main window, and at the end the exit row and the
// helper programs stopped.
#pragma once

#include "access/login.h"
#include "billing/tariffloader.h"
#include "common/childprocesses.h"
#include "common/clock.h"
#include "common/session.h"
#include "data/databaseini.h"
#include "data/datafolder.h"
#include "data/db.h"
#include "lights/lampswitch.h"
#include "tables/tablenotifier.h"

#include <QLockFile>
#include <memory>

namespace lanvira::ui {
class GuardedApplication;
struct DeskContext;
}

namespace lanvira {

class Startup {
public:
    explicit Startup(ui::GuardedApplication &app);
    ~Startup();
    // Runs the program; returns the exit status.
    int run();

private:
    bool lockDataFolder();
    bool openDatabase();
    bool createDatabase();
    bool logIn();
    void applyClockGuard();
    void startDesk();
    // The exit row of the operator; then the desk's services and the connection are closed.
    void finish();
    void closeDesk();

    ui::GuardedApplication &app_;
    DataFolder folder_;
    std::unique_ptr<QLockFile> lock_; // one running copy per data folder
    DatabaseSettings settings_; // DataBase.ini as read once at start
    SystemClock clock_;
    std::unique_ptr<Db> db_;
    std::unique_ptr<LoginService> login_;
    OperatorSession session_;
    bool loggedIn_ = false;
    ChildProcesses children_;
    // The desk's services, created once after login; they go before the connection they use.
    std::unique_ptr<TableNotifier> notifier_;
    std::unique_ptr<Db> listener_; // PostgreSQL: notices from other workstations
    std::unique_ptr<LampSwitch> lamps_;
    std::unique_ptr<TariffCache> tariff_;
    std::unique_ptr<ui::DeskContext> desk_;
};

} // namespace lanvira
