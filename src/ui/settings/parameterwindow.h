// The parameter window TSyssetf ("系统参数设置"): the per-operator parameters page by page,
// the venue's name, address and telephone, the two printers, this workstation's lamp waits and
// local port, the emergency repair of a table's state, the automatic backup settings with
// backup now and the restore of a copy (single station), and the two clearing buttons.
#pragma once

#include "data/parameters.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QPlainTextEdit;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabBar;
class QTabWidget;
class QTableWidget;

namespace lanvira::ui {

struct DeskContext;

// Asks for a password (the clear password, the administrator's); nothing when cancelled. Tests
// replace it.
using PasswordPrompt = std::function<std::optional<QString>(QWidget *parent, const QString &title, const QString &label)>;
PasswordPrompt &clearPasswordPrompt();

class TSyssetf : public QDialog {
    Q_OBJECT
public:
    // `quitProgram` ends the program (after a restore is staged; the next start restores).
    TSyssetf(DeskContext &context, std::function<void()> quitProgram, QWidget *parent = nullptr);

    enum Page { BasicPage = 0, PrinterPage = 1, EmergencyPage = 2, BackupPage = 3 };
    QTabWidget *pages() const { return pages_; }
    QTabBar *parameterPages() const { return parameterTabs_; }
    QListWidget *operators() const { return operators_; }
    QTableWidget *grid() const { return grid_; }
    QListWidget *backupFiles() const { return backupFiles_; }
    QSpinBox *lampPort() const { return lampPort_; }
    // Marks a row for change (是否修改 = 是) and types its value, as the operator would.
    void markAndType(const QString &parameter, const QString &value);

    void save();
    void clearBusiness();
    void clearBase();
    void restoreChosen();
    void backupNow();
    QComboBox *suspectTableBox() const { return tables_; }
    void repairTable();
    // The emergency statement box (M_SQL); null unless the installation switches it on.
    QPlainTextEdit *statementBox() const { return statement_; }
    void runStatement();

private:
    void buildBasicPage();
    void buildPrinterPage();
    void buildEmergencyPage();
    void buildBackupPage();
    void choosePage(int index);
    void loadRows();
    void toggleChange(int row);
    QStringList tickedOperators() const;
    void saveParameters();
    void saveBackupSettings();
    void loadBackupFiles();
    void loadSuspectTables();

    DeskContext &ctx_;
    std::function<void()> quitProgram_;
    QList<ParameterPage> catalogue_;
    QTabWidget *pages_;
    QTabBar *parameterTabs_ = nullptr;
    QListWidget *operators_ = nullptr;
    QTableWidget *grid_ = nullptr;
    QLineEdit *venueName_ = nullptr;
    QLineEdit *venueAddress_ = nullptr;
    QLineEdit *venuePhone_ = nullptr;
    QComboBox *receiptPrinter_ = nullptr;
    QComboBox *reportPrinter_ = nullptr;
    QComboBox *tables_ = nullptr;
    QPlainTextEdit *statement_ = nullptr;
    QList<QSpinBox *> lampWaits_;
    QSpinBox *lampPort_ = nullptr;
    QComboBox *autoBackup_ = nullptr;
    QLineEdit *backupPath_ = nullptr;
    QSpinBox *interval_ = nullptr;
    QListWidget *backupFiles_ = nullptr;
};

} // namespace lanvira::ui
