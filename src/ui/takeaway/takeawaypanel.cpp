// The take-away panel of the status bar.
#include "takeaway/takeawaypanel.h"

#include "common/deskcontext.h"
#include "common/messages.h"
#include "data/parameters.h"

#include <QMouseEvent>

namespace lanvira::ui {

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // The base handler runs first, so the label keeps its normal release handling. Only a
    // left-button release emits clicked, so a right or middle click opens nothing.
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

TakeAwayPanel::TakeAwayPanel(DeskContext &context, QWidget *window)
    : QObject(window), ctx_(context), window_(window)
{
    caption_ = new QLabel(kTakeAwayPanelCaption, window);
    caption_->setObjectName(QStringLiteral("MSB_Caption_") + kTakeAwayPanelCaption);
    caption_->setProperty("panel", QStringLiteral("caption"));
    value_ = new ClickableLabel(window);
    value_->setObjectName(QStringLiteral("MSB_") + kTakeAwayPanelCaption);
    value_->setMinimumWidth(160);
    value_->setCursor(Qt::PointingHandCursor);
    connect(value_, &ClickableLabel::clicked, this, &TakeAwayPanel::open);
}

void TakeAwayPanel::refresh()
{
    // One clock reading serves as both the end of the period and the instant used to look up the
    // period start, so the sums cover exactly start-to-now for this operator and station.
    const QDateTime now = ctx_.clock.now();
    showStatus(takeAwayStatusText(
        takeAwaySums(ctx_.db, ctx_.session.operatorName,
                     takeAwayPeriodStart(ctx_.db, ctx_.session.operatorName, ctx_.session.station, now), now)));
}

void TakeAwayPanel::showStatus(const QString &text)
{
    value_->setText(text);
}

void TakeAwayPanel::open()
{
    // A second click while the window is alive only brings it forward. dialog_ is a QPointer and
    // the window deletes itself on close, so it reads null again once the window is gone.
    if (dialog_) {
        dialog_->raise();
        dialog_->activateWindow();
        return;
    }
    // The open right is asked at every click and before the cashier setting. Any non-empty refusal
    // is shown, and nothing opens.
    if (mayOpen_) {
        const QString refusal = mayOpen_();
        if (!refusal.isEmpty()) {
            warn(window_, refusal);
            return;
        }
    }
    if (!isYes(ctx_.session.cashierSellsGoods)) {
        warn(window_, takeawaymsg::CashierMayNotSell);
        return;
    }
    // The ordering-station tab is chosen by comparing the label's current text with the
    // pending-orders text, so the panel's last shown status decides the starting tab.
    auto *dialog = new TOutSaleF(ctx_, value_->text() == takeawaymsg::PendingOrders, window_);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (printer_)
        dialog->setPrinter(printer_);
    // The window's status updates go straight to the panel label while it is open.
    connect(dialog, &TOutSaleF::statusChanged, this, &TakeAwayPanel::showStatus);
    dialog_ = dialog;
    dialog->show();
}

} // namespace lanvira::ui
