// The charge-plan windows: the plan list (TChargeRulesInfF), the plan window with its rule
// tree (TChargeRulesF), cloning rules (TColoneF) and adding a table class (TAddTabaleClassToF).
#pragma once

#include "access/authorise.h"
#include "venue/chargerules.h"
#include "venue/venueui.h"

#include <QDialog>

class QAction;
class QComboBox;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace lanvira::ui {

inline const QString kPlanModule = QStringLiteral("收费方案设置");

class TColoneF : public QDialog {
    Q_OBJECT
public:
    TColoneF(VenueContext context, const QString &plan, QWidget *parent = nullptr);
    QComboBox *box(const QString &objectName) const;
    void cloneRules();

private:
    void fillSourceClasses();
    void fillSourceItems();
    void fillSourceMembers();
    void fillTargetItems();

    VenueContext ctx_;
    QComboBox *srcPlan_, *srcClass_, *srcItem_, *srcMember_;
    QComboBox *dstPlan_, *dstClass_, *dstItem_, *dstMember_;
};

class TAddTabaleClassToF : public QDialog {
    Q_OBJECT
public:
    TAddTabaleClassToF(VenueContext context, const QString &plan, QWidget *parent = nullptr);
    QListWidget *classes() const { return classes_; }
    void addClass();

private:
    VenueContext ctx_;
    QString plan_;
    QListWidget *classes_;
};

class TChargeRulesF : public QDialog {
    Q_OBJECT
public:
    TChargeRulesF(VenueContext context, const QString &plan, QWidget *parent = nullptr);
    QTreeWidget *tree() const { return tree_; }
    QString plan() const;
    void createPlan();
    void showTree();
    // The node's level (0 plan .. 3 member class) and its key.
    static int levelOf(const QTreeWidgetItem *node);
    static RuleKey keyOf(const QTreeWidgetItem *node);
    void editRules(QTreeWidgetItem *node);
    void makeDefault();
    void inheritRules();
    void openClone();
    void openAddClass();

private:
    VenueContext ctx_;
    QComboBox *name_;
    QTreeWidget *tree_;
};

// The plan list; a plan is created and changed in the plan window.
class TChargeRulesInfF : public RecordList {
    Q_OBJECT
public:
    explicit TChargeRulesInfF(VenueContext context, QWidget *parent = nullptr);
};

} // namespace lanvira::ui
