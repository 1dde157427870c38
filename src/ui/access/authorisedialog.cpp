// Authorisation dialog and entry point.
#include "access/authorisedialog.h"

#include "common/formfields.h"
#include "common/messages.h"
#include "common/session.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanvira::ui {

TSQPassF::TSQPassF(Db &db, const Clock &clock, const QString &module, AuthKind kind, const QString &passwordLabel,
                   const QString &currentOperator, bool twin, QWidget *parent)
    : QDialog(parent), db_(db), clock_(clock), module_(module), kind_(kind), currentOperator_(currentOperator),
      twin_(twin)
{
    // The twin flag picks the object name and is kept for the log call in confirm.
    setObjectName(twin ? QStringLiteral("TSQPassF2") : QStringLiteral("TSQPassF"));
    setWindowTitle(QStringLiteral("授权确认"));
    setModal(true);

    auto *authoriserLabel = new QLabel(QStringLiteral("授权人："), this);
    authorisers_ = new QComboBox(this);
    authorisers_->setObjectName(QStringLiteral("cmb_sqr"));
    // Only the authorisers offered for this module and kind are listed.
    authorisers_->addItems(lanvira::authorisers(db_, module_, kind_));
    // Nothing is preselected, so confirm sees index -1 and passes an empty name unless the user
    // picks one.
    authorisers_->setCurrentIndex(-1);
    authorisers_->setMinimumWidth(180);
    passwordLabel_ = new QLabel(passwordLabel, this);
    passwordLabel_->setObjectName(QStringLiteral("lbl_pass"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("edt_pass"));
    password_->setEchoMode(QLineEdit::Password);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    ok_->setObjectName(QStringLiteral("btn_ok"));
    auto *close = new QPushButton(QStringLiteral(" 关闭"), this);
    close->setObjectName(QStringLiteral("btn_close"));
    // Auto-default is off, so Enter in a field does not click a button. EditingKeys routes Enter
    // instead: from authoriser to password, then from password to OK.
    for (QPushButton *b : {ok_, close})
        b->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(authoriserLabel, 0, 0, Qt::AlignRight);
    grid->addWidget(authorisers_, 0, 1);
    grid->addWidget(passwordLabel_, 1, 0, Qt::AlignRight);
    grid->addWidget(password_, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 14);
    layout->addLayout(grid);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // The dialog takes its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(ok_, &QPushButton::clicked, this, &TSQPassF::confirm);
    connect(close, &QPushButton::clicked, this, &TSQPassF::reject);
    auto *keys = new EditingKeys(this);
    keys->onEnter(authorisers_, [this] { password_->setFocus(); });
    keys->onEnter(password_, [this] { ok_->click(); });
    authorisers_->setFocus();
}

void TSQPassF::confirm()
{
    const QString chosen = authorisers_->currentIndex() >= 0 ? authorisers_->currentText() : QString();
    // On failure the dialog stays open for another try, with focus on whichever field the check
    // blames.
    const AuthCheck check = checkAuthoriser(db_, module_, kind_, chosen, password_->text());
    if (!check.ok) {
        warn(this, check.message);
        if (check.focusPassword) {
            password_->setFocus();
            password_->selectAll();
        } else {
            authorisers_->setFocus();
        }
        return;
    }
    // The acceptance row is logged before accept, with the label shown in the dialog. authoriser_
    // is stored so the caller can read it after exec returns.
    logAuthoriserAccepted(db_, clock_, chosen, passwordLabel_->text(), currentOperator_, twin_);
    authoriser_ = chosen;
    accept();
}

QString authorisationLabel(const QString &module, AuthKind kind, const AuthoriseOptions &options)
{
    // An explicit label wins. Otherwise the Standard dialog gets the standard label, and the
    // others get the module name, the password item name and a colon.
    if (!options.label.isEmpty())
        return options.label;
    if (options.dialog == AuthoriseOptions::Dialog::Standard)
        return kAuthPasswordLabel;
    return module + authPasswordItemName(kind, options.mainWindow) + QLatin1Char(':');
}

bool authorise(QWidget *parent, Db &db, const Clock &clock, const OperatorSession &session, const QString &module,
               AuthKind kind, const AuthoriseOptions &options)
{
    // When the role needs no authorisation, no dialog is shown and no log row is written.
    if (!authorisationRequired(db, session.role, module, kind))
        return true;
    const bool twin = options.dialog == AuthoriseOptions::Dialog::Twin;
    TSQPassF dialog(db, clock, module, kind, authorisationLabel(module, kind, options), session.operatorName, twin,
                    parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Only the Standard dialog adds the separate action row, naming the operator and the
    // authoriser.
    if (options.dialog == AuthoriseOptions::Dialog::Standard)
        logAuthorisedAction(db, clock, session.operatorName, dialog.authoriser(), kind);
    return true;
}

} // namespace lanvira::ui
