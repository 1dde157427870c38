// The bar's pending-issue list of the main window (Bslv1): one row per play record, table
// and commission person (or take-away receipt and commission person) with goods waiting at
// the operator's bar; its menu 一次性出库/刷新, and the double-click into the issue dialog.
// Each row keeps its entry in the item's data; nothing is read back from the shown text.
#pragma once

#include "common/recordlist.h"
#include "stock/issue.h"
#include "stock/issuedialogs.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace lanvira::ui {

inline const QString kIssueAllEntry = QStringLiteral("一次性出库");
inline const QString kRefreshEntry = QStringLiteral("刷新");

class BarPanel : public QObject {
    Q_OBJECT
public:
    BarPanel(ListContext context, QTreeWidget *list, QObject *parent = nullptr);

    void refresh();
    // A refresh soon, once for a burst of notices.
    void scheduleRefresh();
    int pendingCount() const;
    // The entry of a row.
    PendingIssue entryOf(const QTreeWidgetItem *item) const;
    // Double-click: the issue dialog of that row, not blocking the window.
    void openIssue(QTreeWidgetItem *item);
    // "一次性出库": every row issued in turn without questions, each slip printed. Returns
    // how many entries were issued.
    int issueAll();
    QMenu *menu() const { return menu_; }
    TSaleOutMainF *openDialog() const { return dialog_; }
    void setPrinter(SlipPrinter printer) { printer_ = std::move(printer); }

Q_SIGNALS:
    // The number of pending rows after each refresh.
    void countChanged(int count);

private:
    ListContext ctx_;
    QTreeWidget *list_;
    QMenu *menu_;
    QPointer<TSaleOutMainF> dialog_;
    SlipPrinter printer_;
    QTimer refreshSoon_;
};

} // namespace lanvira::ui
