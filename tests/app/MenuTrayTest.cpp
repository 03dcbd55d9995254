// The main window's menus, tray activations, clipboard commands and the
// instant evaluation under the offscreen platform, whose clipboard lives
// inside the process.

#include "DialogBuilder.h"
#include "InputDlg.h"
#include "ResStrings.h"
#include "TallyDlg.h"
#include "TrayIcon.h"
#include "VarTable.h"
#include "VigilClient.h"
#include "accelerators.h"
#include "resource.h"

#include <QAction>
#include "WindowTestMain.h"
#include "WindowUser.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// "id text" for each item, "-" for a separator.
QStringList Items(const QMenu* menu)
{
    QStringList items;
    for (const QAction* a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-")
                                   : QString::number(a->data().toInt()) + QLatin1Char(' ') + a->text());
    return items;
}

void SetClipboard(const QByteArray& utf8) { QGuiApplication::clipboard()->setText(QString::fromUtf8(utf8)); }
QString ClipboardText() { return QGuiApplication::clipboard()->text(); }

// A client of the trigger channel in a child process, this one serving its
// events meanwhile: the child's exit status, 0 when the window took the
// request.
template <typename F> int InChild(F send)
{
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        std::string error;
        _exit(send(&error));
    }
    int status = -1;
    while (waitpid(child, &status, WNOHANG) != child)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// `brisko --instant TEXT`.
int SendFromChild(const char* text)
{
    return InChild([text](std::string* error) { return VigilSendRequest(text, std::strlen(text), error); });
}

} // namespace

class MenuTrayTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        g_varTable.RemoveAll();
        m_dlg = new CTallyDlg;
        QVERIFY(m_dlg->Create());
        // Unpinning would minimise an inactive window.
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        m_editor = m_dlg->Editor();
        m_answer = m_dlg->AnswerField();
    }
    void cleanup()
    {
        delete m_dlg;
        g_varTable.RemoveAll();
    }

    void popupsByPosition_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("0 SysTray") << 0
            << QStringList{ QString::fromUtf8("32773 表示(&V)"), QString::fromUtf8("32772 ピン(&P)"),
                            QString::fromUtf8("32784 ﾌｫﾝﾄ(&F)..."), "-", QString::fromUtf8("32771 終了(&Q)") };
        QTest::newRow("1 Popup") << 1 << QStringList{ QString::fromUtf8("32771 終了(&Q)") };
        QTest::newRow("2 Main") << 2
            << QStringList{ QString::fromUtf8("32788 ヘルプ(&H)"), "-", QString::fromUtf8("32786 改行の許可(&R)"),
                            QString::fromUtf8("32784 ﾌｫﾝﾄ(&F)..."), "-", QString::fromUtf8("32771 終了(&Q)") };
    }
    void popupsByPosition()
    {
        QFETCH(int, position);
        QFETCH(QStringList, items);
        const ShownPopup menu = OpenPopupAt(position);
        QVERIFY(menu.opened);
        QCOMPARE(menu.items, items);
    }

    // No user reaches a position past the last: the friend's one use.
    void noPopupPastTheLast()
    {
        QVERIFY(!m_dlg->LoadPopupMenu(3));
        QVERIFY(!m_dlg->LoadPopupMenu(-1));
    }

    void pinMarkFollowsThePinState()
    {
        for (int pinned : { 0, 1, 0 }) {
            if (PinShown(m_dlg) != pinned)
                m_dlg->OnCommand(ID_PIN);
            QCOMPARE(PinShown(m_dlg), pinned);
            const ShownPopup tray = OpenPopupAt(0);
            QVERIFY(tray.actions.contains(ID_PIN));
            QCOMPARE(tray.checked, pinned ? QList<int>{ ID_PIN } : QList<int>{});
            // The popups without it carry no mark at all.
            for (int position : { 1, 2 }) {
                const ShownPopup other = OpenPopupAt(position);
                QVERIFY(other.opened);
                QVERIFY2(other.checked.isEmpty(), qPrintable(other.items.join(QLatin1Char('|'))));
            }
        }
    }

    // The mark says what Enter does in the editor.
    void lineBreakMarkFollowsTheEditor()
    {
        bool before = false;
        for (bool wantReturn : { false, true, false }) {
            if (wantReturn != before)
                m_dlg->OnCommand(ID_ALLOW_RETURN);
            before = wantReturn;
            m_editor->setPlainText(QStringLiteral("1"));
            m_editor->moveCursor(QTextCursor::End);
            QTest::keyClick(m_editor, Qt::Key_Return);
            QCOMPARE(m_editor->toPlainText() == QStringLiteral("1\n"), wantReturn);
            const ShownPopup main = OpenPopupAt(2);
            QVERIFY(main.actions.contains(ID_ALLOW_RETURN));
            QCOMPARE(main.checked, wantReturn ? QList<int>{ ID_ALLOW_RETURN } : QList<int>{});
        }
    }

    void menusShareTheWindowsActions()
    {
        for (int position : { 0, 1, 2 }) {
            const ShownPopup menu = OpenPopupAt(position);
            QVERIFY(menu.opened);
            for (auto it = menu.actions.cbegin(); it != menu.actions.cend(); ++it) {
                const int nID = it.key();
                const QAction* a = it.value();
                QCOMPARE(a, ActionOf(m_dlg, nID));
                // The item shows the keys that run it too.
                const Accelerator* keys = FindAccelerator(nID);
                QCOMPARE(a->shortcut(), keys ? QKeySequence::fromString(QString::fromLatin1(keys->keys)) : QKeySequence());
                QCOMPARE(a->isCheckable(), nID == ID_PIN || nID == ID_ALLOW_RETURN);
            }
        }
        // And the toolbar's buttons theirs.
        CMainToolBar* toolBar = ToolBarOf(m_dlg);
        QCOMPARE(toolBar->ActionOf(ID_QUIT), ActionOf(m_dlg, ID_QUIT));
        QCOMPARE(toolBar->ActionOf(ID_USE_VARIABLES), ActionOf(m_dlg, ID_USE_VARIABLES));
        ActionOf(m_dlg, ID_USE_VARIABLES)->trigger();
        QVERIFY(toolBar->IsButtonPressed(ID_USE_VARIABLES));
        m_editor->setPlainText(QStringLiteral("v := 6; v * 7"));
        m_dlg->OnCommand(ID_CALC_ALL);
        QCOMPARE(m_answer->text(), QStringLiteral("42"));
    }

    // The caption bar's pin button pins without the command: the marks
    // are the pin's all the same.
    void pinMarkFollowsTheCaptionButtonToo()
    {
        const QPoint pin(5, 5);
        QTest::mouseClick(m_dlg, Qt::LeftButton, Qt::NoModifier, pin);
        QCOMPARE(PinShown(m_dlg), 1);
        QVERIFY(OpenPopupAt(0).checked.contains(ID_PIN));
        OpenPopupAt(0, ID_PIN);   // the menu's item unpins
        QCOMPARE(PinShown(m_dlg), 0);
        QVERIFY(!ActionOf(m_dlg, ID_PIN)->isChecked());
        QTest::mouseClick(m_dlg, Qt::LeftButton, Qt::NoModifier, pin);
        QCOMPARE(PinShown(m_dlg), 1);
        m_dlg->OnCommand(ID_PIN);
        QCOMPARE(PinShown(m_dlg), 0);
        QVERIFY(!ActionOf(m_dlg, ID_PIN)->isChecked());
    }

    // Where the mark goes, an unchecked item shows what a plain item shows:
    // nothing. A checked one shows its mark.
    void uncheckedItemShowsNoMark_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("checkable");
        QTest::addColumn<int>("plain");   // an item of the same popup without a mark
        QTest::newRow("ピン(&P)") << 0 << int(ID_PIN) << int(ID_FONT);
        QTest::newRow("改行の許可(&R)") << 2 << int(ID_ALLOW_RETURN) << int(ID_FONT);
    }
    void uncheckedItemShowsNoMark()
    {
        QFETCH(int, position);
        QFETCH(int, checkable);
        QFETCH(int, plain);
        const auto markArea = [&] {
            const ShownPopup menu = OpenPopupAt(position);
            QList<QImage> areas;
            for (int nID : { checkable, plain }) {
                const QRect row = menu.rows.value(nID);
                // The mark's column: the row up to where its text begins.
                areas << menu.image.copy(QRect(row.left(), row.top(), row.height(), row.height()));
            }
            return areas;
        };
        const QList<QImage> unchecked = markArea();   // both options are off at first
        QCOMPARE(unchecked[0], unchecked[1]);
        m_dlg->OnCommand(checkable);
        const QList<QImage> checked = markArea();
        QVERIFY(checked[0] != checked[1]);
        QCOMPARE(checked[1], unchecked[1]);
    }

    void choosingAnItemRunsItsCommand()
    {
        QVERIFY(OpenPopupAt(2, ID_ALLOW_RETURN).opened);
        m_editor->setPlainText(QStringLiteral("1"));
        m_editor->moveCursor(QTextCursor::End);
        QTest::keyClick(m_editor, Qt::Key_Return);
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("1\n"));
        QVERIFY(OpenPopupAt(0, ID_PIN).opened);
        QCOMPARE(PinShown(m_dlg), 1);
        m_dlg->hide();
        QVERIFY(OpenPopupAt(0, ID_SHOW).opened);
        QVERIFY(m_dlg->isVisible());
    }

    void popupsShownByTheirTriggers_data()
    {
        QTest::addColumn<int>("trigger");   // 0 to 3: a right press on the window, where the row says
        QTest::addColumn<QString>("first");
        QTest::addColumn<int>("count");
        QTest::newRow("tray right press: SysTray") << 4 << QString::fromUtf8("32773 表示(&V)") << 5;
        QTest::newRow("menu button: Main") << int(ID_MENU) << QString::fromUtf8("32788 ヘルプ(&H)") << 6;
        QTest::newRow("window background: Popup") << 0 << QString::fromUtf8("32771 終了(&Q)") << 1;
        QTest::newRow("static label: Popup") << 1 << QString::fromUtf8("32771 終了(&Q)") << 1;
        QTest::newRow("caption bar: Popup") << 2 << QString::fromUtf8("32771 終了(&Q)") << 1;
        // The band is the sizing frame, outside the client area: no menu.
        QTest::newRow("sizing band: nothing") << 3 << QString() << 0;
    }
    void popupsShownByTheirTriggers()
    {
        QFETCH(int, trigger);
        QFETCH(QString, first);
        QFETCH(int, count);
        QPoint at;
        if (trigger == 0) {
            at = QPoint(m_dlg->width() / 2, m_dlg->height() - 6);   // below the answer field
            QVERIFY(!m_dlg->childAt(at));
        } else if (trigger == 1) {
            const QLabel* label = m_dlg->findChild<QLabel*>();
            QVERIFY(label);
            at = label->geometry().center();
            QCOMPARE(m_dlg->childAt(at), label);
        } else if (trigger == 2) {
            at = QPoint(m_dlg->width() - 20, 12);
        } else if (trigger == 3) {
            at = QPoint(1, m_dlg->height() / 2);
        }
        const QStringList shown = OpenPopup([&] {
            if (trigger <= 3)
                QTest::mouseClick(trigger == 1 ? m_dlg->childAt(at) : m_dlg, Qt::RightButton, Qt::NoModifier,
                                  trigger == 1 ? m_dlg->childAt(at)->mapFrom(m_dlg, at) : at);
            else if (trigger == ID_MENU)
                m_dlg->OnCommand(ID_MENU);
            else
                ClickTray(m_dlg, QSystemTrayIcon::Context);
        }).items;
        QCOMPARE(shown.size(), count);
        if (count)
            QCOMPARE(shown.first(), first);
    }

    // A right press on a control is the control's: the editors open their
    // own menus after it, the rest none; the window's menu never opens.
    void rightPressOnAControlIsNotTheWindows_data()
    {
        QTest::addColumn<int>("control");   // its id; 0: a toolbar button
        QTest::newRow("editor") << int(IDC_EXPR);
        QTest::newRow("answer field") << int(IDC_ANSWER);
        QTest::newRow("＝") << int(ID_CALC_ALL);
        QTest::newRow("ﾒﾆｭｰ") << int(ID_MENU);
        QTest::newRow("終了") << int(IDOK);
        QTest::newRow("toolbar button") << 0;
    }
    void rightPressOnAControlIsNotTheWindows()
    {
        QFETCH(int, control);
        QWidget* target = GetDlgItem(m_dlg, control);
        if (!control)
            target = ToolBarOf(m_dlg)->ButtonAt(ToolBarOf(m_dlg)->CommandToIndex(ID_QUIT));
        QVERIFY(target && target->isVisible());
        if (auto* area = qobject_cast<QAbstractScrollArea*>(target))
            target = area->viewport();
        QString shown;
        QObject scope;   // no prompt, no answer: the timer goes with the test
        QTimer::singleShot(0, &scope, [&shown] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown = Items(qobject_cast<QMenu*>(popup)).join(QLatin1Char('|'));
                popup->close();
            }
        });
        QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, target->rect().center());
        QCoreApplication::processEvents();
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }

    // Opened by its keys with the pointer elsewhere, the "ﾒﾆｭｰ" popup drops
    // from its button; with the pointer on the button, by a click or the
    // keys, it opens at the pointer.
    void mainPopupOpensAtItsButton_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::addColumn<bool>("pointerOnButton");
        QTest::newRow("keys, pointer far off: below the button") << false << false;
        QTest::newRow("keys, pointer on the button: at the pointer") << false << true;
        QTest::newRow("click: at the pointer") << true << true;
    }
    void mainPopupOpensAtItsButton()
    {
        QFETCH(bool, byClick);
        QFETCH(bool, pointerOnButton);
        m_dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dlg));
        QWidget* button = GetDlgItem(m_dlg, ID_MENU);
        const QPoint onButton = button->mapToGlobal(button->rect().center() + QPoint(3, 2));
        QCursor::setPos(pointerOnButton ? onButton : m_dlg->geometry().bottomRight() + QPoint(40, 40));
        const QPoint expected = pointerOnButton ? QCursor::pos() : button->mapToGlobal(QPoint(0, button->height()));
        QCOMPARE(button->rect().contains(button->mapFromGlobal(QCursor::pos())), pointerOnButton);
        QPoint at;
        QString first;
        QObject scope;   // no prompt, no answer: the timer goes with the test
        QTimer::singleShot(0, &scope, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            at = menu->pos();
            first = Items(menu).value(0);
            menu->close();
        });
        if (byClick)
            QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->mapFromGlobal(onButton));
        else
            QTest::keyClick(m_editor, Qt::Key_M, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        QCOMPARE(first, QString::fromUtf8("32788 ヘルプ(&H)"));
        QCOMPARE(at, expected);
    }

    // What the desktop reports becomes a click; anything else is none.
    void trayReasonsBecomeClicks_data()
    {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<bool>("isClick");
        QTest::addColumn<CTrayIcon::Click>("click");
        QTest::newRow("trigger: left press") << QSystemTrayIcon::Trigger << true << CTrayIcon::Click::LeftPress;
        QTest::newRow("double click") << QSystemTrayIcon::DoubleClick << true << CTrayIcon::Click::LeftDoubleClick;
        QTest::newRow("context: right press") << QSystemTrayIcon::Context << true << CTrayIcon::Click::RightPress;
        QTest::newRow("middle click") << QSystemTrayIcon::MiddleClick << true << CTrayIcon::Click::MiddlePress;
        QTest::newRow("unknown: none") << QSystemTrayIcon::Unknown << false << CTrayIcon::Click::LeftPress;
    }
    void trayReasonsBecomeClicks()
    {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(bool, isClick);
        QFETCH(CTrayIcon::Click, click);
        // Preset to another click, so that a result left untouched shows.
        CTrayIcon::Click got = click == CTrayIcon::Click::LeftPress ? CTrayIcon::Click::MiddlePress
                                                                    : CTrayIcon::Click::LeftPress;
        const CTrayIcon::Click untouched = got;
        QCOMPARE(CTrayIcon::ClickOf(reason, &got), isClick);
        QCOMPARE(got, isClick ? click : untouched);
    }

    // The icon waits for the window's first frame, or a while when that
    // never comes; the tip set meanwhile is the one it shows, and one
    // deleted before it was made is never made.
    void trayIconAfterFirstFrame_data()
    {
        QTest::addColumn<bool>("painted");
        QTest::addColumn<bool>("deletedBefore");
        QTest::newRow("made after the first paint") << true << false;
        QTest::newRow("made after the wait: never painted") << false << false;
        QTest::newRow("deleted before: never made") << false << true;
    }
    void trayIconAfterFirstFrame()
    {
        QFETCH(bool, painted);
        QFETCH(bool, deletedBefore);
        QWidget window;
        window.resize(80, 40);
        CTrayIcon icon;
        icon.AddAfterFirstFrame(&window, QIcon(), QStringLiteral("Calculator"), nullptr);
        QCOMPARE(icon.GetTip(), QStringLiteral("Calculator"));
        QVERIFY(!icon.IsAdded());
        icon.SetTip(QStringLiteral("7"));
        if (deletedBefore)
            icon.Delete();
        QElapsedTimer clock;
        clock.start();
        QCoreApplication::processEvents();
        QVERIFY(!icon.IsAdded());
        if (painted) {
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.repaint();
            QCoreApplication::processEvents();   // the paint's queued answer
            QVERIFY(icon.IsAdded());
        } else if (!deletedBefore) {
            QTRY_VERIFY_WITH_TIMEOUT(icon.IsAdded(), 10 * CTrayIcon::FIRST_FRAME_WAIT_MS);
            // A coarse timer may end up to 5 % early.
            QVERIFY(clock.elapsed() >= CTrayIcon::FIRST_FRAME_WAIT_MS * 9 / 10);
        } else {
            QTest::qWait(2 * CTrayIcon::FIRST_FRAME_WAIT_MS);
            QVERIFY(!icon.IsAdded());
            return;
        }
        QCOMPARE(icon.GetTip(), QStringLiteral("7"));
    }

    // As the desktop reports them; on X11 a double click comes after the
    // press of its first click, a press of its own.
    void trayActivations_data()
    {
        QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
        QTest::addColumn<bool>("evaluates");
        QTest::addColumn<bool>("shows");
        QTest::newRow("left press: clipboard input") << QSystemTrayIcon::Trigger << true << false;
        QTest::newRow("double click: show") << QSystemTrayIcon::DoubleClick << false << true;
        QTest::newRow("middle press") << QSystemTrayIcon::MiddleClick << false << false;
    }
    void trayActivations()
    {
        QFETCH(QSystemTrayIcon::ActivationReason, reason);
        QFETCH(bool, evaluates);
        QFETCH(bool, shows);
        QSystemTrayIcon* icon = TrayIconOf(m_dlg);
        QVERIFY(icon);
        m_dlg->hide();
        SetClipboard("2*3");
        emit icon->activated(reason);
        QVERIFY(!m_dlg->isVisible());   // showing is posted, never done at once
        QCoreApplication::processEvents();
        QCOMPARE(m_editor->toPlainText(), evaluates ? QStringLiteral("2*3") : QString());
        QCOMPARE(m_answer->text(), evaluates ? QStringLiteral("6") : QString());
        QCOMPARE(icon->toolTip(), evaluates ? QStringLiteral("6") : QStringLiteral("Calculator"));
        QCOMPARE(m_dlg->isVisible(), shows);
    }

    void instantDisplayTexts_data()
    {
        QTest::addColumn<QByteArray>("clipboard");
        QTest::addColumn<QByteArray>("display");
        const QByteArray ones24 = QByteArray("+1").repeated(24);
        const QByteArray fifty = "1" + ones24 + " ";          // 25
        const QByteArray fiftyOne = "1" + ones24 + "+1";      // 26
        QCOMPARE(fifty.size(), 50);
        QCOMPARE(fiftyOne.size(), 51);
        const QByteArray head48 = "2*3 #" + QByteArray(43, ' ');
        const QByteArray head47 = "2*3 #" + QByteArray(42, ' ');
        const QByteArray nichi = QString(QChar(0x65E5)).toUtf8();   // three bytes
        QTest::newRow("sum") << QByteArray("1+2") << QByteArray("1+2: 3");
        QTest::newRow("line break as blanks") << QByteArray("2*3\r\n") << QByteArray("2*3  : 6");
        QTest::newRow("tab as a blank") << QByteArray("1\t+2") << QByteArray("1 +2: 3");
        QTest::newRow("50 bytes whole") << fifty << fifty + ": 25";
        QTest::newRow("51 bytes cut") << fiftyOne << fiftyOne.left(50) + "... : 26";
        // Bytes 48 to 50 are one character: the cut backs off to byte 48.
        QTest::newRow("cut inside a character") << head48 + nichi << head48 + "... : 6";
        QTest::newRow("character ending at the cut") << head47 + nichi + " " << head47 + nichi + "... : 6";
        QTest::newRow("non-ASCII kept") << "1 # " + nichi << "1 # " + nichi + ": 1";
        QTest::newRow("division by zero") << QByteArray("1/0") << QByteArray("1/0: Division By Zero");
        QTest::newRow("code without text") << QByteArray("error(30)") << QByteArray("error(30): unknown");
        QTest::newRow("empty text") << QByteArray("") << QByteArray(": Beg Factor");
    }
    void instantDisplayTexts()
    {
        QFETCH(QByteArray, clipboard);
        QFETCH(QByteArray, display);
        m_editor->setPlainText(QStringLiteral("9"));
        m_dlg->OnCommand(ID_CALC_ALL);
        m_editor->setPlainText(QStringLiteral("4+4"));   // not evaluated: must stay as typed
        SetClipboard(clipboard);
        m_dlg->OnCommand(ID_INSTANT);
        QCOMPARE(ResultTip()->windowTitle(), QString::fromUtf8(display));
        QVERIFY(ResultTip()->isVisible());
        // Nothing of the main window is touched.
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("4+4"));
        QCOMPARE(m_answer->text(), QStringLiteral("9"));
        QCOMPARE(TrayTipOf(m_dlg), QStringLiteral("9"));
        QVERIFY(m_dlg->isVisible());
    }

    void textSentWithTheTriggerIsEvaluatedInsteadOfTheClipboard()
    {
        SetClipboard("1+1");
        QCOMPARE(SendFromChild("2*3"), 0);
        QTRY_COMPARE(ResultTip()->windowTitle(), QStringLiteral("2*3: 6"));
        m_dlg->OnCommand(ID_INSTANT);   // the key: the clipboard again
        QCOMPARE(ResultTip()->windowTitle(), QStringLiteral("1+1: 2"));
    }

    // Shown as it came, its line break as blanks; the main window is left
    // alone.
    void instantEvaluateShowsTheTextGiven()
    {
        QCOMPARE(SendFromChild("2*3\r\n"), 0);
        QTRY_COMPARE(ResultTip()->windowTitle(), QStringLiteral("2*3  : 6"));
        QVERIFY(ResultTip()->isVisible());
        QVERIFY(m_answer->text().isEmpty());
        QVERIFY(m_editor->toPlainText().isEmpty());
    }

    // `brisko --show` is the tray menu's show: the hidden window comes back
    // active, and the evaluation state is left alone.
    void showRequestShowsTheHiddenWindow()
    {
        m_editor->setPlainText(QStringLiteral("4+4"));
        m_dlg->hide();
        QCOMPARE(InChild([](std::string* error) { return VigilSendShow(error); }), 0);
        QTRY_VERIFY(m_dlg->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), m_dlg);
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("4+4"));
        QVERIFY(m_answer->text().isEmpty());
        QVERIFY(!ResultTip()->isVisible());
    }

    // A request that arrives while a define-time prompt is open is taken
    // and refused; the next one after the prompt is shown.
    void requestRefusedDuringAPromptDoesNotHoldBackTheNext()
    {
        m_dlg->OnCommand(ID_USE_VARIABLES);
        m_dlg->OnCommand(ID_AUTO_DEFINE);
        m_dlg->OnCommand(ID_ASK_ON_DEFINE);
        m_editor->setPlainText(QStringLiteral("y + 1"));
        int sentDuringPrompt = -1;
        QString shownDuringPrompt;
        QObject scope;   // no prompt, no answer: the timer goes with the test
        QTimer::singleShot(0, &scope, [this, &sentDuringPrompt, &shownDuringPrompt] {
            QWidget* prompt = QApplication::activeModalWidget();
            QVERIFY(prompt && CInputDlg::IsAsking());
            sentDuringPrompt = SendFromChild("7*7");
            QTest::qWait(100);   // the command comes and is refused
            shownDuringPrompt = ResultTip()->windowTitle();
            auto* edit = prompt->findChild<QLineEdit*>();
            QTest::keyClicks(edit, QStringLiteral("4"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        m_dlg->OnCommand(ID_CALC_ALL);
        QCOMPARE(sentDuringPrompt, 0);
        QVERIFY(shownDuringPrompt != QStringLiteral("7*7: 49"));
        QCOMPARE(SendFromChild("5+5"), 0);
        QTRY_COMPARE(ResultTip()->windowTitle(), QStringLiteral("5+5: 10"));
    }

    void instantPopupSitsAtThePointer()
    {
        QCursor::setPos(400, 300);
        SetClipboard("1+2");
        m_dlg->OnCommand(ID_INSTANT);
        const CResultTip& tip = *ResultTip();
        const QPoint pointer = QCursor::pos();
        QCOMPARE(tip.pos(), QPoint(qMax(0, pointer.x() - tip.width() + 4), qMax(0, pointer.y() - tip.height() + 4)));
        QVERIFY(QApplication::activeWindow() != &tip);
    }

    void clipboardInputOfTheTrayIsCommand32775()
    {
        SetClipboard("1+2");
        m_dlg->OnCommand(ID_CLIP_INPUT);
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("1+2"));
        QCOMPARE(m_answer->text(), QStringLiteral("3"));
        QCOMPARE(TrayTipOf(m_dlg), QStringLiteral("3"));
        // An empty text empties the editor.
        SetClipboard("");
        m_dlg->OnCommand(ID_CLIP_INPUT);
        QVERIFY(m_editor->toPlainText().isEmpty());
        QCOMPARE(m_answer->text(), QStringLiteral("Beg Factor"));
    }

    void unknownVariableIsNeverDefinedFromTheClipboard()
    {
        m_dlg->OnCommand(ID_USE_VARIABLES);
        m_dlg->OnCommand(ID_AUTO_DEFINE);
        SetClipboard("x");
        m_dlg->OnCommand(ID_CLIP_INPUT);
        QCOMPARE(m_answer->text(), QStringLiteral("Illegal Variable"));
        m_dlg->OnCommand(ID_INSTANT);
        QCOMPARE(ResultTip()->windowTitle(), QStringLiteral("x: Illegal Variable"));
        QCOMPARE(g_varTable.GetCount(), 0);
        QCOMPARE(VarListOf(m_dlg)->GetList()->GetItemCount(), 0);
        // An assignment still defines, as in any evaluation.
        SetClipboard("x := 4; x * 2");
        m_dlg->OnCommand(ID_INSTANT);
        QCOMPARE(ResultTip()->windowTitle(), QStringLiteral("x := 4; x * 2: 8"));
        QCOMPARE(g_varTable.GetCount(), 1);
        // The option itself is kept: typed, an unknown variable is defined.
        QVERIFY(ActionOf(m_dlg, ID_AUTO_DEFINE)->isChecked());
        m_editor->setPlainText(QStringLiteral("w"));
        m_dlg->OnCommand(ID_CALC_ALL);
        QCOMPARE(m_answer->text(), QStringLiteral("0"));
        QCOMPARE(VarListOf(m_dlg)->GetList()->GetItemCount(), 2);
    }

    void clipboardOutput_data()
    {
        QTest::addColumn<QString>("typed");   // a null string: use the answer as it is
        QTest::addColumn<bool>("information");
        QTest::addColumn<QString>("expected");
        QTest::newRow("the answer") << QString() << false << "6";
        QTest::newRow("after information") << QString() << true << QString::fromUtf8(LoadResString(IDS_ABOUT));
        QTest::newRow("typed into the answer field") << "by hand 42" << false << "by hand 42";
        QTest::newRow("typed, non-ASCII") << QString::fromUtf8("手で 42") << false << QString::fromUtf8("手で 42");
        QTest::newRow("emptied answer field") << "" << false << "";
    }
    void clipboardOutput()
    {
        QFETCH(QString, typed);
        QFETCH(bool, information);
        QFETCH(QString, expected);
        m_editor->setPlainText(QStringLiteral("2*3"));
        m_dlg->OnCommand(ID_CALC_ALL);
        if (information)
            m_dlg->OnCommand(ID_APP_ABOUT);
        if (!typed.isNull()) {
            m_answer->clear();
            // Key clicks know only ASCII; the rest goes in as an edit would.
            bool ascii = true;
            for (QChar c : typed)
                ascii = ascii && c.unicode() < 0x80;
            if (ascii)
                QTest::keyClicks(m_answer, typed);
            else
                m_answer->insert(typed);
        }
        SetClipboard("before");
        m_dlg->OnCommand(ID_CLIP_OUTPUT);
        QCOMPARE(ClipboardText(), expected);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasText());
    }

    void clipboardWithoutTextChangesNothing_data()
    {
        QTest::addColumn<bool>("image");
        QTest::newRow("no formats") << false;
        QTest::newRow("an image only") << true;
    }
    void clipboardWithoutTextChangesNothing()
    {
        QFETCH(bool, image);
        m_editor->setPlainText(QStringLiteral("5-1"));
        m_dlg->OnCommand(ID_CALC_ALL);
        SetClipboard("1+2");
        m_dlg->OnCommand(ID_INSTANT);
        auto* data = new QMimeData;
        if (image) {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::red);
            data->setImageData(picture);
        }
        QGuiApplication::clipboard()->setMimeData(data);
        HideTip();
        m_dlg->OnCommand(ID_CLIP_INPUT);
        m_dlg->OnCommand(ID_INSTANT);
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("5-1"));
        QCOMPARE(m_answer->text(), QStringLiteral("4"));
        QCOMPARE(TrayTipOf(m_dlg), QStringLiteral("4"));
        QVERIFY(!ResultTip()->isVisible());
        QCOMPARE(ResultTip()->windowTitle(), QStringLiteral("1+2: 3"));
    }

    void clipboardIgnoredWhileThePromptIsOpen()
    {
        QSystemTrayIcon* icon = TrayIconOf(m_dlg);
        QVERIFY(icon);
        m_dlg->OnCommand(ID_USE_VARIABLES);
        m_dlg->OnCommand(ID_AUTO_DEFINE);
        m_dlg->OnCommand(ID_ASK_ON_DEFINE);
        m_editor->setPlainText(QStringLiteral("y + 1"));
        QString editorDuringPrompt, answerDuringPrompt;
        bool tipShownDuringPrompt = true;
        QObject scope;   // no prompt, no answer: the timer goes with the test
        QTimer::singleShot(0, &scope, [&] {
            QWidget* prompt = QApplication::activeModalWidget();
            QVERIFY(prompt);
            QVERIFY(CInputDlg::IsAsking());
            SetClipboard("2*3");
            emit icon->activated(QSystemTrayIcon::Trigger);
            m_dlg->OnCommand(ID_CLIP_INPUT);
            m_dlg->OnCommand(ID_INSTANT);
            editorDuringPrompt = m_editor->toPlainText();
            answerDuringPrompt = m_answer->text();
            tipShownDuringPrompt = ResultTip()->isVisible();
            auto* edit = prompt->findChild<QLineEdit*>();
            QTest::keyClicks(edit, QStringLiteral("4"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        m_dlg->OnCommand(ID_CALC_ALL);
        QCOMPARE(editorDuringPrompt, QStringLiteral("y + 1"));
        QVERIFY(answerDuringPrompt.isEmpty());
        QVERIFY(!tipShownDuringPrompt);
        QVERIFY(ResultTip()->windowTitle().isEmpty());
        QCOMPARE(m_answer->text(), QStringLiteral("5"));
    }

private:
    // Each popup of menu 131 as its user opens it: 0 by a right press on
    // the tray icon, 1 by one on the window's background, 2 by the "ﾒﾆｭｰ"
    // button.
    ShownPopup OpenPopupAt(int position, int nChoose = 0)
    {
        return OpenPopup([this, position] {
            if (position == 0)
                ClickTray(m_dlg, QSystemTrayIcon::Context);
            else if (position == 1)
                QTest::mouseClick(m_dlg, Qt::RightButton, Qt::NoModifier,
                                  QPoint(m_dlg->width() / 2, m_dlg->height() - 6));   // below the answer field
            else
                m_dlg->OnCommand(ID_MENU);
        }, nChoose);
    }

    void HideTip()
    {
        CResultTip& tip = *ResultTip();
        for (int n = 0; n < 2 && tip.isVisible(); ++n) {
            QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), QPointF(tip.mapToGlobal(QPoint(1, 1))), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(&tip, &move);
        }
        QVERIFY(!tip.isVisible());
    }

    CTallyDlg* m_dlg = nullptr;
    QPlainTextEdit* m_editor = nullptr;
    QLineEdit* m_answer = nullptr;
};

BRISKO_WINDOW_TEST_MAIN(MenuTrayTest)

#include "MenuTrayTest.moc"
