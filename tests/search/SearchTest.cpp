// brisko-search on a private session bus, called as KRunner and GNOME Shell
// call it, started by D-Bus activation from the build tree's service file.
// The window, where one runs, is the real main window under the offscreen
// platform, in this process: its channel is served while a call waits.
#include "CalcEngine.h"
#include "CalcText.h"
#include "TallyDlg.h"
#include "VarTable.h"
#include "resource.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCall>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

const QString s_busName = QStringLiteral(BRISKO_SEARCH_BUS_NAME);
const QString s_objectPath = QStringLiteral(BRISKO_SEARCH_OBJECT_PATH);
const QString s_krunner = QStringLiteral("org.kde.krunner1");
const QString s_shell = QStringLiteral("org.gnome.Shell.SearchProvider2");

// A match as KRunner reads it.
struct Match {
    QString id, text, iconName;
    int type = 0;
    double relevance = 0;
    QVariantMap properties;
};

const QDBusArgument& operator>>(const QDBusArgument& a, Match& m)
{
    a.beginStructure();
    a >> m.id >> m.text >> m.iconName >> m.type >> m.relevance >> m.properties;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const Match& m)
{
    a.beginStructure();
    a << m.id << m.text << m.iconName << m.type << m.relevance << m.properties;
    a.endStructure();
    return a;
}

// The popup's line for query, its value taken from valueText evaluated
// without variables; empty when that fails.
QString ExpectedLine(const QByteArray& query, const QByteArray& valueText)
{
    CalcResult result;
    if (CalcEvaluate(valueText.constData(), static_cast<size_t>(valueText.size()), CalcOptions(), nullptr, result) < 0)
        return QString();
    char display[DISPLAY_TEXT_SIZE];
    FormatInstantText(query.constData(), 1, result.value, 0, display, sizeof display);
    return QString::fromUtf8(display);
}

// A sum of exactly bytes bytes, at least one.
QString LongSum(int bytes)
{
    return QStringLiteral("1+").repeated((bytes - 1) / 2) + (bytes % 2 ? QStringLiteral("1") : QStringLiteral("11"));
}

} // namespace

Q_DECLARE_METATYPE(Match)

class SearchTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qDBusRegisterMetaType<Match>();
        qDBusRegisterMetaType<QList<Match>>();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        QVERIFY(m_dir.isValid());
        // A session bus of the test's own that starts the build's service.
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=" + QFile::encodeName(m_dir.path())
                     + "</listen><servicedir>" BRISKO_SEARCH_SERVICES "</servicedir>"
                     "<policy context=\"default\"><allow send_destination=\"*\"/><allow receive_sender=\"*\"/>\n"
                     "<allow own=\"*\"/></policy>"
                     "</busconfig>\n");
        config.close();
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       { QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                         QStringLiteral("--print-address=1") });
        QVERIFY(m_daemon.waitForStarted());
        QTRY_VERIFY(m_daemon.canReadLine());
        const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        m_bus = QDBusConnection::connectToBus(address, QStringLiteral("search-test"));
        QVERIFY2(m_bus.isConnected(), qPrintable(m_bus.lastError().message()));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("search-test"));
        // The service ends with its bus.
        m_daemon.terminate();
        m_daemon.waitForFinished();
    }

    void cleanup()
    {
        delete m_pWindow;
        m_pWindow = nullptr;
        g_varTable.RemoveAll();
    }

    // The first query of the session starts the service and is answered.
    void firstQueryStartsTheService()
    {
        QVERIFY(!m_bus.interface()->isServiceRegistered(s_busName).value());
        QCOMPARE(Texts(Call(s_krunner, QStringLiteral("Match"), { QStringLiteral("1+2") })),
                 QStringList { QStringLiteral("1+2: 3") });
        QVERIFY(m_bus.interface()->isServiceRegistered(s_busName).value());
    }

    // KRunner hands the text as typed: an expression answers with the
    // popup's line, anything that fails to evaluate with nothing.
    void krunnerQueryAnswersWhatEvaluates_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<bool>("answered");
        QTest::newRow("sum") << "1+2" << true;
        QTest::newRow("real") << "2 * 3.0" << true;
        QTest::newRow("comparison") << "1 < 2" << true;
        QTest::newRow("function") << "sqrt(2)" << true;
        QTest::newRow("line break shows as a blank") << "2*3\n" << true;
        QTest::newRow("51 bytes: cut") << LongSum(51) << true;
        QTest::newRow("the longest query") << LongSum(4096) << true;
        QTest::newRow("a word") << "firefox" << false;
        QTest::newRow("two words") << "fire fox" << false;
        QTest::newRow("division by zero") << "1/0" << false;
        QTest::newRow("error with code 0") << "error(0)" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("assignment without a window") << "x := 1" << false;
        QTest::newRow("over the longest") << LongSum(4097) << false;
    }
    void krunnerQueryAnswersWhatEvaluates()
    {
        QFETCH(QString, query);
        QFETCH(bool, answered);
        const QByteArray bytes = query.toUtf8();
        const QString line = ExpectedLine(bytes, bytes);
        QVERIFY(!line.isEmpty() || !answered);   // the table's answers evaluate
        const QDBusMessage reply = Call(s_krunner, QStringLiteral("Match"), { query });
        QCOMPARE(Texts(reply), answered ? QStringList { line } : QStringList {});
        for (const Match& m : Matches(reply)) {
            QCOMPARE(m.iconName, QStringLiteral("brisko"));
            QVERIFY(m.relevance > 0 && m.relevance <= 1);
        }
    }

    // The shell splits what is typed at its blanks: the terms are joined
    // with one, and each id's meta names the line.
    void shellTermsAnswerAsOneExpression_data()
    {
        QTest::addColumn<QStringList>("terms");
        QTest::addColumn<QString>("line");
        QTest::newRow("one term") << QStringList { "2*3" } << "2*3: 6";
        QTest::newRow("split at blanks") << QStringList { "1", "+", "2" } << "1 + 2: 3";
        QTest::newRow("a word") << QStringList { "firefox" } << "";
        QTest::newRow("two words") << QStringList { "fire", "fox" } << "";
        QTest::newRow("an error") << QStringList { "1", "/", "0" } << "";
    }
    void shellTermsAnswerAsOneExpression()
    {
        QFETCH(QStringList, terms);
        QFETCH(QString, line);
        for (const bool subsearch : { false, true }) {
            const QDBusMessage reply =
                subsearch ? Call(s_shell, QStringLiteral("GetSubsearchResultSet"), { QStringList { "x" }, terms })
                          : Call(s_shell, QStringLiteral("GetInitialResultSet"), { terms });
            QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
            const QStringList ids = reply.arguments().value(0).toStringList();
            QCOMPARE(ids.size(), line.isEmpty() ? 0 : 1);
            if (ids.isEmpty())
                continue;
            const QList<QVariantMap> metas = Metas(ids);
            QCOMPARE(metas.size(), 1);
            QCOMPARE(metas[0].value("id").toString(), ids[0]);
            QCOMPARE(metas[0].value("name").toString(), line);
            QCOMPARE(metas[0].value("clipboardText").toString(), line.mid(line.lastIndexOf(": ") + 2));
        }
    }

    // An id carries its answer: a later call needs no second evaluation,
    // and one that is not ours gets nothing.
    void resultMetasOfForeignIdsAreLeftOut()
    {
        const QStringList ids = Call(s_shell, QStringLiteral("GetInitialResultSet"), { QStringList { "7*6" } })
                                    .arguments().value(0).toStringList();
        QCOMPARE(ids.size(), 1);
        const QList<QVariantMap> metas = Metas({ QStringLiteral("nonsense"), ids[0], QStringLiteral("value 9 1\nx") });
        QCOMPARE(metas.size(), 1);
        QCOMPARE(metas[0].value("name").toString(), QStringLiteral("7*6: 42"));
    }

    void krunnerActionsAreCopyAndOpen()
    {
        const QDBusMessage reply = Call(s_krunner, QStringLiteral("Actions"), {});
        QCOMPARE(reply.signature(), QStringLiteral("a(sss)"));
        const QDBusArgument a = reply.arguments().value(0).value<QDBusArgument>();
        QStringList ids;
        a.beginArray();
        while (!a.atEnd()) {
            QString id, text, icon;
            a.beginStructure();
            a >> id >> text >> icon;
            a.endStructure();
            QVERIFY2(!text.isEmpty(), qPrintable(id));
            ids << id;
        }
        a.endArray();
        QCOMPARE(ids, (QStringList { "copy", "open" }));
    }

    // With the window running, a query is evaluated with its options and
    // variables and changes none of them, whatever it says.
    void runningWindowsVariablesAreUsed_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("valueText");   // the query with the window's values put in
        QTest::newRow("variable") << "100*rate" << "100*(1.1)";
        QTest::newRow("no variable") << "1+2" << "1+2";
        QTest::newRow("assignment refused") << "rate := 5" << "";
        QTest::newRow("definition refused") << "fresh := 2" << "";
        QTest::newRow("unknown, auto-define on") << "zz" << "";
        QTest::newRow("function name alone") << "sin" << "";
    }
    void runningWindowsVariablesAreUsed()
    {
        QFETCH(QString, query);
        QFETCH(QString, valueText);
        StartWindow();
        WindowEvaluates("rate := 1.1");
        m_pWindow->OnCommand(ID_AUTO_DEFINE);
        const QString line = ExpectedLine(query.toUtf8(), valueText.toUtf8());
        QCOMPARE(Texts(Call(s_krunner, QStringLiteral("Match"), { query })),
                 line.isEmpty() ? QStringList {} : QStringList { line });
        QCOMPARE(Texts(Call(s_krunner, QStringLiteral("Match"), { "rate" })),
                 QStringList { ExpectedLine("rate", "1.1") });
        CalcValue v;
        QCOMPARE(g_varTable.Lookup("zz", v) + g_varTable.Lookup("fresh", v) + g_varTable.Lookup("sin", v), 0);
        // The window's own evaluations still reach its variable list.
        WindowEvaluates("y := 2");
        QCOMPARE(g_varTable.Lookup("y", v), 1);
    }

    // While an evaluation waits in the define-time prompt the scanner is
    // its own: the window answers "busy", and the service answers what it
    // can without variables.
    void windowInThePromptIsPassedOver()
    {
        StartWindow();
        WindowEvaluates("rate := 1.1");
        m_pWindow->OnCommand(ID_AUTO_DEFINE);
        m_pWindow->OnCommand(ID_ASK_ON_DEFINE);
        m_pWindow->Editor()->setPlainText(QStringLiteral("w"));
        QStringList variable, plain;
        bool asked = false;
        QTimer::singleShot(0, this, [&] {
            asked = QApplication::activeModalWidget() != nullptr;
            variable = Texts(Call(s_krunner, QStringLiteral("Match"), { "rate" }));
            plain = Texts(Call(s_krunner, QStringLiteral("Match"), { "1+2" }));
            if (QWidget* prompt = QApplication::activeModalWidget())
                prompt->close();
        });
        m_pWindow->OnCommand(ID_CALC_ALL);
        QVERIFY(asked);
        QCOMPARE(variable, QStringList {});
        QCOMPARE(plain, QStringList { "1+2: 3" });
    }

    // The second action: the expression in the editor, the window shown.
    void openActionFillsTheEditor_data()
    {
        QTest::addColumn<bool>("shell");
        QTest::newRow("KRunner's open action") << false;
        QTest::newRow("the shell's LaunchSearch") << true;
    }
    void openActionFillsTheEditor()
    {
        QFETCH(bool, shell);
        StartWindow();
        m_pWindow->hide();
        if (shell) {
            Call(s_shell, QStringLiteral("LaunchSearch"), { QStringList { "2", "*", "3" }, 0u });
        } else {
            const QList<Match> matches = Matches(Call(s_krunner, QStringLiteral("Match"), { "2 * 3" }));
            QCOMPARE(matches.size(), 1);
            Call(s_krunner, QStringLiteral("Run"), { matches[0].id, QStringLiteral("open") });
        }
        QTRY_COMPARE(m_pWindow->Editor()->toPlainText(), QStringLiteral("2 * 3"));
        QVERIFY(m_pWindow->isVisible());
    }

    // What the package installs names the service that answers.
    void registrationFilesNameTheServiceThatAnswers()
    {
        QSettings ini(QStringLiteral(BRISKO_SEARCH_FILES "/" BRISKO_SEARCH_BUS_NAME ".search-provider.ini"),
                      QSettings::IniFormat);
        QCOMPARE(ini.status(), QSettings::NoError);
        ini.beginGroup(QStringLiteral("Shell Search Provider"));
        // The launcher entry that the package installs, by its name.
        QVERIFY(QFile::exists(QStringLiteral(BRISKO_APP_DESKTOP_FILE)));
        QCOMPARE(ini.value("DesktopId").toString(), QFileInfo(QStringLiteral(BRISKO_APP_DESKTOP_FILE)).fileName());
        QCOMPARE(ini.value("Version").toString(), QStringLiteral("2"));
        QCOMPARE(TextsAt(ini.value("BusName").toString(), ini.value("ObjectPath").toString(), true),
                 QStringList { "1 + 2: 3" });

        const QString runner = QStringLiteral(BRISKO_SEARCH_FILES "/" BRISKO_SEARCH_BUS_NAME ".desktop");
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), { runner });
        QVERIFY(validate.waitForFinished());
        const QByteArray said = validate.readAll();
        QVERIFY2(validate.exitCode() == 0 && said.isEmpty(), said.constData());
        QSettings desktop(runner, QSettings::IniFormat);
        desktop.beginGroup(QStringLiteral("Desktop Entry"));
        QCOMPARE(desktop.value("X-KDE-ServiceTypes").toString(), QStringLiteral("Plasma/Runner"));
        QCOMPARE(desktop.value("X-Plasma-API").toString(), QStringLiteral("DBus"));
        QCOMPARE(TextsAt(desktop.value("X-Plasma-DBusRunner-Service").toString(),
                         desktop.value("X-Plasma-DBusRunner-Path").toString(), false),
                 QStringList { "1 + 2: 3" });

        // The installed activation file: its name and program.
        QSettings service(QStringLiteral(BRISKO_SEARCH_FILES "/" BRISKO_SEARCH_BUS_NAME ".service"), QSettings::IniFormat);
        service.beginGroup(QStringLiteral("D-BUS Service"));
        QCOMPARE(service.value("Name").toString(), s_busName);
        QCOMPARE(service.value("Exec").toString(), QStringLiteral(BRISKO_SEARCH_INSTALLED_EXEC));
    }

private:
    QDBusMessage CallAt(const QString& name, const QString& path, const QString& interface, const QString& method,
                        const QVariantList& args)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(name, path, interface, method);
        message.setArguments(args);
        // Asynchronous, with the events served meanwhile: the window in
        // this process answers the service over its channel.
        QDBusPendingCall call = m_bus.asyncCall(message, 10000);
        QElapsedTimer clock;
        clock.start();
        while (!call.isFinished() && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return call.reply();
    }
    QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& args)
    {
        return CallAt(s_busName, s_objectPath, interface, method, args);
    }

    static QList<Match> Matches(const QDBusMessage& reply)
    {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QStringLiteral("a(sssida{sv})"))
            return { Match { QStringLiteral("bad reply"), reply.errorMessage() + reply.signature(), {}, 0, 0, {} } };
        return qdbus_cast<QList<Match>>(reply.arguments().value(0));
    }
    static QStringList Texts(const QDBusMessage& reply)
    {
        QStringList texts;
        for (const Match& m : Matches(reply))
            texts << m.text;
        return texts;
    }
    QList<QVariantMap> Metas(const QStringList& ids)
    {
        const QDBusMessage reply = Call(s_shell, QStringLiteral("GetResultMetas"), { ids });
        if (reply.signature() != QStringLiteral("aa{sv}"))
            return {};
        return qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0));
    }
    // "1 + 2" asked at the given name and path, the shell's way or KRunner's.
    QStringList TextsAt(const QString& name, const QString& path, bool shell)
    {
        if (!shell)
            return Texts(CallAt(name, path, s_krunner, QStringLiteral("Match"), { QStringLiteral("1 + 2") }));
        const QStringList ids = CallAt(name, path, s_shell, QStringLiteral("GetInitialResultSet"),
                                       { QStringList { "1", "+", "2" } }).arguments().value(0).toStringList();
        const QDBusMessage reply = CallAt(name, path, s_shell, QStringLiteral("GetResultMetas"), { ids });
        QStringList names;
        for (const QVariantMap& meta : qdbus_cast<QList<QVariantMap>>(reply.arguments().value(0)))
            names << meta.value("name").toString();
        return names;
    }

    void StartWindow()
    {
        m_pWindow = new CTallyDlg;
        QVERIFY(m_pWindow->Create());
        m_pWindow->OnCommand(ID_USE_VARIABLES);
    }
    void WindowEvaluates(const char* text)
    {
        m_pWindow->Editor()->setPlainText(QString::fromUtf8(text));
        m_pWindow->OnCommand(ID_CALC_ALL);
    }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QDBusConnection m_bus { QString() };
    CTallyDlg* m_pWindow = nullptr;
};

int main(int argc, char** argv)
{
    // The service inherits the bus's environment: the window's channel is
    // looked for in this private run-time directory, and no X display or
    // Wayland compositor is there to be reached.
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    QApplication app(argc, argv);
    SearchTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SearchTest.moc"
