// The goods editors: a good (TConsumerGoodsF, "商品设置"), a bundle (TBindSaleGoodsF,
// "套餐设置") and a business partner (TCustomerF, "往来客户设置"). They collect the fields and
// call the goods services; the rules are the core's.
#pragma once

#include "goods/goods.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTableWidget;

namespace lanvira {
class Db;
class Clock;
struct OperatorSession;
}

namespace lanvira::ui {

inline const QString kGoodsModule = QStringLiteral("商品设置");

struct GoodsContext {
    Db &db;
    const Clock &clock;
    const OperatorSession &session;
    QString outputDir; // where list exports go
};

// One editor for goods and bundles: a bundle adds its member grid and the goods list.
class TConsumerGoodsF : public QDialog {
    Q_OBJECT
public:
    // An empty `name` opens in add mode ("保存"); otherwise the good is loaded ("修改") and
    // its name is read-only.
    TConsumerGoodsF(GoodsContext context, bool bundle, const QString &name, QWidget *parent = nullptr);
    void save();
    // Bundle editor: appends a good to the members (count 1) unless it is there already.
    void addMember(const QString &goods);
    void removeSelectedMember();
    QTableWidget *members() const { return members_; }
    // What the button beside "供应商：" opens (the partner list); nothing when not set.
    void setPartnerList(std::function<void(QWidget *parent)> open) { partnerList_ = std::move(open); }

private:
    void fillShortName();
    void openPartners();
    void commissionChanged();
    void filterChoices();
    void focusField(const QString &field);
    GoodsRecord recordFromFields() const;

    GoodsContext ctx_;
    bool bundle_;
    QString loadedName_;
    QLineEdit *name_;
    QLineEdit *shortName_;
    QComboBox *category_;
    QComboBox *unit_;
    QLineEdit *origin_;
    QComboBox *supplier_;
    QLineEdit *purchasePrice_;
    QLineEdit *salePrice_;
    QLineEdit *takeAwayPrice_;
    QLineEdit *upperLimit_;
    QLineEdit *lowerLimit_;
    QLineEdit *points_;
    QLineEdit *commission_;
    QComboBox *commissionRole_;
    QComboBox *commissionPerson_;
    QLineEdit *memo_;
    QTableWidget *members_ = nullptr;
    QLineEdit *search_ = nullptr;
    QListWidget *choices_ = nullptr;
    std::function<void(QWidget *)> partnerList_;
};

class TCustomerF : public QDialog {
    Q_OBJECT
public:
    explicit TCustomerF(GoodsContext context, QWidget *parent = nullptr);
    void save();

private:
    GoodsContext ctx_;
    QLineEdit *name_;
    QComboBox *type_;
    QLineEdit *contact_;
    QLineEdit *address_;
    QLineEdit *phone_;
    QLineEdit *bank_;
    QLineEdit *registration_;
    QLineEdit *memo_;
};

} // namespace lanvira::ui
