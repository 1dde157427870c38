// The shift list and the handover dialog offscreen: a cashier hands over through the list
// (the list closes and tells the program to return to login), the close-of-day box clears
// the successor and widens the report, a wrong or cancelled password keeps the dialog open
// with nothing written, a finished shift shows its stored report, and the report prints to PDF.
#include "checkout/receiptdialog.h"
#include "common/clock.h"
#include "common/messages.h"
#include "common/password.h"
#include "common/session.h"
#include "shift/shiftdialogs.h"
#include "testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lanvira;
using namespace lanvira::test;
using namespace lanvira::ui;

namespace {

// Builds a moment on the same fixed day as the seeded rows, so the clock and the shift times line
// up.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 12, 16), QTime(hour, minute));
}

// Looks a widget up by object name and stops the whole run with qFatal if it is missing, so a
// renamed control fails loudly instead of leading to a null dereference.
template <typename T>
T *child(QWidget *parent, const QString &name)
{
    T *w = parent->findChild<T *>(name);
    if (!w)
        qFatal("no child %s", qPrintable(name));
    return w;
}

// Records the message boxes, answering 是/确定.
struct Boxes {
    // Box texts in the order they appeared. Tests compare whole lists, which also shows that no
    // extra box was raised.
    QStringList texts;
    // Returning 0 picks the first button of every box.
    MessageInterceptor interceptor{[this](MessageKind, const QString &text, const QStringList &) {
        texts << text;
        return 0;
    }};
};

// scalar returns a QVariant; toInt turns a value that cannot be converted into 0.
int count(Db &db, const QString &sql)
{
    return db.scalar(sql).toInt();
}

} // namespace

// initTestCase_data adds one global row per database dialect, so every test function runs once for
// each dialect. init rebuilds the demo hall before each function and cleanup drops it, so no test
// sees another's shifts.
class TestShiftDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase_data() { addDialectRows(); }
    void init();
    void cleanup();
    void handOverThroughTheList();
    void closeOfDayBoxAndPasswords();
    void listRefusals();
    void storedReportAndPdf();

private:
    // Built on each call, so a dialog created after a test changes session_ (such as its station)
    // sees the change. Files the dialogs write go to an OutPut folder inside the temporary dir.
    ListContext ctx() { return ListContext{t_->db(), clock_, session_, dir_.filePath(QStringLiteral("OutPut"))}; }
    // The list's Add button opens TChangeUserF modally and blocks in its own event loop, so the
    // actions must be queued before the click. The zero-delay timer fires inside that loop; if the
    // modal dialog is not active yet, the callback queues itself again until it is.
    void runOnDialog(const std::function<void(TChangeUserF *)> &act)
    {
        QTimer::singleShot(0, [this, act] {
            auto *d = qobject_cast<TChangeUserF *>(QApplication::activeModalWidget());
            if (!d) {
                runOnDialog(act);
                return;
            }
            act(d);
        });
    }

    std::unique_ptr<TestDb> t_;
    // Set after both seeded checkouts. This keeps the report and the hand-over time fixed; init
    // sets it again before each test.
    FixedClock clock_{at(22, 0)};
    OperatorSession session_;
    QTemporaryDir dir_;
};

// Seeds two cashiers, a finished shift that already has a stored report, the first cashier's open
// shift, and one paid cash checkout in each shift. The current-shift figure (50) then differs from
// the whole-day figure (50 + 70 = 120), and that difference tells the two reports apart.
void TestShiftDialogs::init()
{
    t_ = std::make_unique<TestDb>(currentDialect(), Content::DemoHall);
    for (const auto &[id, name, password] :
         {std::tuple{"101", "小李", "li-pass"}, std::tuple{"102", "小周", "zhou-pass"}})
        t_->db().execute(QStringLiteral("INSERT INTO SysUser (SU_ID, SU_Name, SU_PASS, SR_NAME, su_ty) VALUES (:v1, :v2, "
                                        ":v3, '收银员', 0)"),
                         {QString::fromUtf8(id), QString::fromUtf8(name), passwordDigest(QString::fromUtf8(password))});
    // 小周 handed over to 小李 at six; 小李 has taken 50 in cash since, 小周 70 before.
    t_->db().execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, CR_Jsr, CR_Jbsj, CR_Jbzk, "
                                    "cr_state) VALUES ('小周', '2026-12-16 14:00:00', '收银台', '小李', "
                                    "'2026-12-16 18:00:00', 'stored report', 1)"));
    // The open shift has state 0 and no incoming cashier or end time yet.
    t_->db().execute(QStringLiteral("INSERT INTO ChangeUserRecord (Cr_Jbr, CR_kssj, cr_bar, cr_state) VALUES ('小李', "
                                    "'2026-12-16 18:00:00', '收银台', 0)"));
    // P_XJZF holds the cash paid. Each row's cash time puts it in one shift: 19:00 falls after the
    // hand-over and 15:00 in the earlier shift.
    t_->db().execute(QStringLiteral("INSERT INTO PlayRecord (P_ID, T_Name, P_State, P_XJZF, P_CashOp, P_CashTime) VALUES "
                                    "('A1', '1号台', 1, 50, '小李', '2026-12-16 19:00:00'), "
                                    "('A2', '2号台', 1, 70, '小周', '2026-12-16 15:00:00')"));
    // The session is replaced whole, so no field a test changed carries over.
    session_ = OperatorSession{};
    session_.operatorName = QStringLiteral("小李");
    session_.role = QStringLiteral("收银员");
    session_.station = QStringLiteral("收银台");
    session_.stockBarCounter = QStringLiteral("吧台");
    clock_.set(at(22, 0));
}

void TestShiftDialogs::cleanup()
{
    t_.reset();
}

// Drives the full path from the list. Add opens the hand-over dialog for the open shift; the
// queued action picks the incoming cashier and presses the hand-over button. The password asker
// supplies the incoming cashier's password, and the list ends accepted with shiftEnded set.
void TestShiftDialogs::handOverThroughTheList()
{
    Boxes boxes;
    TChangeUserInfF list(ctx());
    QStringList asked;
    // Replaces the real password prompt. The recorded label shows which password was asked for,
    // and the returned value stands for what the user typed.
    list.setPasswordAsker([&asked](QWidget *, const QString &label) {
        asked << label;
        return std::optional<QString>(QStringLiteral("zhou-pass"));
    });
    // The two rows are the finished earlier shift and the open one.
    QCOMPARE(list.grid()->model()->rowCount(), 2);
    QString shown;
    // Queued before the click below, because that click does not return until the modal dialog has
    // closed.
    runOnDialog([&shown](TChangeUserF *d) {
        QCOMPARE(child<QLineEdit>(d, QStringLiteral("Edt_OldOPName"))->text(), QStringLiteral("小李"));
        QCOMPARE(child<QLineEdit>(d, QStringLiteral("Edt_datetime"))->text(), QStringLiteral("2026-12-16 22:00:00"));
        // The report is captured while the dialog is up. It covers only the current shift, so it
        // shows 50 and not 120.
        shown = d->reportText();
        auto *incoming = child<QComboBox>(d, QStringLiteral("Cmb_jbr"));
        incoming->setCurrentText(QStringLiteral("小周"));
        QTest::mouseClick(child<QPushButton>(d, QStringLiteral("Btn_jb")), Qt::LeftButton);
    });
    QTest::mouseClick(list.button(RecordList::Add), Qt::LeftButton);
    QVERIFY(shown.startsWith(QStringLiteral("营业员 小李 交班状态报表 \n")));
    QVERIFY2(shown.contains(QStringLiteral("现金结账额: 50 元")), qPrintable(shown));
    QCOMPARE(asked, QStringList{QStringLiteral("接班营业员密码：")});
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("交班成功，点确定后退出系统后重新登录！")});
    QVERIFY(list.shiftEnded());
    QCOMPARE(list.result(), int(QDialog::Accepted));
    // The hand-over opened a new shift with state 0 for the incoming cashier.
    QCOMPARE(count(t_->db(), QStringLiteral("SELECT COUNT(*) FROM ChangeUserRecord WHERE cr_state = 0 AND Cr_Jbr = "
                                            "'小周'")),
             1);
}

// Works on the dialog directly, for the open shift. Each handOver call takes one scripted answer:
// nullopt for a cancelled prompt, then a wrong password, then the right one. Only the third call
// ends the shift.
void TestShiftDialogs::closeOfDayBoxAndPasswords()
{
    Boxes boxes;
    // Dereferenced without a check, since init always seeds an open shift at this station.
    const OpenShift shift = *openShiftAt(t_->db(), QStringLiteral("收银台"));
    TChangeUserF d(ctx(), shift);
    QList<std::optional<QString>> answers{std::nullopt, QStringLiteral("wrong"), QStringLiteral("li-pass")};
    QStringList asked;
    d.setPasswordAsker([&](QWidget *, const QString &label) {
        asked << label;
        return answers.takeFirst();
    });
    auto *incoming = child<QComboBox>(&d, QStringLiteral("Cmb_jbr"));
    incoming->setCurrentText(QStringLiteral("小周"));
    QVERIFY(d.reportText().contains(QStringLiteral("现金结账额: 50 元")));
    // Ticking the close-of-day box disables and clears the incoming cashier and widens the report
    // to the whole day.
    child<QCheckBox>(&d, QStringLiteral("chk_dy"))->setChecked(true);
    QVERIFY(!incoming->isEnabled());
    QVERIFY(incoming->currentText().isEmpty());
    // The whole day since the previous close: 小周's shift counts too.
    QVERIFY2(d.reportText().contains(QStringLiteral("现金结账额: 120 元")), qPrintable(d.reportText()));

    // The log count is kept so the comparison below can show that neither failed attempt logged
    // anything.
    const QString before = t_->db().scalar(QStringLiteral("SELECT COUNT(*) FROM SysLog")).toString();
    d.handOver(); // cancelled
    d.handOver(); // wrong
    // Only the wrong password raised a box; the cancelled prompt ended quietly.
    QCOMPARE(boxes.texts, QStringList{QStringLiteral("打烊营业员密码错误！")});
    QVERIFY(!d.shiftEnded());
    QCOMPARE(t_->db().scalar(QStringLiteral("SELECT COUNT(*) FROM SysLog")).toString(), before);
    QCOMPARE(count(t_->db(), QStringLiteral("SELECT COUNT(*) FROM ChangeUserRecord WHERE cr_state = 0")), 1);

    // For a close of day the password asked for is the first cashier's own, as the prompt label
    // checked below shows.
    d.handOver();
    QVERIFY(d.shiftEnded());
    QCOMPARE(asked.size(), 3);
    QCOMPARE(asked.first(), QStringLiteral("打烊营业员密码："));
    QCOMPARE(boxes.texts.last(), QStringLiteral("打烊成功，点确定后退出系统后重新登录！"));
    // Both shifts of the day move to state 2, including the one already handed over.
    QCOMPARE(count(t_->db(), QStringLiteral("SELECT COUNT(*) FROM ChangeUserRecord WHERE cr_state = 2")), 2);
}

// Row 1 is the open shift. Viewing and deleting it are each refused with a box, and the unchanged
// row count shows that nothing was deleted.
void TestShiftDialogs::listRefusals()
{
    Boxes boxes;
    TChangeUserInfF list(ctx());
    // The open shift has no stored report yet.
    list.grid()->selectRow(1);
    QTest::mouseClick(list.button(RecordList::Modify), Qt::LeftButton);
    QTest::mouseClick(list.button(RecordList::Delete), Qt::LeftButton);
    QCOMPARE(boxes.texts, (QStringList{QStringLiteral("此次营业还没有交班或者打烊，不能查看！"),
                                       QStringLiteral("此次营业还没有交班或者打烊，不能删除！")}));
    QCOMPARE(list.grid()->model()->rowCount(), 2);
    // A cashier at a station without an open shift cannot hand over.
    session_.station = QStringLiteral("二号收银台");
    // A fresh list is built after the station change, so it looks for an open shift at the other
    // station.
    TChangeUserInfF elsewhere(ctx());
    QTest::mouseClick(elsewhere.button(RecordList::Add), Qt::LeftButton);
    QCOMPARE(boxes.texts.last(), QStringLiteral("本吧台营业已经打烊或者没有营业记录，不能进行交接班操作！"));
    QVERIFY(!elsewhere.shiftEnded());
}

// storedShiftReport builds the view from a finished row. The report text comes back exactly as
// stored, and the incoming cashier, the hand-over button and the close-of-day box are all
// disabled.
void TestShiftDialogs::storedReportAndPdf()
{
    // cr_state 1 matches only the seeded finished shift, so scalar returns its id.
    const qint64 finished = t_->db().scalar(QStringLiteral("SELECT cr_Id FROM ChangeUserRecord WHERE cr_state = 1")).toLongLong();
    TChangeUserF view(ctx(), storedShiftReport(t_->db(), finished));
    QCOMPARE(view.reportText(), QStringLiteral("stored report"));
    QCOMPARE(child<QComboBox>(&view, QStringLiteral("Cmb_jbr"))->currentText(), QStringLiteral("小李"));
    QVERIFY(!child<QComboBox>(&view, QStringLiteral("Cmb_jbr"))->isEnabled());
    QVERIFY(!child<QPushButton>(&view, QStringLiteral("Btn_jb"))->isEnabled());
    QVERIFY(!child<QCheckBox>(&view, QStringLiteral("chk_dy"))->isEnabled());
    // The suggested name uses the outgoing cashier and the shift's hand-over time, not its start
    // time, and sits in the OutPut folder given by ctx().
    QVERIFY(view.suggestedPdfPath().endsWith(QStringLiteral("OutPut/交班报表_小周_20261216_180000.pdf")));

    const QString path = dir_.filePath(QStringLiteral("report.pdf"));
    QVERIFY(printPlainTextToPdf(view.reportText(), path, QStringLiteral("交班报表")));
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // Only the PDF header is checked, which is enough to show that a PDF file was written.
    QVERIFY(pdf.read(5) == "%PDF-");
}

QTEST_MAIN(TestShiftDialogs)
#include "test_shiftdialogs.moc"
