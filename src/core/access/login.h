// Login: station choice per role, the checks and their messages, the shift check, the
// light-server notice and the rows a completed login writes; and the exit row.
#pragma once

#include "common/session.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace lanvira {

class Db;
class Clock;

// Accounts offered in the user box: every operator not a waiter and not disabled, by number.
QStringList loginUserNames(Db &db);

// A database on which no table was ever opened shows the initial-password hint.
bool isNewInstallation(Db &db);
inline const QString kInitialPasswordHint =
    QStringLiteral("新系统：请使用建库时设置的初始密码登录 Admin，并尽快修改密码");

struct StationChoice {
    QString role;          // the chosen user's role, empty for an unknown user
    QString label;         // caption of the station label
    QStringList stations;  // entries of the station box
    QString boundStation;  // set when this PC is bound to a cashier station: the only entry, selected
    bool stationRequired() const;
};

inline const QString kDefaultStationLabel = QStringLiteral("所在吧台：");

// What the station box offers for `user` on a PC whose adapter address text is `adapterText`.
StationChoice stationChoiceFor(Db &db, const QString &user, const QString &adapterText);

struct LoginRequest {
    QString user;
    QString password;
    QString station;                 // the selected station, empty when none
    QString stationLabel;            // the label shown, for the "请选择！" message
    bool confirmShiftStart = false;  // the operator answered yes to the shift question
};

enum class LoginStep {
    Refused,           // message shown, dialog stays
    ConfirmShiftStart, // ask `message` (yes/no); on yes repeat with confirmShiftStart
    LoggedIn
};

struct LoginOutcome {
    LoginStep step = LoginStep::Refused;
    QString message;
    QString focusField; // "user", "password" or "station"
    bool clearPassword = false;
    OperatorSession session; // filled when logged in
};

// Sends the operator notice (sign-in or sign-out) to the network light server with the
// operator's lamp settings; returns false with an error text when it could not be sent.
using OperatorNoticeSender =
    std::function<bool(Db &db, const QString &operatorName, bool exiting, QString *error)>;

class LoginService {
public:
    LoginService(Db &db, const Clock &clock, OperatorNoticeSender noticeSender = {});

    // Every check and question first; then the light-server notice (its failure still
    // refuses); then the shift row and the log row in one transaction. A refused login
    // writes nothing.
    LoginOutcome login(const LoginRequest &request);

    // The exit row "退出  _   " + station, and the sign-out notice (errors ignored).
    void logout(const OperatorSession &session);

private:
    Db &db_;
    const Clock &clock_;
    OperatorNoticeSender noticeSender_;
};

// True when the operator's 灯控位置 selects the network light server (any value but "0").
bool lightServerNoticesOn(const QHash<QString, QString> &operatorParameters);

} // namespace lanvira
