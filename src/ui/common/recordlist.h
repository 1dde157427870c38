// The list window every list of the program is built on: a window describes itself (title,
// authorisation module, typed columns, its rows with their keys, its editor and delete) and
// gets the grid, the buttons 添加/修改/删除/导出Excel/关闭, authorisation, the
// choose-a-row warning, refresh after the editor, Excel export and its remembered size.
#pragma once

#include "access/authorisedialog.h"
#include "access/roleadmin.h"
#include "common/listrow.h"
#include "common/sortablegrid.h"

#include <QDialog>
#include <QFlags>
#include <QList>
#include <QString>
#include <functional>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace lanvira {
class Db;
class Clock;
struct OperatorSession;
}

namespace lanvira::ui {

struct DeskContext;

// What a list window and its editors work with.
struct ListContext {
    Db &db;
    const Clock &clock;
    const OperatorSession &session;
    QString outputDir = {}; // where exports go (the data folder's OutPut)
    QString sysSetIni = {}; // where list windows keep the size the user gave them; empty: not kept
};
ListContext listContext(const DeskContext &desk);

// The operator's size of a list window, kept in SysSet.ini; an invalid size when none is kept.
QSize storedListSize(const QString &sysSetIni, const QString &window);
void storeListSize(const QString &sysSetIni, const QString &window, const QSize &size);

class RecordList : public QDialog {
    Q_OBJECT
public:
    enum Action { Add = 0x1, Modify = 0x2, Delete = 0x4, Export = 0x8 };
    Q_DECLARE_FLAGS(Actions, Action)

    struct Definition {
        QString name;   // the window's object name ("TTableInfF"), also the key of its kept size
        QString title;  // window title, and the title of the export file unless exportTitle is set
        QString module; // authorisation module of add, modify and delete; empty: nobody is asked
        AuthoriseOptions authorisation;
        QList<Column> columns;
        std::function<QList<ListRow>()> rows;
        // Opens the editor: an invalid key adds, otherwise the row's key is modified.
        std::function<void(QWidget *parent, const QVariant &key)> edit;
        // Deletes the row: unconfirmed first; a question is asked and it runs again confirmed.
        std::function<AdminOutcome(const QVariant &key, bool confirmed)> remove;
        // A refusal to modify this row, shown instead of the editor (empty: may be modified).
        std::function<QString(const QVariant &key)> refuseModify;
        Actions actions = {Add, Modify, Delete, Export};
        QString addCaption = QStringLiteral("添加");
        QString exportTitle;
        // The export title when it follows the window's filter (takes the place of exportTitle).
        std::function<QString()> exportTitleOf;
        bool doubleClickModifies = true;
        // False when the rows depend on controls the window adds after it is built (a
        // filter); the window then calls refresh() itself.
        bool loadOnCreate = true;
    };

    RecordList(ListContext context, Definition listDef, QWidget *parent = nullptr);

    void refresh();
    void add();
    void modify();
    void remove();
    void exportRows();

    SortableGrid *grid() const { return grid_; }
    QVariant currentKey() const { return grid_->currentKey(); }
    const ListContext &context() const { return ctx_; }
    const Definition &listDef() const { return listDef_; }
    QPushButton *button(Action action) const;

    // Room for a window's own controls: above the grid (a filter) and beside it (details of
    // the current row).
    QVBoxLayout *topArea() const { return top_; }
    QVBoxLayout *sideArea() const { return side_; }
    // The size the window opens at when the operator has not given it one: every column whole.
    QSize fittingSize();

Q_SIGNALS:
    void currentChanged(const QVariant &key);
    void refreshed();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    bool authorised(AuthKind kind);
    bool chosen(QVariant *key);

    ListContext ctx_;
    Definition listDef_;
    SortableGrid *grid_;
    QVBoxLayout *top_;
    QVBoxLayout *side_;
    QList<QPair<Action, QPushButton *>> buttons_;
    bool sized_ = false;
    QSize openedAt_;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(RecordList::Actions)

} // namespace lanvira::ui
