// The take-away panel of the main window's status bar: "外卖金额：" and the shift's take-away
// sums (or "有待收费外卖单据" while orders from an ordering station wait); a click opens the
// take-away window when the operator may sell over the counter.
#pragma once

#include "takeaway/takeawaydialogs.h"

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <functional>

namespace lanvira::ui {

struct DeskContext;

inline const QString kTakeAwayPanelCaption = QStringLiteral("外卖金额：");

// A status-bar label that reports clicks.
class ClickableLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;
Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

class TakeAwayPanel : public QObject {
    Q_OBJECT
public:
    TakeAwayPanel(DeskContext &context, QWidget *window);

    QLabel *caption() const { return caption_; }
    QLabel *value() const { return value_; }
    // The refusal of the open right (empty: allowed), asked at each click.
    void setMayOpen(std::function<QString()> mayOpen) { mayOpen_ = std::move(mayOpen); }
    void setPrinter(SlipPrinter printer) { printer_ = std::move(printer); }

    // The sums read now.
    void refresh();
    void showStatus(const QString &text);
    // The click: the take-away window (not blocking the main window), or the refusal.
    void open();
    TOutSaleF *window() const { return dialog_; }

private:
    DeskContext &ctx_;
    QWidget *window_;
    QLabel *caption_;
    ClickableLabel *value_;
    std::function<QString()> mayOpen_;
    SlipPrinter printer_;
    QPointer<TOutSaleF> dialog_;
};

} // namespace lanvira::ui
