// Supervisor authorisation: the dialog "授权确认" (TSQPassF, and its twin TSQPassF2 of the
// main window and the take-away window) and the Authorise entry point that decides whether
// to ask at all.
#pragma once

#include "access/authorise.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace lanvira {
class Db;
class Clock;
struct OperatorSession;
}

namespace lanvira::ui {

// The password label of the standard dialog.
inline const QString kAuthPasswordLabel = QStringLiteral("授权密码:");

class TSQPassF : public QDialog {
    Q_OBJECT
public:
    // `twin` makes it TSQPassF2: its log row names authoriser + "__" + `currentOperator`.
    TSQPassF(Db &db, const Clock &clock, const QString &module, AuthKind kind, const QString &passwordLabel,
             const QString &currentOperator, bool twin, QWidget *parent = nullptr);

    // The accepted authoriser (after OK).
    QString authoriser() const { return authoriser_; }

private:
    void confirm();

    Db &db_;
    const Clock &clock_;
    QString module_;
    AuthKind kind_;
    QString currentOperator_;
    bool twin_;
    QString authoriser_;
    QComboBox *authorisers_ = nullptr;
    QLabel *passwordLabel_ = nullptr;
    QLineEdit *password_ = nullptr;
    QPushButton *ok_ = nullptr;
};

struct AuthoriseOptions {
    enum class Dialog {
        Standard, // TSQPassF labelled "授权密码:"; the action row "… 授权 …" is written after OK
        ItemLabel, // TSQPassF labelled module + password item + ":"; only the dialog's row
        Twin       // TSQPassF2, labelled like ItemLabel; only the dialog's row
    };
    Dialog dialog = Dialog::Standard;
    bool mainWindow = false; // the main window's label for kind 5 (撤销结账密码)
    QString label;           // a fixed label instead (the charge-plan list keeps "授权密码:")
};

// The label the dialog shows for these options.
QString authorisationLabel(const QString &module, AuthKind kind, const AuthoriseOptions &options);

// True when the operation may go ahead: at once when the operator's role needs no
// authorisation for it, otherwise when a supervisor confirmed it in the dialog. A refused or
// closed dialog returns false; the caller then drops the operation without a message.
bool authorise(QWidget *parent, Db &db, const Clock &clock, const OperatorSession &session, const QString &module,
               AuthKind kind, const AuthoriseOptions &options = {});

} // namespace lanvira::ui
