// The login dialog "系统登录" (TLoginF): who works, where, with which password.
#pragma once

#include "access/login.h"
#include "common/session.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lanvira {
class Db;
}

namespace lanvira::ui {

class EditingKeys;

class TLoginF : public QDialog {
    Q_OBJECT
public:
    // `adapterText` is this PC's adapter address text (binds it to a cashier station).
    TLoginF(Db &db, LoginService &service, const QString &adapterText, QWidget *parent = nullptr);

    // Filled once the dialog was accepted.
    const OperatorSession &session() const { return session_; }

    // Cancel and the window's close button ask "您是否要退出本系统？" first.
    void reject() override;

private:
    void userChanged(const QString &user);
    void tryLogin();
    void focusField(const QString &field);

    Db &db_;
    LoginService &service_;
    QString adapterText_;
    OperatorSession session_;
    QComboBox *user_ = nullptr;
    QLineEdit *password_ = nullptr;
    QComboBox *station_ = nullptr;
    QLabel *stationLabel_ = nullptr;
    QLabel *hint_ = nullptr;
    QPushButton *login_ = nullptr;
    QPushButton *cancel_ = nullptr;
};

} // namespace lanvira::ui
