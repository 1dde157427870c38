// The data folder's lock: a second copy is refused while the first runs, the lock is free
// again once released, and a lock left by a copy that died is taken over.
#include "data/datafolder.h"

#include <QFile>
#include <QHostInfo>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lanvira;

class TestDataFolderLock : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void secondCopyRefusedUntilReleased();
    void lockOfADeadCopyIsTakenOver();
};

void TestDataFolderLock::secondCopyRefusedUntilReleased()
{
    QTemporaryDir dir;
    const DataFolder folder(dir.path());
    std::unique_ptr<QLockFile> first = lockDataFolder(folder);
    QVERIFY(first);
    QVERIFY(QFile::exists(folder.path(QStringLiteral("lanvira.lock"))));
    bool heldElsewhere = false;
    QVERIFY(!lockDataFolder(folder, &heldElsewhere));
    QVERIFY(heldElsewhere);
    first.reset();
    QVERIFY(!QFile::exists(folder.path(QStringLiteral("lanvira.lock"))));
    QVERIFY(lockDataFolder(folder));
}

void TestDataFolderLock::lockOfADeadCopyIsTakenOver()
{
    QTemporaryDir dir;
    const DataFolder folder(dir.path());
    // A copy that ended without releasing its lock: the file names a process that is gone.
    QProcess gone;
    gone.start(QStringLiteral("true"));
    QVERIFY(gone.waitForStarted());
    const qint64 deadPid = gone.processId();
    QVERIFY(gone.waitForFinished());
    QFile file(folder.path(QStringLiteral("lanvira.lock")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    const QByteArray pid = QByteArray::number(deadPid);
    file.write(pid + "\n" + QCoreApplication::applicationName().toUtf8() + "\n" + QHostInfo::localHostName().toUtf8() +
               "\n");
    file.close();
    bool heldElsewhere = true;
    QVERIFY(lockDataFolder(folder, &heldElsewhere));
    QVERIFY(!heldElsewhere);
}

QTEST_GUILESS_MAIN(TestDataFolderLock)
#include "test_datafolderlock.moc"
