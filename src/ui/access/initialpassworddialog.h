// The first start on an empty data folder: the initial password of the Admin account, typed
// twice, before the database is created.
#pragma once

#include <QDialog>

class QLineEdit;

namespace lanvira::ui {

class InitialPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit InitialPasswordDialog(QWidget *parent = nullptr);
    QString password() const;
    void accept() override;

private:
    QLineEdit *first_ = nullptr;
    QLineEdit *second_ = nullptr;
};

} // namespace lanvira::ui
