// The single-instance marker: held by one holder at a time, free again when
// its holder lets go, kept in a directory nobody else can enter.

#include "SingleInstance.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void oneHolderAtATime()
    {
        QTemporaryDir runtime;
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        CSingleInstance first;
        QVERIFY(first.Create(QStringLiteral("TallyRunning")));
        QVERIFY(QFileInfo::exists(runtime.path() + QStringLiteral("/TallyRunning.lock")));
        CSingleInstance second;
        QVERIFY(!second.Create(QStringLiteral("TallyRunning")));
        QCOMPARE(second.ErrorText(), QString("already running"));
        CSingleInstance other;
        QVERIFY(other.Create(QStringLiteral("SomethingElse")));   // the name counts
        first.Close();
        QVERIFY(second.Create(QStringLiteral("TallyRunning")));
    }

    void runtimeDirWithoutXdg()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        const QString dir = CSingleInstance::RuntimeDir();
        QCOMPARE(dir, QStringLiteral("/tmp/brisko-%1").arg(getuid()));
        struct stat st;
        QCOMPARE(stat(dir.toLocal8Bit().constData(), &st), 0);
        QCOMPARE(st.st_mode & 077, 0u);
        QCOMPARE(st.st_uid, getuid());
    }

    void runtimeDirOpenToOthersIsNotUsed()
    {
        QTemporaryDir open;
        QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        qputenv("XDG_RUNTIME_DIR", open.path().toLocal8Bit());
        QVERIFY(CSingleInstance::RuntimeDir() != open.path());
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
