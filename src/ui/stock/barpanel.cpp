// The bar's pending-issue list.
#include "stock/barpanel.h"

#include "common/session.h"
#include "goods/goodsoutcome.h"

#include <QMenu>
#include <QTreeWidget>

namespace lanvira::ui {

namespace {

// Each row's entry is kept in column 0 under these roles, so entryOf rebuilds it without parsing
// the displayed text.
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kNumberRole = Qt::UserRole + 2;
constexpr int kTableRole = Qt::UserRole + 3;
constexpr int kReceiverRole = Qt::UserRole + 4;

} // namespace

// The slip printer is looked up once from the database here; setPrinter can replace it later.
BarPanel::BarPanel(ListContext context, QTreeWidget *list, QObject *parent)
    : QObject(parent), ctx_(context), list_(list), printer_(receiptPrinterFor(context.db))
{
    menu_ = new QMenu(list_);
    menu_->setObjectName(QStringLiteral("Bslv1_Menu"));
    // The count that issueAll returns is discarded when it runs from the menu.
    menu_->addAction(kIssueAllEntry, this, [this] { issueAll(); });
    menu_->addAction(kRefreshEntry, this, &BarPanel::refresh);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menu_->popup(list_->viewport()->mapToGlobal(at)); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { openIssue(item); });
    // A 300 ms single-shot timer. Together with scheduleRefresh, a burst of notices leads to one
    // refresh.
    refreshSoon_.setSingleShot(true);
    refreshSoon_.setInterval(300);
    connect(&refreshSoon_, &QTimer::timeout, this, &BarPanel::refresh);
}

void BarPanel::refresh()
{
    // Stopping the timer cancels a scheduled refresh that this call has already covered.
    refreshSoon_.stop();
    list_->clear();
    for (const PendingIssue &p : pendingIssues(ctx_.db, operatorBar(ctx_))) {
        auto *item = new QTreeWidgetItem(list_, QStringList{p.number, issueKindText(p.kind), p.table,
                                                            goods::numberText(p.count), p.receiver, p.goodsText});
        item->setData(0, kKindRole, int(p.kind));
        item->setData(0, kNumberRole, p.number);
        item->setData(0, kTableRole, p.table);
        item->setData(0, kReceiverRole, p.receiver);
    }
    Q_EMIT countChanged(pendingCount());
}

void BarPanel::scheduleRefresh()
{
    // A running timer is not restarted, so the refresh happens 300 ms after the first notice of a
    // burst and later notices cannot keep postponing it.
    if (!refreshSoon_.isActive())
        refreshSoon_.start();
}

int BarPanel::pendingCount() const
{
    return list_->topLevelItemCount();
}

PendingIssue BarPanel::entryOf(const QTreeWidgetItem *item) const
{
    PendingIssue p;
    p.kind = static_cast<IssueKind>(item->data(0, kKindRole).toInt());
    p.number = item->data(0, kNumberRole).toString();
    p.table = item->data(0, kTableRole).toString();
    p.receiver = item->data(0, kReceiverRole).toString();
    return p;
}

void BarPanel::openIssue(QTreeWidgetItem *item)
{
    // Rows without a number are ignored.
    if (!item || item->data(0, kNumberRole).toString().isEmpty())
        return;
    // Only one issue dialog is open at a time. The previous one deletes itself on close and the
    // QPointer becomes null.
    if (dialog_)
        dialog_->close();
    dialog_ = new TSaleOutMainF(ctx_, entryOf(item), list_->window());
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->setPrinter(printer_);
    // The list reloads when the dialog finishes, whatever its result, so issued rows disappear.
    connect(dialog_, &QDialog::finished, this, &BarPanel::refresh);
    dialog_->show();
}

int BarPanel::issueAll()
{
    // Refreshing first makes the entries come from the database rather than from possibly stale
    // rows. They are copied out before any dialog runs.
    refresh();
    QList<PendingIssue> entries;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        entries << entryOf(list_->topLevelItem(i));
    int issued = 0;
    for (const PendingIssue &entry : std::as_const(entries)) {
        TSaleOutMainF dialog(ctx_, entry, list_->window());
        dialog.setPrinter(printer_);
        // Only entries for which issue returns true are counted; the final refresh then shows
        // whatever is still pending.
        if (dialog.issue(true))
            ++issued;
    }
    refresh();
    return issued;
}

} // namespace lanvira::ui
