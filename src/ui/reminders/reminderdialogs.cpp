// The reminder windows.
#include "reminders/reminderdialogs.h"

#include "common/deskcontext.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "reminders/reminders.h"

#include <QAction>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace lanvira::ui {

// ---------------------------------------------------------------------------------------
// 到时提醒设置

TWarningSetF::TWarningSetF(DeskContext &context, const BoardRow &row, QWidget *parent)
    : QDialog(parent), ctx_(context), row_(row)
{
    setObjectName(QStringLiteral("TWarningSetF"));
    setWindowTitle(QStringLiteral("到时提醒设置"));
    auto *table = new QLineEdit(row.tableName, this);
    table->setObjectName(QStringLiteral("Edt_Table"));
    table->setReadOnly(true);
    table->setFocusPolicy(Qt::NoFocus);
    mode_ = makeCombo(this, QStringLiteral("Cmb_Mode"), QStringLiteral("提醒时间"), false);
    mode_->addItems(reminderModes());
    // The mode starts at kPlayInAll and the minutes at "0"; the minutes text is passed to
    // setTimedReminder unparsed, and that call judges it.
    mode_->setCurrentText(kPlayInAll);
    minutes_ = makeNumberEdit(this, QStringLiteral("Edt_Minutes"), QStringLiteral("提醒时间"), 5, true);
    minutes_->setText(QStringLiteral("0"));
    action_ = makeCombo(this, QStringLiteral("Cmb_Action"), QStringLiteral("提醒方式"), false);
    action_->addItems(reminderActions());
    auto *ok = makeButton(this, QStringLiteral("Btn_Ok"), QStringLiteral("确定"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));

    auto *time = new QHBoxLayout;
    time->addWidget(mode_);
    time->addWidget(minutes_);
    time->addWidget(new QLabel(QStringLiteral("分提醒。"), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("提醒桌台："), table);
    form->addRow(QStringLiteral("提醒时间："), time);
    form->addRow(QStringLiteral("提醒方式："), action_);
    auto *note = new QLabel(remindmsg::Note, this);
    note->setObjectName(QStringLiteral("Lbl_Note"));
    note->setStyleSheet(QStringLiteral("color: red;"));
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttonRow({ok, close}));

    EditingKeys *keys = installFormBehaviour(this);
    // Enter in the action box moves the focus to 确定 instead of confirming at once.
    keys->onEnter(action_, [ok] { ok->setFocus(); });
    connect(ok, &QPushButton::clicked, this, &TWarningSetF::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The focus starts in the minutes box with its text selected, so typing replaces the 0.
    minutes_->setFocus();
    minutes_->selectAll();
}

void TWarningSetF::confirm()
{
    TimedReminderRequest r;
    r.table = row_.tableName;
    r.mode = mode_->currentText();
    r.minutes = minutes_->text();
    r.action = action_->currentText();
    r.operatorName = ctx_.session.operatorName;
    const TimedReminderOutcome out = setTimedReminder(ctx_.db, ctx_.clock, r);
    if (!out.ok) {
        warn(this, out.message);
        // On a refusal the dialog stays open, with the minutes selected for correction.
        minutes_->setFocus();
        minutes_->selectAll();
        return;
    }
    inform(this, out.message);
    accept();
}

// ---------------------------------------------------------------------------------------
// 所有到点提醒

namespace {

RecordList::Definition warningListDefinition(DeskContext &ctx)
{
    RecordList::Definition d;
    d.name = QStringLiteral("TWarningListF");
    d.title = QStringLiteral("所有到点提醒");
    d.columns = {{QStringLiteral("流水号"), Column::Number},
                 {QStringLiteral("预约提醒小票号"), Column::Text},
                 {QStringLiteral("预约提醒桌台"), Column::Text},
                 {QStringLiteral("提醒描述"), Column::Text},
                 {QStringLiteral("提醒时间"), Column::DateTime}};
    // The rows are read from activeReminders again on each refresh; the lambda holds the context
    // by reference, so the context must outlive the list.
    d.rows = [&ctx] {
        QList<ListRow> rows;
        for (const Reminder &r : activeReminders(ctx.db))
            rows << ListRow{r.id, {r.id, r.playId, r.table, r.text, r.due}};
        return rows;
    };
    d.actions = {};
    // A double click does nothing; reminders are handled only through the context menu.
    d.doubleClickModifies = false;
    return d;
}

} // namespace

TWarningListF::TWarningListF(DeskContext &context, std::function<void()> processed, QWidget *parent)
    : RecordList(listContext(context), warningListDefinition(context), parent), ctx_(context),
      processed_(std::move(processed))
{
    grid()->setToolTip(QStringLiteral("通过右键菜单功能处理到点提醒预约！"));
    // With ActionsContextMenu, a right click on the grid shows the two actions added below.
    grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
    closeOne_ = new QAction(QStringLiteral("提醒此预约"), grid());
    closeOne_->setObjectName(QStringLiteral("Act_CloseOne"));
    closeAll_ = new QAction(QStringLiteral("提醒所有预约"), grid());
    closeAll_->setObjectName(QStringLiteral("Act_CloseAll"));
    grid()->addAction(closeOne_);
    grid()->addAction(closeAll_);
    connect(closeOne_, &QAction::triggered, this, &TWarningListF::closeSelected);
    connect(closeAll_, &QAction::triggered, this, &TWarningListF::closeAll);
    // Painting again after each refresh keeps the colours and the enabled actions in step with the
    // new rows.
    connect(this, &RecordList::refreshed, this, &TWarningListF::paintRows);
    paintRows();
}

void TWarningListF::paintRows()
{
    QStandardItemModel *model = grid()->gridModel();
    // A row turns red when its due time is more than a minute before now; at 10:05:00, a due time
    // of 10:03:30 is red and 10:04:30 is not. Other rows alternate white and light grey.
    const QDateTime overdue = ctx_.clock.now().addSecs(-60);
    for (int r = 0; r < model->rowCount(); ++r) {
        // Column 4 is 提醒时间, and its value role holds the due time; an invalid time is never red.
        const QDateTime due = model->item(r, 4)->data(kCellValueRole).toDateTime();
        const QColor colour = due.isValid() && due < overdue ? QColor(Qt::red)
                              : r % 2 == 0                   ? QColor(Qt::white)
                                                             : QColor(246, 246, 246);
        for (int c = 0; c < model->columnCount(); ++c)
            model->item(r, c)->setBackground(colour);
    }
    // On an empty list both actions are disabled.
    const bool any = model->rowCount() > 0;
    closeOne_->setEnabled(any);
    closeAll_->setEnabled(any);
}

void TWarningListF::closeSelected()
{
    const QVariant key = currentKey();
    // With no current row there is nothing to close.
    if (!key.isValid())
        return;
    const qint64 id = key.toLongLong();
    try {
        // The notice shows only when closeReminder returns true; a false result passes silently,
        // and processing and refresh still run.
        if (closeReminder(ctx_.db, ctx_.clock, id, ctx_.session.operatorName))
            inform(this, remindmsg::closed(id));
    } catch (const DbError &e) {
        showError(this, e.message());
    }
    // processed_ and refresh run even after an error, so the list shows what is actually stored.
    if (processed_)
        processed_();
    refresh();
}

void TWarningListF::closeAll()
{
    try {
        // The all-closed notice shows only when no DbError was thrown.
        closeAllReminders(ctx_.db, ctx_.clock, ctx_.session.operatorName);
        inform(this, remindmsg::AllClosed);
    } catch (const DbError &e) {
        showError(this, e.message());
    }
    if (processed_)
        processed_();
    refresh();
}

} // namespace lanvira::ui
