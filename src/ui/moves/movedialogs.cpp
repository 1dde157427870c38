// The merge, cancel-merge and change-of-table dialogs.
#include "moves/movedialogs.h"

#include "common/deskcontext.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/messages.h"
#include "common/timetext.h"
#include "moves/merge.h"
#include "moves/move.h"
#include "moves/moveentry.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// One page with one labelled drop-down list, the dialog's buttons below.
void layOut(QDialog *dialog, const QString &page, const QString &label, QComboBox *box,
            const QList<QPushButton *> &buttons)
{
    // Every widget built here is parented to the dialog, so Qt deletes it with the dialog. The
    // vertical layout constructed on the dialog becomes the dialog's top-level layout.
    auto *tabs = new QTabWidget(dialog);
    auto *sheet = new QWidget(tabs);
    auto *form = new QFormLayout(sheet);
    // The label and the box share one form row on the single sheet, and the sheet is the only tab.
    form->addRow(new QLabel(label, sheet), box);
    tabs->addTab(sheet, page);
    auto *layout = new QVBoxLayout(dialog);
    layout->addWidget(tabs);
    // The buttons sit in a row under the tabs, in the order the caller lists them.
    layout->addLayout(buttonRow(buttons));
}

QComboBox *choiceBox(QWidget *parent, const QString &name, const QStringList &items)
{
    auto *box = makeCombo(parent, name, QString(), false);
    box->addItems(items);
    // With index -1 the box shows no text. Each caller reads index -1 as "nothing chosen" and
    // passes an empty name on to its service check, so the service decides how a missing choice is
    // reported.
    box->setCurrentIndex(-1); // nothing chosen until the operator chooses
    // The fixed minimum of 160 pixels keeps the box usable when every name in it is short.
    box->setMinimumWidth(160);
    return box;
}

QLineEdit *readOnlyBox(QWidget *parent, const QString &name, const QString &text)
{
    auto *box = new QLineEdit(text, parent);
    box->setObjectName(name);
    // The box is read-only and takes no focus, so it only displays a value and the Tab key skips
    // it.
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    return box;
}

} // namespace

// ---------------------------------------------------------------------------------------
// 并单结账

TBindPayF::TBindPayF(DeskContext &context, const BoardRow &row, QWidget *parent)
    : QDialog(parent), ctx_(context), row_(row)
{
    setObjectName(QStringLiteral("TBindPayF"));
    setWindowTitle(QStringLiteral("并单结账"));
    // The candidates are read once, for this row's table name, when the dialog is built. They are
    // not reloaded while the dialog stays open.
    target_ = choiceBox(this, QStringLiteral("cmb_brzt"), mergeCandidates(ctx_.db, row.tableName));
    // The merge button is kept as a member because the activated handler below enables it and
    // mergeChosen disables it while the merge runs.
    merge_ = makeButton(this, QStringLiteral("Btn_Bind"), QStringLiteral("  并单"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关闭"));
    layOut(this, QStringLiteral("并入桌台"), QStringLiteral("结账桌台："), target_, {merge_, close});
    installFormBehaviour(this);
    // QComboBox emits activated only when the operator picks an entry, not for the programmatic
    // setCurrentIndex(-1) in choiceBox.
    connect(target_, &QComboBox::activated, this, [this] { merge_->setEnabled(true); });
    connect(merge_, &QPushButton::clicked, this, &TBindPayF::mergeChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    target_->setFocus();
}

void TBindPayF::mergeChosen()
{
    // With no entry picked, an empty string goes into the request instead of the box's current
    // text. trimmed() removes padding around the table name.
    const QString into = target_->currentIndex() < 0 ? QString() : target_->currentText().trimmed();
    MergeService service(ctx_.db, ctx_.clock, &ctx_.lamps, &ctx_.notifier);
    const MergeRequest request{row_.tableName, into, ctx_.session.operatorName};
    // The check runs before the confirmation question, so the operator is never asked to confirm a
    // merge the service would refuse.
    const MergeOutcome checked = service.checkMerge(request);
    if (!checked.ok) {
        warn(this, checked.message);
        // Focus returns to the box only for these two messages, so the operator can pick another
        // table. Any other refusal leaves focus where it was.
        if (checked.message == mergemsg::NoTarget || checked.message == mergemsg::NoTargetBill)
            target_->setFocus();
        return;
    }
    if (!ask(this, QStringLiteral("您是真的要将此桌台并入 ") + into + QStringLiteral(" 进行结账？")))
        return;
    // The button stays disabled for the whole blocking mergeAndWait so a second click cannot start
    // another merge. It is enabled again whether the merge succeeds or fails.
    merge_->setEnabled(false);
    const MergeOutcome out = service.mergeAndWait(request);
    merge_->setEnabled(true);
    if (!out.ok) {
        warn(this, out.message);
        return;
    }
    // The dialog is accepted only on success. A failure leaves it open with the same choice.
    accept();
}

// ---------------------------------------------------------------------------------------
// 取消并单

TCancelBindf::TCancelBindf(DeskContext &context, const BoardRow &row, QWidget *parent)
    : QDialog(parent), ctx_(context), row_(row)
{
    setObjectName(QStringLiteral("TCancelBindf"));
    setWindowTitle(QStringLiteral("取消并单"));
    // Unlike the merge dialog, this list is keyed by the row's playId, not by its table name.
    table_ = choiceBox(this, QStringLiteral("cmb_qxzt"), mergedTables(ctx_.db, row.playId));
    cancel_ = makeButton(this, QStringLiteral("Btn_CancelBind"), QStringLiteral("取消并单"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral(" 关闭"));
    layOut(this, QStringLiteral("目前并入桌台"), QStringLiteral("取消桌台："), table_, {cancel_, close});
    installFormBehaviour(this);
    connect(table_, &QComboBox::activated, this, [this] { cancel_->setEnabled(true); });
    connect(cancel_, &QPushButton::clicked, this, &TCancelBindf::cancelChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    table_->setFocus();
}

void TCancelBindf::cancelChosen()
{
    const QString table = table_->currentIndex() < 0 ? QString() : table_->currentText().trimmed();
    MergeService service(ctx_.db, ctx_.clock, &ctx_.lamps, &ctx_.notifier);
    const UnmergeRequest request{row_.tableName, table, ctx_.session.operatorName};
    // A refused cancellation only shows the warning. Unlike mergeChosen, focus is not moved back
    // to the box.
    const MergeOutcome checked = service.checkUnmerge(request);
    if (!checked.ok) {
        warn(this, checked.message);
        return;
    }
    if (!ask(this, QStringLiteral("您是否真的要取消此桌台的并单?")))
        return;
    // The button is disabled across the blocking unmergeAndWait and enabled again afterwards, as
    // in mergeChosen.
    cancel_->setEnabled(false);
    const MergeOutcome out = service.unmergeAndWait(request);
    cancel_->setEnabled(true);
    if (!out.ok) {
        warn(this, out.message);
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------------------
// 换台

TChangeTableF::TChangeTableF(DeskContext &context, const BoardRow &row, QWidget *parent)
    : QDialog(parent), ctx_(context), row_(row)
{
    setObjectName(QStringLiteral("TChangeTableF"));
    setWindowTitle(QStringLiteral("换台"));
    // The current table comes from the board row handed in and is shown only for reference.
    current_ = readOnlyBox(this, QStringLiteral("Edt_OldTable"), row.tableName);
    target_ = makeCombo(this, QStringLiteral("Cmb_NewTable"), QStringLiteral("转换到"), false, true);
    target_->addItems(moveTargets(ctx_.db));
    // No target is preselected, so change() sees index -1 until the operator picks one.
    target_->setCurrentIndex(-1);
    operator_ = readOnlyBox(this, QStringLiteral("Edt_Op"), ctx_.session.operatorName);
    // The time box starts empty and is filled by showTime.
    time_ = readOnlyBox(this, QStringLiteral("Edt_ChangeTime"), QString());
    // The minimum width is the width of a sample date-time text plus two spaces, measured in the
    // box's own font, so the ticking time never gets clipped.
    time_->setMinimumWidth(QFontMetrics(time_->font()).horizontalAdvance(QStringLiteral("2026-12-16 10:28:00  ")));
    ok_ = makeButton(this, QStringLiteral("Btn_Ok"), QStringLiteral("确定"));
    auto *close = makeButton(this, QStringLiteral("Btn_Close"), QStringLiteral("关闭"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("目前桌台："), current_);
    form->addRow(QStringLiteral("转换到："), target_);
    form->addRow(QStringLiteral("操作员："), operator_);
    form->addRow(QStringLiteral("换台时间："), time_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({ok_, close}));

    EditingKeys *keys = installFormBehaviour(this);
    // Enter in the target box moves focus to the OK button.
    keys->onEnter(target_, [this] { ok_->setFocus(); });
    connect(ok_, &QPushButton::clicked, this, &TChangeTableF::change);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // showTime is called once before the timer starts, so the box is not empty during the first
    // second.
    showTime();
    connect(&clock_, &QTimer::timeout, this, &TChangeTableF::showTime);
    // The timer ticks every 1000 ms. It runs until done() stops it.
    clock_.start(1000);
    target_->setFocus();
}

void TChangeTableF::showTime()
{
    // The time comes from the context's clock, the same clock the move service is given.
    time_->setText(dateTimeText(ctx_.clock.now()));
}

void TChangeTableF::change()
{
    const QString target = target_->currentIndex() < 0 ? QString() : target_->currentText().trimmed();
    MoveService service(ctx_.db, ctx_.clock, &ctx_.lamps, &ctx_.notifier);
    // Unlike the merge requests, the move request also carries the operator's id.
    const MoveRequest request{row_.tableName, target, ctx_.session.operatorName, ctx_.session.operatorId};
    const MoveOutcome checked = service.check(request);
    if (!checked.ok) {
        warn(this, checked.message);
        return;
    }
    if (!ask(this, QStringLiteral("您是否要将目前：") + row_.tableName + QStringLiteral(" 的客户转到： ") + target +
                       QStringLiteral(" 上？")))
        return;
    ok_->setEnabled(false);
    const MoveOutcome out = service.moveAndWait(request);
    ok_->setEnabled(true);
    if (!out.ok) {
        warn(this, out.message);
        return;
    }
    // On success the service's message is shown before the dialog closes. The merge dialogs close
    // without a message.
    inform(this, out.message);
    accept();
}

void TChangeTableF::done(int result)
{
    // QDialog routes accept, reject and close through done(), so every way of closing stops the
    // timer.
    clock_.stop();
    // The target, operator and time boxes are cleared before the dialog hides. The current-table
    // box is left as it is.
    target_->setCurrentIndex(-1);
    operator_->clear();
    time_->clear();
    QDialog::done(result);
}

} // namespace lanvira::ui
