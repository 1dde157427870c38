// The running-table dialogs.
#include "tables/runningdialogs.h"

#include "common/deskcontext.h"
#include "common/formfields.h"
#include "common/messages.h"
#include "tables/deposittopup.h"
#include "tables/opentable.h"
#include "tables/rounds.h"
#include "checkout/receipt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace lanvira::ui {
namespace {

// The box is parented to `parent`, which owns it. The object name lets findChild locate it.
QLineEdit *readOnly(QWidget *parent, const QString &name, const QString &text)
{
    auto *box = new QLineEdit(text, parent);
    box->setObjectName(name);
    box->setReadOnly(true);
    return box;
}

} // namespace

// ---------------------------------------------------------------------------------------
// 补交押金

TDepositTopUpF::TDepositTopUpF(DeskContext &context, const BoardRow &row, QWidget *parent)
    : QDialog(parent), ctx_(context), row_(row)
{
    setObjectName(QStringLiteral("TAddYjF"));
    setWindowTitle(QStringLiteral("补交押金"));
    // Stays above the main window while the operator goes on working at the board.
    setWindowFlag(Qt::WindowStaysOnTopHint);

    // The reminder is read once, when the dialog opens. It supplies the amount paid and the
    // preselected handling.
    const DepositReminder reminder = readDepositReminder(ctx_.db, row.playId);
    table_ = readOnly(this, QStringLiteral("Edt_Table"), row.tableName);
    // What was paid comes from the reminder and is not typed over.
    paid_ = readOnly(this, QStringLiteral("Edt_yj"), moneyText(reminder.paid));
    topUp_ = new QLineEdit(this);
    topUp_->setObjectName(QStringLiteral("Edt_Addyj"));
    // The pattern allows an optional minus, up to four digits, and an optional point with at most
    // one decimal: "-12.5" and "1200." pass, "12.55" and "12345" do not. The longest form,
    // "-9999.9", is exactly 7 characters. An empty box or a lone "-" also passes and reaches
    // topUpDeposit.
    topUp_->setMaxLength(7);
    topUp_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]{0,4}(\\.[0-9]?)?")), topUp_));
    action_ = new QComboBox(this);
    action_->setObjectName(QStringLiteral("cmb_style"));
    action_->addItems(depositActions());
    action_->setCurrentIndex(reminder.actionIndex);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("结账桌台："), table_);
    form->addRow(QStringLiteral("已交押金："), paid_);
    form->addRow(QStringLiteral("补交押金："), topUp_);
    form->addRow(QStringLiteral("处理方式："), action_);
    auto *ok = new QPushButton(QStringLiteral("  确定"), this);
    ok->setObjectName(QStringLiteral("Btn_Ok"));
    auto *close = new QPushButton(QStringLiteral("  关闭"), this);
    close->setObjectName(QStringLiteral("Btn_Close"));
    // With auto-default off, Enter does not press a button. In the top-up box, Enter reaches
    // confirm through onEnter.
    for (QPushButton *b : {ok, close})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    EditingKeys *keys = installFormBehaviour(this);
    keys->onEnter(topUp_, [this] { confirm(); });
    connect(ok, &QPushButton::clicked, this, &TDepositTopUpF::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    topUp_->setFocus();
}

void TDepositTopUpF::confirm()
{
    // The typed text and the chosen handling go unparsed to topUpDeposit, which validates them. On
    // failure, focusField names the box to correct, and any other value leaves the focus where it
    // is.
    const DepositTopUpOutcome out = topUpDeposit(
        ctx_.db, ctx_.clock, {row_.tableName, row_.playId, topUp_->text(), action_->currentText(), ctx_.session.operatorName});
    if (!out.ok) {
        warn(this, out.message);
        if (out.focusField == QLatin1String("action"))
            action_->setFocus();
        else if (out.focusField == QLatin1String("topUp"))
            topUp_->setFocus();
        return;
    }
    inform(this, out.message);
    // On success the dialog closes as Accepted. When the caller set WA_DeleteOnClose, that also
    // frees it.
    accept();
}

// ---------------------------------------------------------------------------------------
// 加局/结账

TRoundsF::TRoundsF(DeskContext &context, const BoardRow &row, QWidget *parent)
    : QDialog(parent), ctx_(context), row_(row)
{
    setObjectName(QStringLiteral("TAddJuF"));
    setWindowTitle(QStringLiteral("加局/结账"));
    // The caption shows the table with the play id of the ticket this round belongs to.
    auto *caption = new QLabel(row.tableName + QStringLiteral("（小票号：") + row.playId + QStringLiteral("）"), this);
    caption->setObjectName(QStringLiteral("Lbl_Table"));
    add_ = new QPushButton(QStringLiteral("加一局"), this);
    add_->setObjectName(QStringLiteral("Btn_AddJu"));
    checkout_ = new QPushButton(QStringLiteral("结账"), this);
    checkout_->setObjectName(QStringLiteral("Btn_Pay"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(checkout_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addLayout(buttons);
    connect(add_, &QPushButton::clicked, this, &TRoundsF::addRound);
    connect(checkout_, &QPushButton::clicked, this, [this] {
        choice_ = Choice::Checkout;
        accept();
    });
    add_->setFocus();
}

void TRoundsF::addRound()
{
    // The button stays disabled during the call, so a second click cannot start a second round
    // meanwhile. It is enabled again whatever the outcome.
    add_->setEnabled(false);
    const RoundOutcome out = lanvira::addRound(ctx_.db, ctx_.clock, &ctx_.notifier,
                                               {row_.tableName, row_.playId, ctx_.session.operatorName,
                                                ctx_.session.stockBarCounter});
    add_->setEnabled(true);
    if (!out.ok) {
        warn(this, out.message);
        return;
    }
    inform(this, out.message);
    // Choice is set before accept, so a caller reading choice() after exec sees RoundAdded.
    // Closing by the title bar leaves Closed.
    choice_ = Choice::RoundAdded;
    accept();
}

// ---------------------------------------------------------------------------------------
// 快速查找桌台

TQuickFindF::TQuickFindF(std::function<bool(const QString &)> find, QWidget *parent)
    : QDialog(parent), find_(std::move(find))
{
    setObjectName(QStringLiteral("TQuickFindF"));
    setWindowTitle(QStringLiteral("快速查找桌台"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    box_ = new QLineEdit(this);
    box_->setObjectName(QStringLiteral("Edt_Find"));
    box_->setPlaceholderText(QStringLiteral("输入卡号后回车"));
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("桌台名称（缩写）："), this));
    layout->addWidget(box_);
    connect(box_, &QLineEdit::returnPressed, this, [this] {
        // The dialog closes only when `find` reports that a table was selected.
        if (find_ && find_(box_->text()))
            accept();
    });
    // textEdited fires only for the user's edits, not for setText or clear. Deleting the last
    // character closes the dialog, while start and done never trigger it.
    connect(box_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            reject();
    });
}

void TQuickFindF::start(QChar first)
{
    box_->setText(QString(first));
    // The caret goes after the first character, so further typing appends to it.
    box_->setCursorPosition(int(box_->text().size()));
    adjustSize();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // The right edge sits 50 px in from the primary screen's right and the bottom 100 px above
        // its bottom. Without a primary screen, Qt's own placement stands.
        move(area.right() - 50 - width(), area.bottom() - 100 - height());
    }
    show();
    raise();
    activateWindow();
    box_->setFocus();
}

void TQuickFindF::done(int result)
{
    // done runs on both accept and reject, so the box is emptied whichever way the dialog closes.
    box_->clear();
    QDialog::done(result);
}

} // namespace lanvira::ui
