// The administration windows of roles and operators: "系统角色管理" (TSysRoleF),
// "操作员信息管理" (TSysUserInfF) and "系统操作员管理" (TSysUserSetF).
#pragma once

#include "access/roleadmin.h"
#include "common/recordlist.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace lanvira {
class Db;
class Clock;
struct OperatorSession;
}

namespace lanvira::ui {

using AdminContext = ListContext;

class TSysRoleF : public QDialog {
    Q_OBJECT
public:
    TSysRoleF(AdminContext context, QWidget *parent = nullptr);
    void save();
    void loadRole(const QString &name); // as a double-click on the list does
    void deleteSelectedRole();
    void refresh();
    QTreeWidget *commandTree() const { return tree_; }
    QListWidget *specialItems() const { return items_; }
    QLineEdit *nameBox() const { return name_; }
    SortableGrid *grid() const { return grid_; }

private:
    RoleTicks ticks() const;
    void showTicks(const RoleTicks &ticks);
    void resetEditor();

    AdminContext ctx_;
    QList<MenuCommand> catalogue_;
    QString loadedName_;
    QLineEdit *name_;
    QLineEdit *memo_;
    QTreeWidget *tree_;
    QListWidget *items_;
    SortableGrid *grid_;
    QPushButton *save_;
};

class TSysUserSetF : public QDialog {
    Q_OBJECT
public:
    // An empty `number` opens in add mode; otherwise the operator is loaded and his number
    // cannot be changed.
    TSysUserSetF(AdminContext context, const QString &number, QWidget *parent = nullptr);
    void save();
    void chooseRole(const QString &role);

    QLineEdit *numberBox() const { return number_; }
    QLineEdit *accountBox() const { return account_; }
    QLineEdit *passwordBox() const { return password_; }
    QLineEdit *authPasswordBox() const { return authPassword_; }
    QComboBox *roleBox() const { return role_; }
    QTreeWidget *scopeTree() const { return tree_; }
    QListWidget *specialScope() const { return specials_; }
    QListWidget *shortcutList() const { return shortcuts_; }

    // Shown in both password boxes of a loaded operator; left as it is, the stored digest stays.
    static QString placeholder();

private:
    OperatorRequest request() const;
    static QStringList permissionItemsOf(const QString &list);
    void showScope(const QString &scope, const QString &shortcuts);
    void refreshRoleOperators();
    void deleteChosenOperator();

    AdminContext ctx_;
    QList<MenuCommand> catalogue_;
    bool modifying_;
    QLineEdit *number_;
    QLineEdit *account_;
    QLineEdit *password_;
    QComboBox *role_;
    QLineEdit *authPassword_;
    QCheckBox *disabled_;
    QListWidget *specials_;
    QTreeWidget *tree_;
    QListWidget *shortcuts_;
    SortableGrid *roleOperators_;
};

// The operator list; a row's key is the operator number.
class TSysUserInfF : public RecordList {
    Q_OBJECT
public:
    TSysUserInfF(AdminContext context, QWidget *parent = nullptr);
};

inline const QString kOperatorModule = QStringLiteral("系统操作员设置");

} // namespace lanvira::ui
