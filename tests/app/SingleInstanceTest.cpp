// The single-instance marker: held by one holder at a time, free again when
// its holder lets go, kept in a directory nobody else can enter or make
// first, and a refusal that says what really went wrong.

#include "SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void MakePrivate(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A cache or home directory under /tmp is refused, as anyone can write
// there: these go beside the test program, in the build tree.
QString GoodPlace()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/singleinstance-XXXXXX");
}

// A build tree under /tmp (or any directory others can write) holds no good
// place either: the tests that need one are skipped there.
bool GoodPlacesExist()
{
    QString dir = QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath();
    for (;;) {
        struct stat st;
        if (stat(QFile::encodeName(dir).constData(), &st) != 0 || (st.st_mode & 022) != 0)
            return false;
        if (dir == QLatin1String("/"))
            return true;
        dir = QFileInfo(dir).path();
    }
}

#define SKIP_WITHOUT_GOOD_PLACES() \
    if (!GoodPlacesExist()) \
        QSKIP("the build tree lies where other users can write: no good cache directory can be made there")

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void oneHolderAtATime()
    {
        QTemporaryDir runtime;
        MakePrivate(runtime.path());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
        CSingleInstance first;
        QVERIFY(first.Create(QStringLiteral("TallyRunning")));
        QVERIFY(QFileInfo::exists(runtime.path() + QStringLiteral("/TallyRunning.lock")));
        CSingleInstance second;
        QVERIFY(!second.Create(QStringLiteral("TallyRunning")));
        QVERIFY(second.AnotherCopyRuns());
        QVERIFY2(second.ErrorText().contains(QStringLiteral("already running")), qPrintable(second.ErrorText()));
        CSingleInstance other;
        QVERIFY(other.Create(QStringLiteral("SomethingElse")));   // the name counts
        first.Close();
        QVERIFY(second.Create(QStringLiteral("TallyRunning")));
        QVERIFY(!second.AnotherCopyRuns());
    }

    // Without a usable XDG_RUNTIME_DIR the directory lives under the user's
    // own cache directory, where no other user can make it first; whatever
    // is wrong there is reported as itself, never as a running copy.
    void fallbackDirectory_data()
    {
        QTest::addColumn<QString>("setup");     // what is at $XDG_CACHE_HOME/brisko beforehand
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QString>("reason");    // part of the error text when not usable
        QTest::newRow("nothing: made private") << "none" << true << "";
        QTest::newRow("our directory open to others: closed") << "open-dir" << true << "";
        QTest::newRow("a symbolic link to a directory") << "symlink" << false << "symbolic link";
        QTest::newRow("a plain file") << "file" << false << "not a directory";
        QTest::newRow("another user's directory") << "foreign-dir" << false << "another user";
        QTest::newRow("lock file is a symbolic link") << "lock-symlink" << false << "symbolic link";
        QTest::newRow("directory we cannot write") << "read-only" << false << "lock file";
    }
    void fallbackDirectory()
    {
        SKIP_WITHOUT_GOOD_PLACES();
        QFETCH(QString, setup);
        QFETCH(bool, usable);
        QFETCH(QString, reason);
        // Only root can give a directory away, and root writes anywhere.
        if ((setup == "foreign-dir" && geteuid() != 0) || (setup == "read-only" && geteuid() == 0)) {
            QTest::qSkip("not possible as this user", __FILE__, __LINE__);
            return;
        }
        QTemporaryDir cache(GoodPlace());
        QTemporaryDir elsewhere;
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const QString dir = cache.path() + QStringLiteral("/brisko");
        const QByteArray encoded = QFile::encodeName(dir);
        if (setup == "open-dir" || setup == "foreign-dir" || setup == "lock-symlink" || setup == "read-only")
            QVERIFY(mkdir(encoded.constData(), setup == "open-dir" ? 0777 : 0700) == 0);
        if (setup == "open-dir")
            QVERIFY(chmod(encoded.constData(), 0777) == 0);
        if (setup == "symlink")
            QVERIFY(symlink(QFile::encodeName(elsewhere.path()).constData(), encoded.constData()) == 0);
        if (setup == "file")
            QVERIFY(QFile(dir).open(QIODevice::WriteOnly));
        if (setup == "foreign-dir")
            QVERIFY(chown(encoded.constData(), 65534, 65534) == 0);
        if (setup == "lock-symlink")
            QVERIFY(symlink("/dev/null", QFile::encodeName(dir + QStringLiteral("/TallyRunning.lock")).constData()) == 0);
        if (setup == "read-only")
            QVERIFY(chmod(encoded.constData(), 0500) == 0);

        CSingleInstance marker;
        const bool made = marker.Create(QStringLiteral("TallyRunning"));
        chmod(encoded.constData(), 0700);   // so that the temporary directory can go
        QCOMPARE(made, usable);
        QVERIFY(!marker.AnotherCopyRuns());
        if (usable) {
            QCOMPARE(CSingleInstance::RuntimeDir(), dir);
            struct stat st;
            QCOMPARE(lstat(encoded.constData(), &st), 0);
            QVERIFY(S_ISDIR(st.st_mode));
            QCOMPARE(st.st_mode & 077, 0u);
            QCOMPARE(st.st_uid, getuid());
        } else {
            QVERIFY2(marker.ErrorText().contains(reason), qPrintable(marker.ErrorText()));
            QVERIFY2(!marker.ErrorText().contains(QStringLiteral("running")), qPrintable(marker.ErrorText()));
        }
        qunsetenv("XDG_CACHE_HOME");
    }

    void runtimeDirOpenToOthersIsNotUsed()
    {
        SKIP_WITHOUT_GOOD_PLACES();
        QTemporaryDir open;
        QFile::setPermissions(open.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                               | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
        QTemporaryDir cache(GoodPlace());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        qputenv("XDG_RUNTIME_DIR", open.path().toLocal8Bit());
        QCOMPARE(CSingleInstance::RuntimeDir(), cache.path() + QStringLiteral("/brisko"));
        qunsetenv("XDG_CACHE_HOME");
    }

    // With neither variable, the cache directory is the one in $HOME.
    void homeCacheWithoutXdg()
    {
        SKIP_WITHOUT_GOOD_PLACES();
        QTemporaryDir home(GoodPlace());
        const QByteArray oldHome = qgetenv("HOME");
        qunsetenv("XDG_RUNTIME_DIR");
        qunsetenv("XDG_CACHE_HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        const QString dir = CSingleInstance::RuntimeDir();
        qputenv("HOME", oldHome);
        QCOMPARE(dir, home.path() + QStringLiteral("/.cache/brisko"));
        QVERIFY(!dir.startsWith(QStringLiteral("/tmp/brisko-")));
    }
};

QTEST_GUILESS_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
