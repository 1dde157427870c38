// The shift list "当班管理" (TChangeUserInfF) and the handover dialog "交接班管理"
// (TChangeUserF): the handover or close of the day of the station's open shift, and the
// stored report of a finished shift, printed as "交班报表" or written to PDF.
#pragma once

#include "common/recordlist.h"
#include "shift/handover.h"

#include <QDialog>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace lanvira::ui {

// The status the event loop ends with after a handover or a close of the day: the program
// writes its exit row, closes the database and shows the login dialog again.
inline constexpr int kReturnToLoginStatus = 19;

// The authorisation module of the shift list and the menu command that opens it.
inline const QString kShiftModule = QStringLiteral("营业交班");

class TChangeUserF : public QDialog {
    Q_OBJECT
public:
    // The handover of `shift`, the open shift of the session's station.
    TChangeUserF(ListContext context, const OpenShift &shift, QWidget *parent = nullptr);
    // A finished shift's stored report, every control disabled.
    TChangeUserF(ListContext context, const StoredShiftReport &stored, QWidget *parent = nullptr);

    // Asks for a password ("请输入密码" with the label given); nothing when cancelled. Tests
    // answer it themselves.
    using PasswordAsker = std::function<std::optional<QString>(QWidget *parent, const QString &label)>;
    void setPasswordAsker(PasswordAsker asker) { askPassword_ = std::move(asker); }

    // True once the shift was handed over or the day closed: the program returns to login.
    bool shiftEnded() const { return ended_; }
    QString reportText() const;
    QString suggestedPdfPath() const;

    void handOver();
    void setCloseDay(bool closeDay);
    void print();
    void saveAsPdf();

private:
    void build();
    void recompute();
    HandOverRequest request() const;

    ListContext ctx_;
    OpenShift shift_;
    bool viewOnly_ = false;
    bool ended_ = false;
    PasswordAsker askPassword_;

    QTabWidget *tabs_ = nullptr;
    QLineEdit *outgoing_ = nullptr; // Edt_OldOPName
    QComboBox *incoming_ = nullptr; // Cmb_jbr
    QLineEdit *time_ = nullptr;     // Edt_datetime
    QCheckBox *closeDay_ = nullptr; // chk_dy
    QPushButton *handOverButton_ = nullptr;
    QPushButton *closeButton_ = nullptr;
    QPushButton *printButton_ = nullptr;
    QPushButton *pdfButton_ = nullptr;
    QPlainTextEdit *report_ = nullptr; // Br
};

// The password dialog of the handover: title "请输入密码", the label given, OK and cancel.
std::optional<QString> askShiftPassword(QWidget *parent, const QString &label);

class TChangeUserInfF : public RecordList {
    Q_OBJECT
public:
    explicit TChangeUserInfF(ListContext context, QWidget *parent = nullptr);
    // True once a handover or a close of the day was done from this window.
    bool shiftEnded() const { return ended_; }
    // Tests answer the password questions of the handover dialogs opened from here.
    void setPasswordAsker(TChangeUserF::PasswordAsker asker) { asker_ = std::move(asker); }

private:
    bool ended_ = false;
    TChangeUserF::PasswordAsker asker_;
};

} // namespace lanvira::ui
