// The front desk's first windows, driven offscreen: login, authorisation, Excel export, the
// form helpers and the exception guard.
#include "access/authorisedialog.h"
#include "access/logindialog.h"
#include "common/clock.h"
#include "common/errorreport.h"
#include "common/excelexport.h"
#include "common/formfields.h"
#include "common/formwidgets.h"
#include "common/guardedapplication.h"
#include "common/logs.h"
#include "common/messages.h"
#include "common/password.h"
#include "reports/xlsxexport.h"
#include "testdb.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// One intercepted box: its kind and text.
struct Shown {
    MessageKind kind;
    QString text;
};

// Records every box and answers from a script (button index per box, default 0).
class Boxes {
public:
    // Records the kind and text of each box and answers with the next scripted index, or 0 once
    // the script is used up.
    explicit Boxes(QList<int> answers = {})
        : answers_(std::move(answers)), interceptor_([this](MessageKind kind, const QString &text, const QStringList &) {
              shown << Shown{kind, text};
              return answers_.isEmpty() ? 0 : answers_.takeFirst();
          })
    {
    }
    QList<Shown> shown;
    // Texts of the recorded boxes in the order they appeared.
    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out << s.text;
        return out;
    }

private:
    QList<int> answers_;
    MessageInterceptor interceptor_;
};

// Finds a named child of type T and ends the run with qFatal if it is missing, so a wrong name
// fails loudly.
template <typename T>
T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no child %s", name);
    return w;
}

// SysLog rows in insertion order as operator|type, used to check what each dialog logged and that
// refusals log nothing.
QStringList logRows(Db &db)
{
    QStringList out;
    Query q = db.exec(QStringLiteral("SELECT log_op, log_type FROM SysLog ORDER BY log_id"));
    while (q.next())
        out << q.text(0) + QLatin1Char('|') + q.text(1);
    return out;
}

// Same unzip helper: empty on a 10 s timeout or a non-zero exit.
QByteArray unzipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

} // namespace

// Widgets without a database.
class TestUiForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void requiredFields();
    void editingKeysAndNumberBox();
    void formBehaviourLooksAndOverrides();
    void messageBoxKeys_data();
    void messageBoxKeys();
    void qtDialogsSpeakChinese();
    void exportWritesWorkbook();
    void exportFailureIsReported();
};

void TestUiForms::requiredFields()
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    // name is filled, area and phone are empty and labelled by a tooltip and a placeholder, and
    // kind has its second item chosen.
    auto *name = new QLineEdit(QStringLiteral("台1"), &form);
    auto *area = new QLineEdit(&form);
    area->setToolTip(QStringLiteral("所属区域"));
    auto *phone = new QLineEdit(&form);
    phone->setPlaceholderText(QStringLiteral("电话"));
    auto *kind = new QComboBox(&form);
    kind->addItems({QStringLiteral("斯诺克"), QStringLiteral("美式")});
    kind->setCurrentIndex(1);
    auto *memo = new QLineEdit(&form); // untagged: never checked, but cleared
    for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(area), static_cast<QWidget *>(phone),
                       static_cast<QWidget *>(kind), static_cast<QWidget *>(memo)})
        layout->addWidget(w);
    // memo is left out of the tagging.
    for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(area), static_cast<QWidget *>(phone),
                       static_cast<QWidget *>(kind)})
        setFieldTag(w, kRequiredTag);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));

    {
        Boxes boxes;
        // checkRequiredFields returns true when it stops at an empty tagged field; it shows the
        // field's label followed by 不能为空！, here from area's tooltip, and moves the focus there.
        QVERIFY(checkRequiredFields(&form, kRequiredTag));
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("所属区域不能为空！")});
        QCOMPARE(QApplication::focusWidget(), area);
    }
    area->setText(QStringLiteral("一楼"));
    {
        Boxes boxes;
        QVERIFY(checkRequiredFields(&form, kRequiredTag));
        // The next empty field is phone, labelled by its placeholder.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("电话不能为空！")});
        QCOMPARE(QApplication::focusWidget(), phone);
    }
    phone->setText(QStringLiteral("123"));
    {
        Boxes boxes;
        // Every tagged field is filled now, so the result is false with no box; a combo with an
        // item chosen counts as filled.
        QVERIFY(!checkRequiredFields(&form, kRequiredTag));
        QVERIFY(!checkRequiredFields(&form, 7)); // another tag: nothing carries it
        QVERIFY(boxes.shown.isEmpty());
    }

    // Tagged edits get the Base colour 255,206,206 and the combo gets it as Button; memo keeps its
    // own.
    markRequiredFields(&form);
    QCOMPARE(area->palette().color(QPalette::Base), QColor(255, 206, 206));
    QCOMPARE(kind->palette().color(QPalette::Button), QColor(255, 206, 206));
    QVERIFY(memo->palette().color(QPalette::Base) != QColor(255, 206, 206));

    memo->setText(QStringLiteral("备注"));
    // clearForm empties every edit, tagged or not, and sets the combo back to index 0.
    clearForm(&form);
    for (QLineEdit *e : {name, area, phone, memo})
        QVERIFY(e->text().isEmpty());
    QCOMPARE(kind->currentIndex(), 0);
}

void TestUiForms::editingKeysAndNumberBox()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *first = new QLineEdit(&dialog);
    auto *amount = new QLineEdit(&dialog);
    auto *third = new QLineEdit(&dialog);
    for (QLineEdit *e : {first, amount, third})
        layout->addWidget(e);
    // amount accepts only a number. EditingKeys makes Enter and Down move forward and Up and
    // Ctrl+Enter move back, and Escape closes the dialog.
    makeNumberBox(amount);
    new EditingKeys(&dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    first->setFocus();

    QTest::keyClick(first, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), amount);
    QTest::keyClick(amount, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), third);
    QTest::keyClick(third, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), amount);
    QTest::keyClick(amount, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), first);
    QVERIFY(dialog.isVisible()); // Enter moved the focus, it did not close the dialog

    amount->setFocus();
    amount->clear();
    // Letters and the second point are dropped: "1a2.5x.3" becomes 12.53.
    QTest::keyClicks(amount, QStringLiteral("1a2.5x.3"));
    QCOMPARE(amount->text(), QStringLiteral("12.53"));
    QTest::keyClick(amount, Qt::Key_Backspace);
    QCOMPARE(amount->text(), QStringLiteral("12.5"));
    amount->clear();
    // Leaving an empty number box fills in 0.
    third->setFocus();
    QCOMPARE(amount->text(), QStringLiteral("0"));

    QTest::keyClick(third, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
}

void TestUiForms::formBehaviourLooksAndOverrides()
{
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    // The last argument marks the field required, which colours it at once, before any behaviour
    // is installed.
    QLineEdit *name = makeEdit(&dialog, QStringLiteral("Edt_Name"), QStringLiteral("名称"), 20, true);
    QLineEdit *number = makeEdit(&dialog, QStringLiteral("Edt_No"), QStringLiteral("编号"), 10, true);
    QComboBox *kind = makeCombo(&dialog, QStringLiteral("Cmb_Kind"), QStringLiteral("类别"), false, true);
    layout->addWidget(name);
    layout->addWidget(number);
    layout->addWidget(kind);
    const QColor plain = QLineEdit().palette().color(QPalette::Base);
    // Required fields are coloured as soon as they are tagged, before anything else runs.
    QCOMPARE(name->palette().color(QPalette::Active, QPalette::Base), kRequiredColour);
    QCOMPARE(kind->palette().color(QPalette::Active, QPalette::Button), kRequiredColour);

    // A second install on the same dialog returns the existing EditingKeys instead of adding
    // another.
    EditingKeys *keys = installFormBehaviour(&dialog);
    QCOMPARE(installFormBehaviour(&dialog), keys); // one behaviour per dialog
    // A read-only field stops looking editable and required; editable again, it is required again.
    number->setReadOnly(true);
    // A read-only field takes the dialog's Window colour as Base; made editable again, it gets the
    // required colour back.
    QCOMPARE(number->palette().color(QPalette::Active, QPalette::Base), dialog.palette().color(QPalette::Window));
    number->setReadOnly(false);
    QCOMPARE(number->palette().color(QPalette::Active, QPalette::Base), kRequiredColour);
    // A disabled required field is not painted as required in any state.
    name->setEnabled(false);
    QVERIFY(name->palette().color(QPalette::Disabled, QPalette::Base) != kRequiredColour);
    QVERIFY(name->palette().color(QPalette::Active, QPalette::Base) != kRequiredColour);
    name->setEnabled(true);
    // Tag 0 clears the required mark and restores the plain Base colour.
    setFieldTag(name, 0);
    QCOMPARE(name->palette().color(QPalette::Active, QPalette::Base), plain);

    // A field added after the behaviour was installed moves on with Enter once the dialog shows;
    // an override replaces Enter on its field only.
    auto *late = new QLineEdit(&dialog);
    layout->addWidget(late);
    bool cardRead = false;
    // The override on kind replaces Enter there only: the callback runs and the focus stays on
    // kind.
    keys->onEnter(kind, [&cardRead] { cardRead = true; });
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    number->setFocus();
    QTest::keyClick(number, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), kind);
    QTest::keyClick(kind, Qt::Key_Return);
    QVERIFY(cardRead);
    QCOMPARE(QApplication::focusWidget(), kind);
    // Tab still moves on from kind to late, which the behaviour handles although it was added
    // after installation; Up and Ctrl+Enter from late go back to kind.
    QTest::keyClick(kind, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), late);
    QTest::keyClick(late, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), kind);
    late->setFocus();
    QTest::keyClick(late, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), kind);
}

void TestUiForms::messageBoxKeys_data()
{
    // Each row gives the button texts, the default index, the key pressed and the index
    // showMessage must return.
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("defaultIndex");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");
    const QStringList yesNo{QStringLiteral("是"), QStringLiteral("否")};
    const QStringList yesNoCancel{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")};
    QTest::newRow("Y answers 是") << yesNo << 1 << int(Qt::Key_Y) << 0;
    QTest::newRow("N answers 否") << yesNo << 0 << int(Qt::Key_N) << 1;
    QTest::newRow("Enter presses the default 否") << yesNo << 1 << int(Qt::Key_Return) << 1;
    QTest::newRow("Enter presses the default 是") << yesNoCancel << 0 << int(Qt::Key_Return) << 0;
    // Escape answers 取消 at index 2 when there is one, otherwise 否 at index 1.
    QTest::newRow("Escape cancels") << yesNoCancel << 0 << int(Qt::Key_Escape) << 2;
    QTest::newRow("Escape answers 否 without 取消") << yesNo << 0 << int(Qt::Key_Escape) << 1;
}

void TestUiForms::messageBoxKeys()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, defaultIndex);
    QFETCH(int, key);
    QFETCH(int, answer);
    QStringList captions;
    QTimer poll;
    poll.setInterval(10);
    // No Boxes here, so a real QMessageBox comes up; the timer polls every 10 ms, records the
    // button captions and presses the row's key on the box.
    connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        poll.stop();
        for (QAbstractButton *b : box->buttons())
            captions << b->text();
        QTest::keyClick(box, Qt::Key(key));
    });
    poll.start();
    // showMessage returns the index in buttons of the button that was pressed.
    QCOMPARE(showMessage(nullptr, MessageKind::Question, QStringLiteral("是否继续？"), buttons, defaultIndex), answer);
    // 是 and 否 gain the accelerators &Y and &N, which the Y and N rows press.
    QVERIFY(captions.contains(QStringLiteral("是(&Y)")));
    QVERIFY(captions.contains(QStringLiteral("否(&N)")));
}

void TestUiForms::qtDialogsSpeakChinese()
{
    // The application object loaded Qt's own translations: the standard buttons and the
    // file dialog are Chinese.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
    // The file dialog text only needs to differ from its English source.
    QVERIFY(QCoreApplication::translate("QFileDialog", "File &name:") != QStringLiteral("File &name:"));
}

void TestUiForms::exportWritesWorkbook()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("OutPut"));
    // Five columns, of which only the first three reach the file; 性别 holds 0 and 1.
    QStandardItemModel model(0, 5);
    model.setHorizontalHeaderLabels({QStringLiteral("会员"), QStringLiteral("性别"), QStringLiteral("金额"),
                                     QStringLiteral("内部一"), QStringLiteral("内部二")});
    model.appendRow({new QStandardItem(QStringLiteral("张三")), new QStandardItem(QStringLiteral("0")),
                     new QStandardItem(QStringLiteral("12.50")), new QStandardItem(QStringLiteral("x1")),
                     new QStandardItem(QStringLiteral("y1"))});
    model.appendRow({new QStandardItem(QStringLiteral("李四")), new QStandardItem(QStringLiteral("1")),
                     new QStandardItem(QStringLiteral("8")), new QStandardItem(QStringLiteral("x2")),
                     new QStandardItem(QStringLiteral("y2"))});
    // day fixes the date in the file name. exportFilePath also turns path separators in a title
    // into underscores: ../会员/张三 gives .._会员_张三_2026-12-16.xlsx inside out, so a title from data
    // never picks the folder.
    const QDate day(2026, 12, 16);
    const QString title = QStringLiteral("消费流水");
    const QString path = QDir(out).filePath(QStringLiteral("消费流水_2026-12-16.xlsx"));

    {
        Boxes boxes({0, 1}); // export: 是; open now: 否
        // The success box quotes the native path and asks whether to open the file; the script
        // answers 否.
        QCOMPARE(exportGridToExcel(nullptr, model, title, out, day), ExportResult::Written);
        QCOMPARE(boxes.texts(), (QStringList{QStringLiteral("是否真的要导出列表到Excel？"),
                                             QStringLiteral("数据导出成功！导出文件为：\"") +
                                                 QDir::toNativeSeparators(path) +
                                                 QStringLiteral("\" ，是否现在打开？")}));
    }
    QVERIFY(QFile::exists(path));
    const QString strings = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
    const QString sheet = QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QVERIFY2(!strings.isEmpty() && !sheet.isEmpty(), "the file is not a readable workbook");
    // The 0 and 1 of 性别 are written as the texts 男 and 女, and 12.50 keeps its text.
    for (const char *text : {"会员", "性别", "金额", "张三", "李四", "12.50", "男", "女"})
        QVERIFY2(strings.contains(QString::fromUtf8(text)), text);
    for (const char *text : {"内部一", "内部二", "x1", "y2"})
        QVERIFY2(!strings.contains(QString::fromUtf8(text)), text); // the journal's helper columns stay out
    // Three columns and three rows, header plus two: C3 exists and there is no D1 cell.
    QVERIFY(sheet.contains(QStringLiteral("r=\"C3\"")));
    QVERIFY(!sheet.contains(QStringLiteral("r=\"D1\"")));
    // Only the workbook is left in the folder after writing.
    QVERIFY(QDir(out).entryList(QDir::Files | QDir::Hidden).size() == 1); // no temporary file left

    // An existing file: 否 keeps it, 是 replaces it.
    const QDateTime firstWrite = QFileInfo(path).lastModified();
    {
        // 是 to export, then 否 to the overwrite question: Cancelled, and the file stays as it was.
        Boxes boxes({0, 1});
        QCOMPARE(exportGridToExcel(nullptr, model, title, out, day), ExportResult::Cancelled);
        QCOMPARE(boxes.texts().value(1), QStringLiteral("此文件已存在,是否覆盖？"));
    }
    model.item(0, 0)->setText(QStringLiteral("王五"));
    {
        // 是, overwrite 是, open 否: Written, and the file now holds the new name 王五.
        Boxes boxes({0, 0, 1});
        QCOMPARE(exportGridToExcel(nullptr, model, title, out, day), ExportResult::Written);
    }
    QVERIFY(QString::fromUtf8(unzipEntry(path, QStringLiteral("xl/sharedStrings.xml"))).contains(QStringLiteral("王五")));
    Q_UNUSED(firstWrite);

    // A title taken from data never picks the folder.
    QCOMPARE(exportFilePath(out, QStringLiteral("../会员/张三"), day),
             QDir(out).filePath(QStringLiteral(".._会员_张三_2026-12-16.xlsx")));
}

void TestUiForms::exportFailureIsReported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The output folder cannot be created: a file stands where it should be.
    const QString blocker = dir.filePath(QStringLiteral("OutPut"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QStandardItemModel model(1, 1);
    model.setHorizontalHeaderLabels({QStringLiteral("会员")});
    model.setItem(0, 0, new QStandardItem(QStringLiteral("张三")));

    // The first answer accepts the export question; the second box is a Warning whose text starts
    // with 数据导出失败！.
    Boxes boxes({0, 0});
    QCOMPARE(exportGridToExcel(nullptr, model, QStringLiteral("会员"), blocker, QDate(2026, 12, 16)),
             ExportResult::Failed);
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown.at(1).kind, MessageKind::Warning);
    QVERIFY(boxes.shown.at(1).text.startsWith(QStringLiteral("数据导出失败！")));
}

// Dialogs and the guard on a database, on both engines.
class TestUiAccess : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void loginAdminWithKeyboard();
    void loginRefusals();
    void cancelAsks();
    void authorisationDialog();
    void authoriseEntryPoint();
    void exceptionGuard();

private:
    static void addAuthorisers(Db &db);
    // Fixed at 18:00 on 2026-12-16; the guard's report and the local log carry this time.
    FixedClock clock_{QDateTime(QDate(2026, 12, 16), QTime(18, 0))};
};

void TestUiAccess::loginAdminWithKeyboard()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    LoginService service(*t, clock_);
    TLoginF dialog(*t, service, QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *user = child<QComboBox>(&dialog, "Edt_User");
    auto *password = child<QLineEdit>(&dialog, "Edt_pass");
    auto *station = child<QComboBox>(&dialog, "Cmb_Bar");
    auto *hint = child<QLabel>(&dialog, "lbl_hint");
    QVERIFY(user->findText(QStringLiteral("Admin")) >= 0);
    QCOMPARE(hint->text(), kInitialPasswordHint); // nothing was ever played here
    QVERIFY(!hint->isHidden());
    QCOMPARE(QApplication::focusWidget(), user);

    // Typing Admin relabels sslb and fills the station list with nothing chosen.
    QTest::keyClicks(user, QStringLiteral("Admin"));
    QCOMPARE(child<QLabel>(&dialog, "sslb")->text(), QStringLiteral("所在收银台:"));
    QVERIFY(station->count() > 0);
    QCOMPARE(station->currentIndex(), -1);
    QTest::keyClick(user, Qt::Key_Return); // Admin goes straight to the password
    QCOMPARE(QApplication::focusWidget(), password);
    QTest::keyClicks(password, TestDb::kAdminPassword);
    {
        Boxes boxes;
        QTest::keyClick(password, Qt::Key_Return); // presses 登录: no station yet
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请选择！所在收银台")});
    }
    // The refusal moves the focus to the station list, keeps the dialog open and writes no log
    // row.
    QCOMPARE(QApplication::focusWidget(), station);
    QVERIFY(dialog.isVisible());
    QVERIFY(logRows(*t).isEmpty());

    station->setCurrentIndex(0);
    const QString chosen = station->currentText();
    // Enter on the station list returns to the password, and Enter there logs in without any box.
    QTest::keyClick(station, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), password);
    Boxes none;
    QTest::keyClick(password, Qt::Key_Return);
    QVERIFY2(none.shown.isEmpty(), qPrintable(none.texts().join(QLatin1Char('/'))));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.session().operatorName, QStringLiteral("Admin"));
    QCOMPARE(dialog.session().station, chosen);
    // The login row is 登录 followed by the chosen station.
    QCOMPARE(logRows(*t), QStringList{QStringLiteral("Admin|登录  _   ") + chosen});
}

void TestUiAccess::loginRefusals()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    LoginService service(*t, clock_);
    TLoginF dialog(*t, service, QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *user = child<QComboBox>(&dialog, "Edt_User");
    auto *password = child<QLineEdit>(&dialog, "Edt_pass");
    auto *station = child<QComboBox>(&dialog, "Cmb_Bar");
    auto *login = child<QPushButton>(&dialog, "Btn_Login");

    user->setEditText(QStringLiteral("Admin"));
    station->setCurrentIndex(0);
    password->setText(QStringLiteral("wrong"));
    {
        Boxes boxes;
        login->click();
        // A wrong password empties the password field and focuses it.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，登录密码不正确！")});
    }
    QVERIFY(password->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), password);

    user->setEditText(QStringLiteral("nobody"));
    password->setText(TestDb::kAdminPassword);
    {
        Boxes boxes;
        login->click();
        // An unknown operator focuses the user box; neither refusal closes the dialog or writes a
        // log row.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("对不起，此操作员不存在！")});
    }
    QCOMPARE(QApplication::focusWidget(), user);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected)); // not accepted (the initial result)
    QVERIFY(logRows(*t).isEmpty());
}

void TestUiAccess::cancelAsks()
{
    TestDb t(currentDialect(), Content::ReferenceRows);
    LoginService service(*t, clock_);
    TLoginF dialog(*t, service, QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto *cancel = child<QPushButton>(&dialog, "Btn_Cancel");
    {
        Boxes boxes({1}); // 否: stay
        cancel->click();
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您是否要退出本系统？")});
        QVERIFY(dialog.isVisible());
    }
    {
        Boxes boxes({0}); // 是: leave
        // Escape asks the same question as Btn_Cancel; 是 closes the dialog as rejected.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("您是否要退出本系统？")});
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
}

void TestUiAccess::addAuthorisers(Db &db)
{
    // Every user logs in with "login"; authPassword is a separate authorisation password stored as
    // a digest in su_pmspass, and su_pms lists the comma-separated items the user holds.
    auto user = [&](const QString &id, const QString &name, const QString &role, const QString &scope,
                    const QString &authPassword) {
        db.execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_pms, su_pmspass, su_ty) "
                                  "VALUES (:v1, :v2, :v3, :v4, :v5, :v6, 0)"),
                   {id, name, passwordDigest(QStringLiteral("login")), role, scope, passwordDigest(authPassword)});
    };
    user(QStringLiteral("101"), QStringLiteral("小王"), QStringLiteral("收银员"), QString(), QStringLiteral("x"));
    // Only 店长 holds 桌台设置删除 and 特殊结账; 会计 holds only 桌台设置添加; 小王 holds none.
    user(QStringLiteral("102"), QStringLiteral("店长"), QStringLiteral("店长"),
         QStringLiteral("桌台设置添加,桌台设置删除,特殊结账"), QStringLiteral("boss"));
    user(QStringLiteral("103"), QStringLiteral("会计"), QStringLiteral("会计"), QStringLiteral("桌台设置添加"),
         QStringLiteral("acct"));
    // Cashiers need a supervisor to delete tables or for a special checkout.
    db.execute(QStringLiteral("INSERT INTO RoePMSItem (sr_Name, SR_Pms, SR_PMSItem) VALUES (:v1, '', :v2)"),
               {QStringLiteral("收银员"), QStringLiteral("桌台设置删除需密码,特殊结账需密码")});
}

void TestUiAccess::authorisationDialog()
{
    TestDb t(currentDialect(), Content::Schema);
    addAuthorisers(*t);
    const QString module = QStringLiteral("桌台设置");

    // A delete in 桌台设置 asked for 小王; the list offers the users whose su_pms holds 桌台设置删除.
    TSQPassF dialog(*t, clock_, module, AuthKind::Delete, kAuthPasswordLabel, QStringLiteral("小王"), false);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("授权确认"));
    auto *list = child<QComboBox>(&dialog, "cmb_sqr");
    auto *password = child<QLineEdit>(&dialog, "edt_pass");
    QCOMPARE(list->count(), 1); // only the manager holds 桌台设置删除
    QCOMPARE(list->itemText(0), QStringLiteral("店长"));
    QCOMPARE(child<QPushButton>(&dialog, "btn_close")->text(), QStringLiteral(" 关闭"));

    {
        Boxes boxes;
        QTest::keyClick(password, Qt::Key_Return); // nobody chosen
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("请选择授权人！")});
    }
    list->setCurrentIndex(0);
    list->setFocus();
    // Enter on the authoriser list moves to the password.
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), password);
    QTest::keyClicks(password, QStringLiteral("acct")); // another account's password
    {
        Boxes boxes;
        QTest::keyClick(password, Qt::Key_Return);
        // The password is checked against the chosen 店长, so 会计's password is refused and no row is
        // logged.
        QCOMPARE(boxes.texts(), QStringList{QStringLiteral("授权密码错误！")});
    }
    QCOMPARE(QApplication::focusWidget(), password);
    QVERIFY(dialog.isVisible());
    QVERIFY(logRows(*t).isEmpty());

    // boss is 店长's authorisation password: accepted without a box, with 店长 as authoriser and one
    // log row 店长|授权密码:.
    password->setText(QStringLiteral("boss"));
    {
        Boxes boxes;
        QTest::keyClick(password, Qt::Key_Return);
        QVERIFY(boxes.shown.isEmpty());
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.authoriser(), QStringLiteral("店长"));
    QCOMPARE(logRows(*t), QStringList{QStringLiteral("店长|授权密码:")});

    // The twin of the main window: the label names the item, the row names both.
    TSQPassF twin(*t, clock_, QString(), AuthKind::SpecialCheckout,
                  authorisationLabel(QString(), AuthKind::SpecialCheckout, {AuthoriseOptions::Dialog::Twin, false, QString()}),
                  QStringLiteral("小王"), true);
    // The twin has its own object name, labels the password by the item, and logs authoriser and
    // operator joined by __.
    QCOMPARE(twin.objectName(), QStringLiteral("TSQPassF2"));
    QCOMPARE(child<QLabel>(&twin, "lbl_pass")->text(), QStringLiteral("特殊结账密码:"));
    child<QComboBox>(&twin, "cmb_sqr")->setCurrentIndex(0);
    child<QLineEdit>(&twin, "edt_pass")->setText(QStringLiteral("boss"));
    child<QPushButton>(&twin, "btn_ok")->click();
    QCOMPARE(twin.result(), int(QDialog::Accepted));
    QCOMPARE(logRows(*t).last(), QStringLiteral("店长__小王|特殊结账密码:"));
}

void TestUiAccess::authoriseEntryPoint()
{
    TestDb t(currentDialect(), Content::Schema);
    addAuthorisers(*t);
    OperatorSession cashier;
    cashier.operatorName = QStringLiteral("小王");
    cashier.role = QStringLiteral("收银员");
    const QString module = QStringLiteral("桌台设置");

    // Drives whatever modal dialog comes up; records whether one did.
    bool dialogShown = false;
    // Each call schedules one zero-delay shot that picks the first authoriser and types the
    // password, or rejects the dialog when the password is empty; it acts only if a TSQPassF is
    // the active modal widget when it runs.
    auto answerWith = [&](const QString &password) {
        QTimer::singleShot(0, [&, password] {
            auto *d = qobject_cast<TSQPassF *>(QApplication::activeModalWidget());
            if (!d)
                return;
            dialogShown = true;
            child<QComboBox>(d, "cmb_sqr")->setCurrentIndex(0);
            child<QLineEdit>(d, "edt_pass")->setText(password);
            if (password.isEmpty())
                d->reject();
            else
                child<QPushButton>(d, "btn_ok")->click();
        });
    };

    // Adding tables needs no supervisor for a cashier: allowed, no dialog, no row.
    answerWith(QStringLiteral("boss"));
    // Add needs no supervisor for a cashier, so authorise returns true with no dialog and no row.
    // qWait lets the pending shot run, and it finds no TSQPassF.
    QVERIFY(authorise(nullptr, *t, clock_, cashier, module, AuthKind::Add));
    QTest::qWait(20);
    QVERIFY(!dialogShown);
    QVERIFY(logRows(*t).isEmpty());

    // Closing the dialog refuses, and writes nothing.
    answerWith(QString());
    // Delete needs 店长: rejecting the dialog refuses and logs nothing.
    QVERIFY(!authorise(nullptr, *t, clock_, cashier, module, AuthKind::Delete));
    QVERIFY(dialogShown);
    QVERIFY(logRows(*t).isEmpty());

    dialogShown = false;
    answerWith(QStringLiteral("boss"));
    QVERIFY(authorise(nullptr, *t, clock_, cashier, module, AuthKind::Delete));
    QVERIFY(dialogShown);
    // Success logs the authoriser's row and then a row for 小王 naming who authorised the delete.
    QCOMPARE(logRows(*t), (QStringList{QStringLiteral("店长|授权密码:"), QStringLiteral("小王|店长 授权 小王 删除")}));
}

// An object whose event handler fails the way a broken statement does.
class Failing : public QObject {
public:
    // Throws DbError for QEvent::User, so an exception leaves event delivery and reaches the
    // application's guard.
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User)
            throw DbError(DbError::Kind::Statement, QStringLiteral("磁盘已满"));
        return QObject::event(e);
    }
};

void TestUiAccess::exceptionGuard()
{
    // main builds a GuardedApplication, so the cast succeeds.
    auto *app = dynamic_cast<GuardedApplication *>(QCoreApplication::instance());
    QVERIFY(app);
    TestDb t(currentDialect(), Content::Schema);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    OperatorSession session;
    session.operatorName = QStringLiteral("小王");
    // A log row written beforehand, which the report must include.
    writeSysLog(*t, clock_, QStringLiteral("小王"), QStringLiteral("登录  _   收银台"));
    // The guard writes through this database, clock, session and folder; each is set to nullptr
    // again before it dies with this function.
    app->setDatabase(&*t);
    app->setClock(&clock_);
    app->setSession(&session);
    app->setDataFolder(folder.path());

    Failing failing;
    {
        Boxes boxes({2}); // 寻求支持
        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        // Delivers the posted event now, so the exception from Failing::event reaches the guard
        // inside this block.
        QCoreApplication::sendPostedEvents(&failing, QEvent::User);
        // Two boxes: the Error box quoting the message, answered 2, then one naming the report
        // file.
        QCOMPARE(boxes.shown.size(), 2);
        QCOMPARE(boxes.shown.at(0).kind, MessageKind::Error);
        QCOMPARE(boxes.shown.at(0).text,
                 QStringLiteral("系统异常,异常提示为：\" 磁盘已满\",如无法自行解决，请点击 \"发送异常信息给开发商\" "
                                "，以便其协助您解决！"));
        QVERIFY(boxes.shown.at(1).text.contains(QDir::toNativeSeparators(app->lastReportPath())));
    }
    // The guard logs 异常_ plus the message under the session's operator.
    QCOMPARE(logRows(*t).last(), QStringLiteral("小王|异常_磁盘已满"));
    QFile report(app->lastReportPath());
    QVERIFY(report.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(report.readAll());
    // The report carries the message, the operator, the clock time and the earlier log row.
    for (const QString &part : {QStringLiteral("磁盘已满"), QStringLiteral("小王"), QStringLiteral("2026-12-16 18:00:00"),
                                QStringLiteral("登录  _   收银台")})
        QVERIFY2(text.contains(part), qPrintable(part));

    // With the database gone the row goes to the local log file.
    app->setDatabase(nullptr);
    {
        Boxes boxes({1});
        // Without a database the row goes to kLocalLogFileName in the data folder, as time,
        // operator and 异常_ text separated by tabs.
        app->handleException(QStringLiteral("连接中断"));
        QCOMPARE(boxes.shown.size(), 1);
    }
    QFile local(QDir(folder.path()).filePath(kLocalLogFileName));
    QVERIFY(local.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(local.readAll()), QStringLiteral("2026-12-16 18:00:00\t小王\t异常_连接中断\n"));
    // session and clock_ do not outlive this test and its object, so the application must keep no
    // pointer to them.
    app->setSession(nullptr);
    app->setClock(nullptr);
}

// One GuardedApplication serves both test classes: exceptionGuard finds it through the cast, and
// qtDialogsSpeakChinese relies on the translations it loaded. The exit code is the sum of both
// classes' failure counts.
int main(int argc, char **argv)
{
    GuardedApplication app(argc, argv);
    int failed = 0;
    {
        TestUiForms forms;
        failed += QTest::qExec(&forms, argc, argv);
    }
    {
        TestUiAccess access;
        failed += QTest::qExec(&access, argc, argv);
    }
    return failed;
}

#include "test_ui.moc"
