// The synchronisation log window.
#include "sync/synclogwindow.h"

#include "common/clock.h"
#include "common/timetext.h"
#include "sync/syncjournal.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>

namespace lanvira::ui {
namespace {

// The rows come from the window through the `rows` callback. Double-clicks open nothing, and the
// first load waits for the constructor.
RecordList::Definition journalDefinition(std::function<QList<ListRow>()> rows)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TSynLogF");
    listDef.title = QStringLiteral("会员信息同步日志");
    listDef.columns = {{QStringLiteral("会员卡号")}, {QStringLiteral("同步内容")},
                       {QStringLiteral("同步时间"), Column::DateTime}, {QStringLiteral("同步类型")},
                       {QStringLiteral("操作员")}, {QStringLiteral("分店")}};
    listDef.rows = std::move(rows);
    listDef.actions = RecordList::Export;
    listDef.doubleClickModifies = false;
    listDef.loadOnCreate = false;
    return listDef;
}

QDateEdit *dayBox(QWidget *parent, const QString &name, const QDate &day)
{
    auto *box = new QDateEdit(day, parent);
    box->setObjectName(name);
    box->setDisplayFormat(QLatin1String(kDateFormat));
    box->setCalendarPopup(true);
    return box;
}

} // namespace

TSynLogF::TSynLogF(ListContext context, QWidget *parent)
    : RecordList(context, journalDefinition([this] { return journalRows(); }), parent)
{
    // Both days start at the clock's current date, so the window opens on today's journal.
    const QDate today = context.clock.now().date();
    dt1_ = dayBox(this, QStringLiteral("dt1"), today);
    dt2_ = dayBox(this, QStringLiteral("dt2"), today);
    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("开始日期："), this));
    filter->addWidget(dt1_);
    filter->addWidget(new QLabel(QStringLiteral("结束日期："), this));
    filter->addWidget(dt2_);
    filter->addStretch();
    topArea()->addLayout(filter);
    // Any change of either day reloads the journal.
    connect(dt1_, &QDateEdit::dateChanged, this, &RecordList::refresh);
    connect(dt2_, &QDateEdit::dateChanged, this, &RecordList::refresh);
    refresh();
}

// The key is the position in the journal's order, 0 for the first row. The stored time text is
// parsed so the DateTime column sorts by time.
QList<ListRow> TSynLogF::journalRows()
{
    QList<ListRow> rows;
    int n = 0;
    for (const sync::JournalRow &r : sync::syncJournal(context().db, dt1_->date(), dt2_->date()))
        rows << ListRow{n++, {r.card, r.reason, parseDateTimeText(r.time), r.type, r.operatorName, r.branch}};
    return rows;
}

} // namespace lanvira::ui
