// The data initialisation window.
#include "settings/datainitwindow.h"

#include "backup/backupsettings.h"
#include "common/deskcontext.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "common/timetext.h"
#include "settings/dataclearing.h"
#include "settings/parameterwindow.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lanvira::ui {

// Builds a dialog for emptying chosen groups of base data and, optionally, business data, either
// all of it or only the records dated before a chosen day. The constructor lays out a checkable
// list of the names from initialisationGroups(), a checkable business box holding the all/part
// radios and the date, a progress bar and the clear button. clear() reads those widgets into an
// InitialisationRequest, asks for the clear password through clearPasswordPrompt(), and passes
// both to initialiseData through runService. The shared DeskContext supplies the database, clock,
// session, backup folder and the change notifier.
TIniSysDataF::TIniSysDataF(DeskContext &context, QWidget *parent) : QDialog(parent), ctx_(context)
{
    setObjectName(QStringLiteral("TIniSysDataF"));
    setWindowTitle(QStringLiteral("会员管理"));
    auto *tabs = new QTabWidget(this);
    auto *page = new QWidget(tabs);

    groups_ = new QListWidget(page);
    groups_->setObjectName(QStringLiteral("CHK_Base"));
    // Setting a check state is what gives each group item its checkbox; every group starts
    // unticked, so nothing is cleared by default.
    for (const QString &g : initialisationGroups())
        (new QListWidgetItem(g, groups_))->setCheckState(Qt::Unchecked);

    business_ = new QGroupBox(QStringLiteral("营业数据："), page);
    business_->setObjectName(QStringLiteral("Grp_Business"));
    business_->setCheckable(true);
    // The business box starts unticked, and clear() ignores the radios and the date while it stays
    // unticked.
    business_->setChecked(false);
    all_ = new QRadioButton(QStringLiteral("所有"), business_);
    all_->setObjectName(QStringLiteral("Rb_All"));
    all_->setChecked(true);
    part_ = new QRadioButton(QStringLiteral("部分"), business_);
    part_->setObjectName(QStringLiteral("Rb_Part"));
    // The cut-off day defaults to today as given by the context clock, not the system date.
    before_ = new QDateEdit(ctx_.clock.now().date(), business_);
    before_->setObjectName(QStringLiteral("Dt_Before"));
    before_->setDisplayFormat(QLatin1String(kDateFormat));
    before_->setCalendarPopup(true);
    auto *businessLayout = new QHBoxLayout(business_);
    businessLayout->addWidget(all_);
    businessLayout->addWidget(part_);
    businessLayout->addWidget(before_);
    businessLayout->addWidget(new QLabel(QStringLiteral("之前的数据"), business_));
    businessLayout->addStretch();

    progress_ = new QProgressBar(page);
    // A range of 0 to 1 makes the bar either empty (idle or running) or full (the last clear
    // succeeded); it shows no partial progress.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    // The warning is written with \r breaks and converted to \n, which QLabel renders as line
    // breaks.
    auto *warning = new QLabel(QStringLiteral("为了保证您的数据安全，\r请在操作之前备份您的\r数据库！此操作带来的\r一切后果自负！")
                                   .replace(QLatin1Char('\r'), QLatin1Char('\n')),
                               page);
    warning->setStyleSheet(QStringLiteral("color: red"));
    auto *clearButton = makeButton(page, QStringLiteral("Btn_Clear"), QStringLiteral(" 清  空"));
    connect(clearButton, &QPushButton::clicked, this, &TIniSysDataF::clear);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("基础数据："), page));
    left->addWidget(groups_, 1);
    left->addWidget(business_);
    left->addWidget(progress_);
    auto *right = new QVBoxLayout;
    right->addWidget(warning);
    right->addStretch();
    right->addWidget(clearButton);
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right);
    tabs->addTab(page, QStringLiteral("系统数据初始化"));
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(tabs);
    installFormBehaviour(this);
    resize(680, 480);
}

void TIniSysDataF::clear()
{
    InitialisationRequest what;
    // Collects the text of every ticked group in list order; these names are what the request
    // carries.
    for (int i = 0; i < groups_->count(); ++i)
        if (groups_->item(i)->checkState() == Qt::Checked)
            what.groups << groups_->item(i)->text();
    // The date is copied only when business data is chosen; the "all" radio wins, otherwise the
    // part radio means Before the chosen day.
    if (business_->isChecked()) {
        what.business = all_->isChecked() ? InitialisationRequest::Business::All : InitialisationRequest::Business::Before;
        what.before = before_->date();
    }
    // An empty request is refused here, before any password prompt.
    if (what.groups.isEmpty() && what.business == InitialisationRequest::Business::None) {
        warn(this, QStringLiteral("请选择要清空的数据！"));
        return;
    }
    // A cancelled prompt gives nullopt and stops silently; an empty typed password is still passed
    // on for the service to judge.
    const std::optional<QString> typed = clearPasswordPrompt()(this, QStringLiteral("请输入清空密码"), QStringLiteral("清空密码："));
    if (!typed)
        return;
    // The request carries the operator's name and role, the typed password and the configured
    // backup folder from the backup settings.
    const ClearRequest request{ctx_.session.operatorName, ctx_.session.role, *typed, readBackupSettings(ctx_.folder).folder};
    // The bar is reset before the run so that only a success in this call leaves it full.
    progress_->setValue(0);
    // runService supplies the confirmed flag; the lambda forwards it unchanged to initialiseData
    // along with the request and the selection.
    const AdminOutcome out = runService(this, [this, &request, &what](bool confirmed) {
        return initialiseData(ctx_.db, ctx_.clock, request, what, confirmed);
    });
    // Only on success is the bar filled and the notifier told, with the action text "清空", that
    // tables changed.
    if (out.ok()) {
        progress_->setValue(1);
        ctx_.notifier.tablesChanged(ctx_.db, QStringLiteral("清空"));
    }
}

} // namespace lanvira::ui
