// The log window.
#include "settings/syslogwindow.h"

#include "common/clock.h"
#include "common/session.h"
#include "common/timetext.h"
#include "data/db.h"
#include "settings/syslogquery.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>

namespace lanvira::ui {
namespace {

// loadOnCreate is off because the rows function reads the filter widgets. Those are still null
// while RecordList is being built, so the derived constructor calls refresh itself once they
// exist. Rows are only exported: a double-click opens nothing for change.
RecordList::Definition logDefinition(std::function<QList<ListRow>()> rows)
{
    RecordList::Definition listDef;
    listDef.name = QStringLiteral("TSysLogF");
    listDef.title = QStringLiteral("系统日志");
    listDef.columns = {{QStringLiteral("操作员")}, {QStringLiteral("操作类型")}, {QStringLiteral("日志记录时间"), Column::DateTime}};
    listDef.rows = std::move(rows);
    listDef.actions = RecordList::Export;
    listDef.doubleClickModifies = false;
    listDef.loadOnCreate = false;
    return listDef;
}

// A date box in the program's date format with a calendar popup.
QDateEdit *dayBox(QWidget *parent, const QString &name, const QDate &day)
{
    auto *box = new QDateEdit(day, parent);
    box->setObjectName(name);
    box->setDisplayFormat(QLatin1String(kDateFormat));
    box->setCalendarPopup(true);
    return box;
}

} // namespace

TSysLogF::TSysLogF(ListContext context, QWidget *parent)
    : RecordList(context, logDefinition([this] { return logRows(); }), parent)
{
    // Both ends of the range start at today by the context clock, so the window first lists
    // today's log.
    const QDate today = context.clock.now().date();
    dt1_ = dayBox(this, QStringLiteral("dt1"), today);
    dt2_ = dayBox(this, QStringLiteral("dt2"), today);
    operator_ = new QComboBox(this);
    operator_->setObjectName(QStringLiteral("CMB_SYSUser"));
    operator_->addItem(kAllOperators);
    // Operators follow the all-operators entry at index 0, in SU_ID order.
    Query q = context.db.exec(QStringLiteral("SELECT SU_Name FROM SysUser ORDER BY SU_ID"));
    while (q.next())
        operator_->addItem(q.text(0));
    // The logged-in operator is preselected. A name not found in SysUser falls back to index 0,
    // the all-operators entry.
    const int own = operator_->findText(context.session.operatorName);
    operator_->setCurrentIndex(own < 0 ? 0 : own);
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("cmb_type"));
    kind_->addItems(sysLogKinds());
    // The kind starts at the last entry of sysLogKinds.
    kind_->setCurrentIndex(kind_->count() - 1);

    auto *filter = new QHBoxLayout;
    filter->addWidget(new QLabel(QStringLiteral("开始日期："), this));
    filter->addWidget(dt1_);
    filter->addWidget(new QLabel(QStringLiteral("结束日期："), this));
    filter->addWidget(dt2_);
    filter->addWidget(new QLabel(QStringLiteral("操作员："), this));
    filter->addWidget(operator_);
    filter->addWidget(new QLabel(QStringLiteral("日志类型："), this));
    filter->addWidget(kind_);
    filter->addStretch();
    topArea()->addLayout(filter);

    grid()->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *exportAction = new QAction(QStringLiteral("导出数据到Excel"), grid());
    connect(exportAction, &QAction::triggered, this, &RecordList::exportRows);
    grid()->addAction(exportAction);

    // The refresh connections are made only after every filter has its starting value, so building
    // the window triggers no reloads. The single first load is the explicit refresh at the end.
    connect(dt1_, &QDateEdit::dateChanged, this, &RecordList::refresh);
    connect(dt2_, &QDateEdit::dateChanged, this, &RecordList::refresh);
    connect(operator_, &QComboBox::currentIndexChanged, this, &RecordList::refresh);
    connect(kind_, &QComboBox::currentIndexChanged, this, &RecordList::refresh);
    refresh();
}

// The filter passes the combo texts as shown, the all-operators entry included. Each row is keyed
// by its log id. Its time text is parsed so that the date-time column sorts by time.
QList<ListRow> TSysLogF::logRows()
{
    QList<ListRow> rows;
    const SysLogFilter filter{dt1_->date(), dt2_->date(), operator_->currentText(), kind_->currentText()};
    for (const SysLogRow &r : querySysLog(context().db, filter))
        rows << ListRow{r.id, {r.operatorName, r.type, parseDateTimeText(r.time)}};
    return rows;
}

} // namespace lanvira::ui
