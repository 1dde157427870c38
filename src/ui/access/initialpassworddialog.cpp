// Initial administrator password dialog.
#include "access/initialpassworddialog.h"

#include "access/roles.h"
#include "common/formfields.h"
#include "common/messages.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lanvira::ui {

// The two password boxes get kRequiredTag before markRequiredFields(this) runs over the dialog,
// and accept() later checks against that same tag, so the marking and the check cover the same two
// fields.
InitialPasswordDialog::InitialPasswordDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("新建数据库"));
    auto *intro = new QLabel(QStringLiteral("数据文件夹中还没有数据库。请设置系统管理员 %1 的初始密码，"
                                            "系统将以此创建新的数据库。")
                                 .arg(role::AdminAccount),
                             this);
    intro->setWordWrap(true);
    first_ = new QLineEdit(this);
    first_->setObjectName(QStringLiteral("edt_pass1"));
    first_->setEchoMode(QLineEdit::Password);
    first_->setToolTip(QStringLiteral("初始密码"));
    second_ = new QLineEdit(this);
    second_->setObjectName(QStringLiteral("edt_pass2"));
    second_->setEchoMode(QLineEdit::Password);
    second_->setToolTip(QStringLiteral("确认密码"));
    for (QLineEdit *e : {first_, second_})
        setFieldTag(e, kRequiredTag);
    markRequiredFields(this);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &InitialPasswordDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &InitialPasswordDialog::reject);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("初始密码："), first_);
    form->addRow(QStringLiteral("确认密码："), second_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(380);

    // Enter in the confirmation box clicks OK, and OK is wired through accepted to the overridden
    // accept(), so pressing Enter gets the same required-field and match checks as a mouse click.
    auto *keys = new EditingKeys(this);
    keys->onEnter(second_, [ok] { ok->click(); });
    first_->setFocus();
}

// Returns only the first box's text; accept() closes the dialog only when both boxes hold equal
// text, so after an Accepted result the confirmation adds nothing.
QString InitialPasswordDialog::password() const
{
    return first_->text();
}

// The required check comes first, then the comparison. On a mismatch only the confirmation box is
// cleared and focused, and the first entry stays.
void InitialPasswordDialog::accept()
{
    // A true result from checkRequiredFields leaves the dialog open without comparing the
    // passwords.
    if (checkRequiredFields(this, kRequiredTag))
        return;
    if (first_->text() != second_->text()) {
        warn(this, QStringLiteral("两次输入的密码不一致！"));
        second_->clear();
        second_->setFocus();
        return;
    }
    QDialog::accept();
}

} // namespace lanvira::ui
