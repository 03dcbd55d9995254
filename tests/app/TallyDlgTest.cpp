// The main window's logic under the offscreen platform: commands, options,
// evaluation of lines and of the whole text, data exchange and layout.

#include "Chrome.h"
#include "DialogBuilder.h"
#include "HelpViewer.h"
#include "InputDlg.h"
#include "MainToolBar.h"
#include "QtTranslations.h"
#include "ResStrings.h"
#include "TallyDlg.h"
#include "accelerators.h"
#include "toolbar128.h"
#include "TrayIcon.h"
#include "VarTable.h"
#include "resource.h"

#include "WindowTestMain.h"
#include "WindowUser.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFile>
#include <QFontDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

namespace {

// The ways to paste into the editor.
enum class Paste { CtrlV, ShiftInsert, Menu };

// A key as Qt Test sends it, from the text the key table holds.
void SendKeys(QWidget* widget, const QString& portable)
{
    // Only the first chord of the sequence is sent, so a key text must name a single chord.
    // PortableText reads the names in their fixed English form, such as "Ctrl+Shift+Delete",
    // whatever the locale.
    const QKeyCombination key = QKeySequence::fromString(portable, QKeySequence::PortableText)[0];
    QTest::keyClick(widget, key.key(), key.keyboardModifiers());
}

// Whatever a command opens (a dialog, a menu, a message box) is closed as
// soon as it shows, so that a key test goes on.
void CloseWhatOpens(QObject* context)
{
    // Owned by the context: keysRunTheirCommands passes its window, so the timer ends when cleanup
    // deletes that window and closes nothing in a later test.
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, [] {
        // A menu is a popup and a dialog is modal, and Qt keeps track of the two apart, so both
        // are asked for on each tick.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    // It repeats rather than firing once, since a command may open its window late or open a
    // second one after the first. It fires inside the nested event loop of a modal dialog too,
    // which is what lets the key press return.
    timer->start(20);
}

} // namespace

// Drives a real CTallyDlg by sending it commands and key, mouse and drop events, then reads the
// result back from the editor, the answer field, the toolbar, the tray tip and the accessibility
// interfaces. Qt Test runs the private slots in the order they are declared, calls init and
// cleanup around each test and each data row, and takes the rows of a test from the slot with the
// same name plus _data. Tests share the global variable table, which the fixture empties, and the
// translator that the last test installs, so that test must stay last.
class TallyDlgTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test skips the test itself when a check in here fails, so the tests can use the window
    // and its two fields without looking for null.
    void init()
    {
        // The table is global and outlives the windows: a variable left by one test would turn an
        // expected "Illegal Variable" of the next into a number.
        g_varTable.RemoveAll();
        m_dlg = new CTallyDlg;
        QVERIFY(m_dlg->Create());
        // Both widgets belong to the window and die with it. A test that replaces m_dlg must fetch
        // them again before it uses them.
        m_editor = m_dlg->Editor();
        m_answer = m_dlg->AnswerField();
    }
    // Runs after a failed test as well. A test that deletes the window itself sets m_dlg to null,
    // and deleting null does nothing.
    void cleanup()
    {
        delete m_dlg;
        g_varTable.RemoveAll();
    }

    // That the options also act as off at first, optionsTogglePressedButtons
    // sees.
    void startsEmptyWithEveryOptionOff()
    {
        for (int nID : { ID_AUTO_DEFINE, ID_ASK_ON_DEFINE, ID_USE_VARIABLES, ID_PIN }) {
            QVERIFY(!ActionOf(m_dlg, nID)->isChecked());
            // The pin is left out here because its state on the toolbar is read through PinShown,
            // where 0 stands for unpinned and 1 for pinned.
            if (nID != ID_PIN)
                QVERIFY(!ToolBarOf(m_dlg)->IsButtonPressed(nID));
        }
        QCOMPARE(PinShown(m_dlg), 0);
        QVERIFY(m_editor->toPlainText().isEmpty());
        QVERIFY(m_answer->text().isEmpty());
        QCOMPARE(m_dlg->windowTitle(), QString("Calculator"));
        QVERIFY(m_dlg->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(m_dlg->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(m_dlg->m_dwCaptionStyle, 0x80CC0040u);
    }

    // The expected size is worked out from the dialog template, not written down in pixels, so the
    // test holds for whatever font the platform supplies.
    void windowIsFiveWiderThanItsLayout()
    {
        const DialogTemplate& t = *FindDialogTemplate(IDD_TALLY);
        // Template sizes are in dialog units, which depend on the font; the font must be the
        // template's own for the conversion to match the window's.
        const DialogUnits units = DialogUnits::Of(DialogFont(t));
        const int f = GetChromeMetrics().F.width();
        // The frame counts on both sides and the width gets 5 pixels more. With a frame of 4 the
        // window is 13 wider and 8 higher than the converted template.
        QCOMPARE(m_dlg->size(), units.Size(t.cx, t.cy) + QSize(2 * f + 5, 2 * f));
        // Controls lie in the client area, inset by the frame.
        QCOMPARE(m_editor->pos(), QPoint(f + units.X(3), f + units.Y(50)));
    }

    // Each option where it shows: its pressed button, its checked action
    // and the answer of a text it changes, from its first state on. A
    // define-time prompt is answered 4.
    void optionsTogglePressedButtons_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QList<int>>("needs");   // the options it needs on to count
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("off");
        QTest::addColumn<QString>("on");
        // With variables in use but no automatic definition, the unknown z is an error. Once it is
        // defined automatically it starts at 0, which is the answer.
        QTest::newRow("define automatically")
            << ID_AUTO_DEFINE << QList<int>{ ID_USE_VARIABLES } << "z" << "Illegal Variable" << "0";
        // No other option is needed: with variables off even the assignment is refused, with them
        // on 6 * 7 gives 42.
        QTest::newRow("use variables") << ID_USE_VARIABLES << QList<int>{} << "v := 6; v * 7" << "Illegal Variable"
                                       << "42";
        // A prompt needs a definition to happen, so both other options must be on. Without the
        // prompt y starts at 0 and y + 1 is 1; with 4 typed into the prompt it is 5.
        QTest::newRow("input at definition")
            << ID_ASK_ON_DEFINE << QList<int>{ ID_USE_VARIABLES, ID_AUTO_DEFINE } << "y + 1" << "1" << "5";
    }
    // Goes off, on and off again, and compares the answer each time: a button that looks pressed
    // without the option taking effect fails, and so does an option that cannot be taken back.
    void optionsTogglePressedButtons()
    {
        QFETCH(int, command);
        QFETCH(QList<int>, needs);
        QFETCH(QString, text);
        QFETCH(QString, off);
        QFETCH(QString, on);
        // These commands toggle. They switch the needed options on because a fresh window has them
        // all off.
        for (int nID : needs)
            m_dlg->OnCommand(nID);
        QCOMPARE(AnswerAfresh(text), off);
        m_dlg->OnCommand(command);
        QVERIFY(ToolBarOf(m_dlg)->IsButtonPressed(command));
        QVERIFY(ActionOf(m_dlg, command)->isChecked());
        QCOMPARE(AnswerAfresh(text), on);
        m_dlg->OnCommand(command);
        QVERIFY(!ToolBarOf(m_dlg)->IsButtonPressed(command));
        QVERIFY(!ActionOf(m_dlg, command)->isChecked());
        // This depends on AnswerAfresh clearing the variables: the z defined in the pass before
        // would otherwise still answer 0, though the option is off again.
        QCOMPARE(AnswerAfresh(text), off);
    }

    void answersOfTheWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("answer");
        // Two whole numbers divide as whole numbers, and the rest is dropped: 7/2 is 3. One real
        // operand, as in the next row, makes it 3.5.
        QTest::newRow("integer division") << "7/2" << "3";
        QTest::newRow("real division") << "7/2.0" << "3.5";
        QTest::newRow("comparison") << "1<2" << "true";
        // An error's text goes where a result would go, into the answer field and the tray tip, so
        // one column serves both kinds of row.
        QTest::newRow("division by zero") << "1/0" << "Division By Zero";
        QTest::newRow("code without text") << "error(25)" << "unknown error";
        QTest::newRow("code zero") << "error(0)" << "No Error";
        // The semicolon ends a statement, a line break does not: "2 *" goes on in the next line,
        // and the last statement's value, 6, is the answer.
        QTest::newRow("statements on lines") << "1;\n2 *\n3" << "6";
    }
    void answersOfTheWholeText()
    {
        QFETCH(QString, text);
        QFETCH(QString, answer);
        m_editor->setPlainText(text);
        m_dlg->OnCommand(ID_CALC_ALL);
        QCOMPARE(m_answer->text(), answer);
        // One evaluation feeds both places. The answers here are short enough for the tip not to
        // be cut; trayTipIsCutAt63Bytes covers the cutting.
        QCOMPARE(TrayTipOf(m_dlg), answer);
    }

    // Start and end count UTF-16 units of the editor's text from 0, a line break being one. In
    // "1;\n1/0+5" the second line begins at 3, so its "5" lies from 7 to 8.
    void wholeTextSelection_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        // Success selects everything, so typing replaces it.
        QTest::newRow("success") << "1+2" << 0 << 3;
        // The division fails with "+" as the current token and "5" read
        // ahead: the character before the error position is the "5".
        QTest::newRow("error on the second line") << "1;\n1/0+5" << 7 << 8;
        // The text ends where an operand should follow. There is no character left to select, so
        // the selection is empty, with the caret at 3, behind the "+".
        QTest::newRow("error at the end") << "1 +" << 3 << 3;
        // Japanese counts three bytes a character: the selection still falls
        // on the right character.
        QTest::newRow("after non-ASCII") << QString::fromUtf8("# 日本語\n1/0+5") << 10 << 11;
        // The character takes three bytes but one unit, so the selection is 4 to 5 and not 4 to 7.
        QTest::newRow("on a non-ASCII character") << QString::fromUtf8("1/0+日") << 4 << 5;
        // Four bytes, and two units of the editor's UTF-16 text.
        QTest::newRow("after a character beyond U+FFFF") << QString::fromUtf8("# 😀\n1/0+5") << 9 << 10;
    }
    // An offset in bytes has to be turned into one in characters. In "# 日本語\n1/0+5" the "5" is at
    // byte 16 (2 + 9 + 1 + 4) but at character 10; using the byte offset as it is would point past
    // the end of the text.
    void wholeTextSelection()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        m_editor->setPlainText(text);
        m_dlg->OnCommand(ID_CALC_ALL);
        // selectionStart and selectionEnd come in ascending order whichever end holds the caret,
        // so the direction of the selection is not tested.
        const QTextCursor c = m_editor->textCursor();
        QCOMPARE(c.selectionStart(), start);
        QCOMPARE(c.selectionEnd(), end);
    }

    // The lines begin at 0, 4, 8 and 9. The caret visits three of them: one with a result, the
    // empty one and one with an error.
    void currentLineIsTheCaretsLine()
    {
        m_editor->setPlainText(QStringLiteral("1+2\n3*4\n\n5-"));
        QTextCursor c(m_editor->document());
        c.setPosition(5);   // inside "3*4"
        m_editor->setTextCursor(c);
        m_dlg->OnCommand(ID_CALC_LINE);
        QCOMPARE(m_answer->text(), QString("12"));
        QCOMPARE(m_editor->textCursor().position(), 5);   // the caret stays
        // An empty line changes nothing, not even an earlier answer.
        c.setPosition(8);
        // Position 8 is the empty third line. The 12 from the step before must still be there,
        // which tells "ignored" apart from "evaluated to nothing".
        m_editor->setTextCursor(c);
        m_dlg->OnCommand(ID_CALC_LINE);
        QCOMPARE(m_answer->text(), QString("12"));
        // Position 9 starts "5-", which lacks its second operand. Unlike an empty line, a faulty
        // one does replace the earlier answer.
        c.setPosition(9);
        m_editor->setTextCursor(c);
        m_dlg->OnCommand(ID_CALC_LINE);
        QCOMPARE(m_answer->text(), QString("Beg Factor"));
    }

    // The anchor is at 6 in "3*4" and the caret at 1 in "1+2". The selection runs from 1 to 6, so
    // the first line is evaluated and gives 3, not 12.
    void currentLineOfASelectionIsWhereItStarts()
    {
        m_editor->setPlainText(QStringLiteral("1+2\n3*4"));
        QTextCursor c(m_editor->document());
        c.setPosition(6);
        c.setPosition(1, QTextCursor::KeepAnchor);   // selected backwards
        m_editor->setTextCursor(c);
        m_dlg->OnCommand(ID_CALC_LINE);
        QCOMPARE(m_answer->text(), QString("3"));
    }

    void lineLengthCountsBytes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("answer");   // empty: ignored
        // 509 zeros and "+1" make 511 bytes, the longest line taken. Leading zeros add length
        // without adding value, so the answer is 1.
        QTest::newRow("511 bytes") << QString(509, QLatin1Char('0')) + QStringLiteral("+1") << "1";
        // One zero more makes 512 bytes, and the line is ignored. The answer field of a fresh
        // window is empty and stays so.
        QTest::newRow("512 bytes") << QString(510, QLatin1Char('0')) + QStringLiteral("+1") << "";
        // A comment of 170 Japanese characters is 1 + 510 bytes: it fits.
        QTest::newRow("Japanese, 511 bytes") << QStringLiteral("#") + QString(170, QChar(0x65E5)) << "Beg Factor";
        // 1 + 171 * 3 = 514 bytes in just 172 characters: a limit that counted characters would
        // let this line through. The row above fits and is evaluated; a comment alone holds no
        // expression, hence its error text.
        QTest::newRow("Japanese, 514 bytes") << QStringLiteral("#") + QString(171, QChar(0x65E5)) << "";
    }
    // Uses the command for the current line, since the limit belongs to that one. The caret is on
    // the first line after setPlainText, and each text has no other.
    void lineLengthCountsBytes()
    {
        QFETCH(QString, line);
        QFETCH(QString, answer);
        m_editor->setPlainText(line);
        m_dlg->OnCommand(ID_CALC_LINE);
        QCOMPARE(m_answer->text(), answer);
    }

    // The information command reads the controls and writes them back, the
    // editor's text unchanged.
    void unchangedTextKeepsCaretAndSelection()
    {
        m_editor->setPlainText(QStringLiteral("1+2"));
        QTextCursor c(m_editor->document());
        c.setPosition(1);
        c.setPosition(2, QTextCursor::KeepAnchor);
        m_editor->setTextCursor(c);
        // The command matters here for its side effect, the exchange of data between the controls
        // and the window. It does not evaluate, so no result moves the selection.
        m_dlg->OnCommand(ID_APP_ABOUT);
        QCOMPARE(m_editor->textCursor().selectionStart(), 1);
        QCOMPARE(m_editor->textCursor().selectionEnd(), 2);
        // From 256 characters on the text is written again, caret and all.
        m_editor->setPlainText(QString(300, QLatin1Char('1')));
        // The cursor is taken anew from the document, so that no selection from the first half is
        // carried along.
        c = QTextCursor(m_editor->document());
        c.setPosition(10);
        m_editor->setTextCursor(c);
        m_dlg->OnCommand(ID_APP_ABOUT);
        // Setting the text again puts the caret at the start, so 10 becomes 0 although the text is
        // the same. Below 256 characters the unchanged text is left alone, as the first half
        // shows.
        QCOMPARE(m_editor->textCursor().position(), 0);
        QCOMPARE(m_editor->toPlainText(), QString(300, QLatin1Char('1')));
    }

    void eraseEmptiesOnlyTheEditor()
    {
        m_editor->setPlainText(QStringLiteral("1+2"));
        m_dlg->OnCommand(ID_CALC_ALL);
        m_dlg->OnCommand(ID_ERASE);
        QVERIFY(m_editor->toPlainText().isEmpty());
        // The answer of the erased expression stays readable until something else replaces it.
        QCOMPARE(m_answer->text(), QString("3"));
    }

    // The answer field is shared by results and information, the tray tip is not: the tip still
    // says "3" while the field shows the program's text, and the next evaluation brings the field
    // back.
    void informationReplacesTheAnswer()
    {
        m_editor->setPlainText(QStringLiteral("1+2"));
        m_dlg->OnCommand(ID_CALC_ALL);
        m_dlg->OnCommand(ID_APP_ABOUT);
        QVERIFY(m_answer->text().startsWith(QStringLiteral("Brisko v1.0")));
        QCOMPARE(TrayTipOf(m_dlg), QString("3"));   // the tooltip keeps the answer
        m_dlg->OnCommand(ID_CALC_ALL);
        QCOMPARE(m_answer->text(), QString("3"));
    }

    void enterPressesTheDefaultButtonUnlessLineBreaksAreAllowed()
    {
        m_editor->setPlainText(QStringLiteral("6*7"));
        m_editor->moveCursor(QTextCursor::End);
        // The key goes to the editor, yet presses the default button: the text is evaluated and no
        // line break is typed.
        QTest::keyClick(m_editor, Qt::Key_Return);
        QCOMPARE(m_answer->text(), QString("42"));
        QCOMPARE(m_editor->toPlainText(), QString("6*7"));
        // The caret must leave the selection first. The line break would otherwise replace the
        // selected "6*7" instead of following it.
        m_editor->moveCursor(QTextCursor::End);   // success selected the whole text
        QTest::keyClick(m_editor, Qt::Key_Return, Qt::ControlModifier);   // a line break all the same
        QCOMPARE(m_editor->toPlainText(), QString("6*7\n"));
        QCOMPARE(m_answer->text(), QString("42"));
        // Takes the line break away again, so that the one found below can only come from the
        // plain Enter.
        m_editor->setPlainText(QStringLiteral("6*7"));
        // The command toggles: sent once it lets Enter type a line break, sent again it gives
        // Enter back to the default button.
        m_dlg->OnCommand(ID_ALLOW_RETURN);
        m_editor->moveCursor(QTextCursor::End);
        QTest::keyClick(m_editor, Qt::Key_Return);
        QCOMPARE(m_editor->toPlainText(), QString("6*7\n"));
        m_dlg->OnCommand(ID_ALLOW_RETURN);   // and back
        m_editor->moveCursor(QTextCursor::End);
        QTest::keyClick(m_editor, Qt::Key_Return);
        QCOMPARE(m_editor->toPlainText(), QString("6*7\n"));
        QCOMPARE(m_answer->text(), QString("42"));
        // The answer was 42 before this key, so it proves nothing. moveCursor had removed any
        // selection, so one found here must come from a new evaluation.
        QVERIFY(m_editor->textCursor().hasSelection());   // the "＝" button's success
    }

    void enterInTheAnswerFieldPressesTheDefaultButton()
    {
        m_editor->setPlainText(QStringLiteral("2+2"));
        // The whole text of the editor is evaluated, not what the answer field holds; the 4 then
        // appears in the field that had the key.
        QTest::keyClick(m_answer, Qt::Key_Return);
        QCOMPARE(m_answer->text(), QString("4"));
    }

    void tabLeavesTheEditorAndCtrlTabTypesATab()
    {
        m_dlg->activateWindow();
        m_editor->setFocus();
        // A plain Tab moves the focus, so typing a tab character needs the modifier.
        QTest::keyClick(m_editor, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(m_editor->toPlainText(), QString("\t"));
        QTest::keyClick(m_editor, Qt::Key_Tab);
        // This asks the window for its own focus widget and not the application, so the check does
        // not depend on the window being active.
        QCOMPARE(m_dlg->focusWidget(), static_cast<QWidget*>(m_answer));   // the next in layout order
        QCOMPARE(m_editor->toPlainText(), QString("\t"));
    }

    // Sizes are reckoned from the first layout, not from the previous size, so a series of resizes
    // adds up no error.
    void editorFollowsTheWindowsEdges()
    {
        const QSize first = m_dlg->size();
        const QSize editor = m_editor->size();
        // Both edges move, so the whole gain of 40 by 20 goes to the editor.
        m_dlg->resize(first + QSize(40, 20));
        QCOMPARE(m_editor->size(), editor + QSize(40, 20));
        const QPoint answerAt = m_answer->pos();
        QCOMPARE(m_answer->pos(), answerAt);
        // The window is 30 narrower than at first, and the editor's width stays at the last one
        // set, 40 over its first. The height remains 20 over its first size.
        m_dlg->resize(first - QSize(30, 0) + QSize(0, 20));
        QCOMPARE(m_editor->width(), editor.width() + 40);   // narrower than at first: kept
        // Back above the first width, the editor follows again: 10 wider than at first, although
        // it was 40 wider a moment ago.
        m_dlg->resize(first + QSize(10, 20));
        QCOMPARE(m_editor->size(), editor + QSize(10, 20));
    }

    // A line wider than the editor stays one line and scrolls with the
    // caret; no horizontal bar takes a line of the three.
    void longLineScrollsWithTheCaret()
    {
        m_dlg->activateWindow();
        m_editor->setFocus();
        const QRect viewport = m_editor->viewport()->geometry();
        // 120 characters, wider than the editor; typed rather than set, so that the caret is at
        // the end and the view has followed it.
        const QString line = QString(60, QLatin1Char('1')) + QString(60, QLatin1Char('8'));
        QTest::keyClicks(m_editor, line);
        QCOMPARE(m_editor->toPlainText(), line);
        // The layout counts the visual lines of a block. More than one would mean that the text
        // was wrapped.
        QCOMPARE(m_editor->document()->firstBlock().layout()->lineCount(), 1);
        QCoreApplication::processEvents();   // the bars are laid out later
        QVERIFY(!m_editor->horizontalScrollBar()->isVisible());
        // A horizontal bar would take its height from the viewport, so an unchanged geometry shows
        // that it got no room, not just that it is hidden.
        QCOMPARE(m_editor->viewport()->geometry(), viewport);
        // The caret's end shows, the start is scrolled away; Home brings it back.
        QVERIFY(m_editor->viewport()->rect().contains(m_editor->cursorRect()));
        QVERIFY(m_editor->horizontalScrollBar()->value() > 0);
        QTest::keyClick(m_editor, Qt::Key_Home);
        QVERIFY(m_editor->viewport()->rect().contains(m_editor->cursorRect()));
        // Zero is the far left: the view went all the way back, not just far enough to show the
        // caret.
        QCOMPARE(m_editor->horizontalScrollBar()->value(), 0);
    }

    // The expected tips tie together the button's text, the keys the window handles itself, such
    // as Esc and Enter, and those of the key table. A changed key or text needs its row changed
    // too.
    void toolTipsByPosition_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("tip");
        // The button's text, then its keys, those the window handles itself first.
        QTest::newRow("quit") << ID_QUIT << QString::fromUtf8("終了 (Esc, Ctrl+Q)");
        QTest::newRow("calculate all") << ID_CALC_ALL << QString::fromUtf8("全部計算 (Enter, F9)");
        QTest::newRow("erase") << ID_ERASE << QString::fromUtf8("消去 (Ctrl+Shift+Delete)");
        QTest::newRow("input at definition") << ID_ASK_ON_DEFINE << QString::fromUtf8("変数の定義時に入力 (F8)");
        QTest::newRow("information") << ID_APP_ABOUT << QString::fromUtf8("インフォメーション (F12)");
        // An empty tip marks a command without a button; the test then expects no index for it.
        QTest::newRow("not on the toolbar") << ID_FONT << QString();
    }
    void toolTipsByPosition()
    {
        QFETCH(int, command);
        QFETCH(QString, tip);
        const CMainToolBar* toolBar = ToolBarOf(m_dlg);
        const int index = toolBar->CommandToIndex(command);
        if (tip.isEmpty()) {
            // -1 is the index of a command the toolbar does not have, so there is no button to
            // send the event to.
            QCOMPARE(index, -1);   // no button to show one
            return;
        }
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
        QToolButton* button = toolBar->ButtonAt(index);
        const QPoint pos = button->rect().center();
        // Stands for a pointer resting on the button. The event carries the place twice, in the
        // button's coordinates and in the screen's, because the tip is shown at the latter.
        QHelpEvent event(QEvent::ToolTip, pos, button->mapToGlobal(pos));
        QApplication::sendEvent(button, &event);
        QVERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), tip);
        // Qt has a single tip for the whole application; left open it could still be showing when
        // the next row looks.
        QToolTip::hideText();
    }

    void setAnswerShowsFromItsFirstCharacter_data()
    {
        QTest::addColumn<bool>("typedFirst");   // the caret was at the end of a long text of the user's
        QTest::newRow("information") << false;
        QTest::newRow("information after typing") << true;
    }
    void setAnswerShowsFromItsFirstCharacter()
    {
        QFETCH(bool, typedFirst);
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg));
        // 80 digits leave the field scrolled to its end. The new text must not inherit that scroll
        // position, nor the caret at 80.
        if (typedFirst) {
            m_answer->setFocus();
            QTest::keyClicks(m_answer, QString(80, QLatin1Char('7')));
            QCOMPARE(m_answer->cursorPosition(), 80);
        }
        m_dlg->OnCommand(ID_APP_ABOUT);
        const QString about = QString::fromUtf8(LoadResString(IDS_ABOUT));
        QCOMPARE(m_answer->text(), about);
        // A precondition of the checks below: a text that fits would start at the left edge in any
        // case and show nothing about scrolling.
        QVERIFY(m_answer->fontMetrics().horizontalAdvance(about) > m_answer->width());   // too long to show whole
        // QLineEdit puts the caret at the end when its text is set, so the window has to move it
        // to the start for the beginning to show.
        QCOMPARE(m_answer->cursorPosition(), 0);
        // Scrolled to its start: the caret sits at the field's left edge.
        const QRect caret = m_answer->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(caret.left() < 8, qPrintable(QString::number(caret.left())));
    }

    // Every key of the key table reaches its command, with the focus in the
    // editor or in the answer field: neither takes it for editing.
    void keysRunTheirCommands_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("inAnswerField");
        // The rows come from the key table itself, two for each entry, so a key added to the table
        // is tested without a change here.
        for (int n = 0; n < g_acceleratorCount; ++n) {
            const Accelerator& a = g_accelerators[n];
            for (bool answer : { false, true })
                QTest::addRow("%s %s", a.keys, answer ? "in the answer field" : "in the editor")
                    << a.nID << QString::fromLatin1(a.keys) << answer;
        }
    }
    void keysRunTheirCommands()
    {
        QFETCH(int, command);
        QFETCH(QString, keys);
        QFETCH(bool, inAnswerField);
        // Collects the command number each triggered action carries. Comparing the whole list
        // catches a key that triggers nothing, the wrong action, or more than one.
        QList<int> triggered;
        for (QAction* action : m_dlg->actions())
            connect(action, &QAction::triggered, this, [&triggered, action] { triggered << action->data().toInt(); });
        m_dlg->activateWindow();
        // Qt matches shortcuts in the active window; a key sent before the activation has arrived
        // would go to the field as plain typing.
        QVERIFY(QTest::qWaitForWindowActive(m_dlg));
        QWidget* focus = inAnswerField ? static_cast<QWidget*>(m_answer) : m_editor;
        focus->setFocus();
        // Must be started before the key: a command that opens a modal dialog does not return
        // until that is closed, and the test could no longer do it.
        CloseWhatOpens(m_dlg);
        SendKeys(focus, keys);
        QCOMPARE(triggered, QList<int>{ command });
    }

    // Runs one longer session by keys alone, with each step building on the state the step before
    // left.
    void keysDoWhatTheirButtonsDo()
    {
        m_dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dlg));
        m_editor->setFocus();
        m_editor->setPlainText(QStringLiteral("1+2\n3*4"));
        // The last line gets the caret, so F5 answers 12 from "3*4" and not 3 from the first line.
        m_editor->moveCursor(QTextCursor::End);
        SendKeys(m_editor, QStringLiteral("F5"));
        QCOMPARE(m_answer->text(), QStringLiteral("12"));
        SendKeys(m_editor, QStringLiteral("F7"));
        // The key goes through the action, the button only shows the state: both are checked so
        // that they cannot drift apart.
        QVERIFY(ToolBarOf(m_dlg)->IsButtonPressed(ID_USE_VARIABLES));
        QVERIFY(ActionOf(m_dlg, ID_USE_VARIABLES)->isChecked());
        m_editor->setPlainText(QStringLiteral("v := 6; v * 7"));
        SendKeys(m_editor, QStringLiteral("F9"));
        QCOMPARE(m_answer->text(), QStringLiteral("42"));
        SendKeys(m_editor, QStringLiteral("Ctrl+Shift+Delete"));
        QVERIFY(m_editor->toPlainText().isEmpty());
        QCOMPARE(m_answer->text(), QStringLiteral("42"));
        SendKeys(m_editor, QStringLiteral("F7"));
        QVERIFY(!ToolBarOf(m_dlg)->IsButtonPressed(ID_USE_VARIABLES));
        // No command to clear the variables has run since v := 6, yet with the option off the name
        // is refused.
        m_editor->setPlainText(QStringLiteral("v"));
        SendKeys(m_editor, QStringLiteral("F9"));
        QCOMPARE(m_answer->text(), QStringLiteral("Illegal Variable"));
        m_editor->clear();
        // Editing keys still edit.
        QTest::keyClicks(m_editor, QStringLiteral("12"));
        // clear dropped the earlier undo steps, and characters typed in a row form one step, so a
        // single Ctrl+Z takes back "12" and leaves the editor empty.
        QTest::keyClick(m_editor, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(m_editor->toPlainText().isEmpty());
    }

    void toolbarIsReachedByTabAndPressedBySpace()
    {
        m_dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dlg));
        // The menu button is the last control before the toolbar in the tab order, so the chain
        // recorded below begins with the first tool button.
        QWidget* menuButton = GetDlgItem(m_dlg, ID_MENU);
        menuButton->setFocus();
        QList<QWidget*> chain;
        // Stops at the editor, or after 20 steps, so that a tab order that never comes back to it
        // fails the comparison instead of looping for ever.
        for (int n = 0; n < 20 && (chain.isEmpty() || chain.last() != m_editor); ++n) {
            // Each Tab goes to whichever widget has the focus now, the way a real keyboard
            // delivers it.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            chain << QApplication::focusWidget();
        }
        // After the last control, the toolbar from left to right, then the editor.
        CMainToolBar* toolBar = ToolBarOf(m_dlg);
        QList<QWidget*> expected;
        // ButtonAt gives null for a position without a button; those are passed over, since they
        // take no focus.
        for (int i = 0; i < TOOLTIP_COUNT; ++i)
            if (QToolButton* button = toolBar->ButtonAt(i))
                expected << button;
        expected << m_editor;
        QCOMPARE(chain, expected);

        m_editor->setPlainText(QStringLiteral("1+2"));
        QToolButton* erase = toolBar->ButtonAt(toolBar->CommandToIndex(ID_ERASE));
        erase->setFocus();
        QTest::keyClick(erase, Qt::Key_Space);
        QVERIFY(m_editor->toPlainText().isEmpty());
        // Pressing by Space keeps the focus on the button, so that a keyboard user can press it
        // again or tab on from there.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(erase));
        // A click leaves the focus where it was.
        m_editor->setFocus();
        // The buttons take the focus by Tab but not by a click, so a mouse user can go on typing
        // in the editor.
        QTest::mouseClick(toolBar->ButtonAt(toolBar->CommandToIndex(ID_USE_VARIABLES)), Qt::LeftButton);
        QVERIFY(ActionOf(m_dlg, ID_USE_VARIABLES)->isChecked());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(m_editor));
        QCOMPARE(AnswerAfresh(QStringLiteral("v := 6; v * 7")), QStringLiteral("42"));
    }

    // Checks the key table against the keys that already have a meaning in the two fields or in
    // the window. A shortcut that repeated one of them would take it away from editing.
    void keysLeaveEditingAndTheTriggerAlone()
    {
        QList<QKeySequence> taken;
        const QKeySequence::StandardKey editing[] = {
            QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Cut, QKeySequence::Copy, QKeySequence::Paste,
            QKeySequence::SelectAll, QKeySequence::Delete, QKeySequence::Backspace, QKeySequence::DeleteEndOfWord,
            QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfLine, QKeySequence::DeleteCompleteLine,
            QKeySequence::InsertParagraphSeparator, QKeySequence::InsertLineSeparator, QKeySequence::MoveToNextChar,
            QKeySequence::MoveToPreviousChar, QKeySequence::MoveToNextWord, QKeySequence::MoveToPreviousWord,
            QKeySequence::MoveToStartOfLine, QKeySequence::MoveToEndOfLine, QKeySequence::MoveToStartOfDocument,
            QKeySequence::MoveToEndOfDocument, QKeySequence::SelectNextWord, QKeySequence::SelectPreviousWord,
            QKeySequence::SelectStartOfLine, QKeySequence::SelectEndOfLine, QKeySequence::SelectStartOfDocument,
            QKeySequence::SelectEndOfDocument, QKeySequence::Deselect,
        };
        // keyBindings gives the bindings of the platform in use, which may be several for one
        // action or none.
        for (QKeySequence::StandardKey key : editing)
            taken << QKeySequence::keyBindings(key);
        // The trigger, the context menu, our own line break and tab, and the
        // input methods' emoji and code point entry.
        for (const char* key : { "F10", "Shift+F10", "Ctrl+Return", "Ctrl+Enter", "Ctrl+Tab", "Ctrl+Shift+E",
                                 "Ctrl+Shift+U", "Ctrl+Space", "Return", "Esc", "Tab" })
            taken << QKeySequence::fromString(QString::fromLatin1(key), QKeySequence::PortableText);
        QSet<int> commands;
        // Actions without a shortcut are skipped: they are in no conflict and do not count towards
        // the table's size.
        for (QAction* action : m_dlg->actions()) {
            if (action->shortcut().isEmpty())
                continue;
            const int nID = action->data().toInt();
            QVERIFY2(!commands.contains(nID), "one action per command");
            commands << nID;
            QVERIFY2(!taken.contains(action->shortcut()), qPrintable(action->shortcut().toString()));
            // Two actions with the same shortcut are ambiguous to Qt, which then triggers neither,
            // so each pair must differ.
            for (QAction* other : m_dlg->actions())
                QVERIFY(other == action || other->shortcut() != action->shortcut());
        }
        // Together with the check for repeated commands this shows that the table gives each of
        // its commands one key, and that all of them arrived as actions.
        QCOMPARE(commands.size(), g_acceleratorCount);
    }

    // These names and roles are what a screen reader announces. The test asks Qt's accessibility
    // interfaces, not the widgets' own properties.
    void everyControlHasAJapaneseNameAndItsRole()
    {
        struct Named { QWidget* widget; QString name; QAccessible::Role role; };
        const QList<Named> controls = {
            { m_editor, QString::fromUtf8("式のエディタ"), QAccessible::EditableText },
            { m_answer, QString::fromUtf8("計算結果"), QAccessible::EditableText },
            { GetDlgItem(m_dlg, ID_CALC_ALL), QString::fromUtf8("全部計算"), QAccessible::Button },
            { GetDlgItem(m_dlg, IDOK), QString::fromUtf8("終了"), QAccessible::Button },
            { GetDlgItem(m_dlg, ID_MENU), QString::fromUtf8("ﾒﾆｭｰ"), QAccessible::Button },
            { ToolBarOf(m_dlg), QString::fromUtf8("ツールバー"), QAccessible::ToolBar },
        };
        for (const Named& c : controls) {
            // The interface belongs to Qt, which keeps it for as long as the widget lives; it must
            // not be deleted here.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(c.widget);
            QVERIFY(iface);
            QCOMPARE(iface->text(QAccessible::Name), c.name);
            QCOMPARE(iface->role(), c.role);
        }
        // The toolbar: its texts without the keys; only the options toggle.
        int toggles = 0;
        // A button's position is also its index in the table of texts, so the name can be compared
        // without going through the command.
        for (int i = 0; i < TOOLTIP_COUNT; ++i) {
            QToolButton* button = ToolBarOf(m_dlg)->ButtonAt(i);
            if (!button)
                continue;
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
            QCOMPARE(iface->text(QAccessible::Name), QString::fromUtf8(g_toolTipText[i]));
            // Positions 8 to 10 hold the three options. They report the role of a check box, the
            // others that of a plain button.
            const bool option = i >= 8 && i <= 10;
            QCOMPARE(iface->role(), option ? QAccessible::CheckBox : QAccessible::Button);
            QCOMPARE(iface->state().checkable, option);
            toggles += option;
        }
        // Makes sure that the loop met all three options; positions without a button are skipped
        // silently, which could otherwise hide a missing one.
        QCOMPARE(toggles, 3);
    }

    // Acts as an assistive program does, through the action interface, and expects the same
    // effects as from a key or a click.
    void toolbarThroughAccessibility()
    {
        m_editor->setPlainText(QStringLiteral("1+2"));
        const CMainToolBar* toolBar = ToolBarOf(m_dlg);
        QToolButton* erase = toolBar->ButtonAt(toolBar->CommandToIndex(ID_ERASE));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(erase);
        QAccessibleActionInterface* actions = iface->actionInterface();
        QVERIFY(actions);
        // A plain button offers the press alone. A toggle action offered here would announce a
        // state it does not have.
        QCOMPARE(actions->actionNames(), QStringList{ QAccessibleActionInterface::pressAction() });
        actions->doAction(QAccessibleActionInterface::pressAction());
        // Waits rather than checks at once, since a press through accessibility may take effect on
        // a later turn of the event loop.
        QTRY_VERIFY(m_editor->toPlainText().isEmpty());
        QVERIFY(!erase->isChecked());
        QVERIFY(!erase->isDown());
        // The press must leave nothing behind: neither the button nor what is reported about it
        // may stay pressed or checked.
        QVERIFY(!iface->state().checked && !iface->state().pressed);

        QToolButton* use = toolBar->ButtonAt(toolBar->CommandToIndex(ID_USE_VARIABLES));
        QAccessibleInterface* option = QAccessible::queryAccessibleInterface(use);
        QCOMPARE(option->text(QAccessible::Accelerator), QStringLiteral("F7"));
        // Either action must switch the option. Each round turns it on and off again, so the
        // second starts from the same state as the first.
        for (const QString& how : { QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction() }) {
            option->actionInterface()->doAction(how);
            QTRY_VERIFY(option->state().checked);
            QVERIFY(ActionOf(m_dlg, ID_USE_VARIABLES)->isChecked());
            // The evaluation shows that the option itself was switched and not just the button's
            // look: with variables the text gives 42, without them an error.
            QCOMPARE(AnswerAfresh(QStringLiteral("v := 6; v * 7")), QStringLiteral("42"));
            option->actionInterface()->doAction(how);
            QTRY_VERIFY(!option->state().checked);
            QVERIFY(!use->isChecked());
            QCOMPARE(AnswerAfresh(QStringLiteral("v := 6; v * 7")), QStringLiteral("Illegal Variable"));
        }
    }

    void helpWithoutItsFileSaysSo()
    {
        QVERIFY(CHelpViewer::HelpFile().isEmpty());   // nothing beside the tests' programs
        QString text, details;
        QObject scope;   // no prompt, no answer: the timer goes with the test
        // Fires in the event loop of the message box that the command below opens. The texts are
        // copied before the box is closed, since the command returns only then.
        QTimer::singleShot(0, &scope, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            details = box->informativeText();
            box->close();
        });
        m_dlg->OnCommand(ID_HELP_CONTENTS);
        QCOMPARE(text, QString::fromUtf8(LoadResString(IDS_NO_HELP)));
        // The message must name each place that was searched, so that the user can see where the
        // help file belongs.
        for (const QString& path : CHelpViewer::SearchedPaths())
            QVERIFY2(details.contains(path), qPrintable(details));
        // No empty help window may be left behind when there is nothing to show.
        QVERIFY(!CHelpViewer::Window(m_dlg));
    }

    // The limit counts UTF-8 bytes and not characters, so 63 Latin letters fit but just 21
    // Japanese ones.
    void trayTipIsCutAt63Bytes()
    {
        const QString ascii(70, QLatin1Char('a'));
        QCOMPARE(CTrayIcon::CutTip(ascii), QString(63, QLatin1Char('a')));
        // Japanese: 21 characters are 63 bytes; the 22nd does not fit.
        const QString japanese(30, QChar(0x65E5));
        QCOMPARE(CTrayIcon::CutTip(japanese), QString(21, QChar(0x65E5)));
        // One byte for the "a" and 20 * 3 for the characters give 61. The next would end at 64,
        // past the limit, so the cut is made before it and two bytes stay unused.
        const QString split = QStringLiteral("a") + QString(30, QChar(0x65E5));
        QCOMPARE(CTrayIcon::CutTip(split).toUtf8().size(), 61);   // never half a character
    }

    void pinWithoutANotificationArea()
    {
        // Offscreen has no tray: unpinned and inactive, the window is
        // minimised rather than lost.
        m_dlg->OnCommand(ID_PIN);
        QCOMPARE(PinShown(m_dlg), 1);
        // Emits the application's own signal by hand, so the window takes the application for
        // inactive although no other one has come to the front.
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        // While pinned, the window stays open when the application becomes inactive.
        QVERIFY(m_dlg->isVisible() && !m_dlg->isMinimized());
        m_dlg->OnCommand(ID_PIN);
        QVERIFY(!ActionOf(m_dlg, ID_PIN)->isChecked());
        // Unpinning applies the inactive state received before. Minimised, the window can still be
        // reached; hidden without a tray icon it could not.
        QVERIFY(m_dlg->isMinimized());
        m_dlg->OnCommand(ID_SHOW);
        QVERIFY(!m_dlg->isMinimized());
    }

    // The counterpart of the test above: the last state received is active here, so the same
    // unpinning leaves the window where it is.
    void pinWhileHiddenShowsTheWindow()
    {
        m_dlg->hide();
        m_dlg->OnCommand(ID_PIN);
        QVERIFY(m_dlg->isVisible());
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        m_dlg->OnCommand(ID_PIN);   // active: unpinning keeps it shown
        QCOMPARE(PinShown(m_dlg), 0);
        QVERIFY(m_dlg->isVisible() && !m_dlg->isMinimized());
    }

    void variableTableFirstOpensBelowTheWindow()
    {
        // A known place away from the corner, so that the position expected below cannot be met by
        // a default of 0, 0.
        m_dlg->move(100, 80);
        CVarListDlg* list = VarListOf(m_dlg);
        // The list exists from the window's creation on and is just hidden, so it can be asked for
        // before its first use.
        QVERIFY(list && !list->isVisible());
        m_dlg->OnCommand(ID_SHOW_VARS);
        QVERIFY(list->isVisible());
        // Same left edge, its top at the window's lower edge: for a window 200 high at 100, 80
        // that is 100, 280.
        QCOMPARE(list->pos(), QPoint(m_dlg->x(), m_dlg->y() + m_dlg->height()));
        // Stands for the user moving the list. Hiding and showing it must not place it below the
        // window a second time.
        list->move(5, 5);
        list->hide();
        m_dlg->OnCommand(ID_SHOW_VARS);
        QCOMPARE(list->pos(), QPoint(5, 5));   // later shows keep the user's place
    }

    void variablesThroughTheWindow()
    {
        m_dlg->OnCommand(ID_USE_VARIABLES);
        m_editor->setPlainText(QStringLiteral("r := 2.5; r * 2"));
        m_dlg->OnCommand(ID_CALC_ALL);
        // A real result without a fraction is written without a decimal point: 2.5 * 2 shows as 5.
        QCOMPARE(m_answer->text(), QString("5"));
        // The list has to follow the variable table after an evaluation, and after clearing as
        // well, without being opened.
        QCOMPARE(VarListOf(m_dlg)->GetList()->GetItemCount(), 1);
        m_dlg->OnCommand(ID_CLEAR_VARS);
        QCOMPARE(VarListOf(m_dlg)->GetList()->GetItemCount(), 0);
        m_dlg->OnCommand(ID_CALC_ALL);
        QCOMPARE(m_answer->text(), QString("5"));   // r assigned again
        // Automatic definition is off here, so a name never assigned is an error and does not
        // become 0.
        m_editor->setPlainText(QStringLiteral("q"));
        m_dlg->OnCommand(ID_CALC_ALL);
        QCOMPARE(m_answer->text(), QString("Illegal Variable"));
    }

    // An evaluation that asks for a value waits in the middle of its work. A second one started
    // then would run over the first one's state, so it must do nothing.
    void noSecondEvaluationWhileThePromptIsOpen()
    {
        m_dlg->OnCommand(ID_USE_VARIABLES);
        m_dlg->OnCommand(ID_AUTO_DEFINE);
        m_dlg->OnCommand(ID_ASK_ON_DEFINE);
        m_editor->setPlainText(QStringLiteral("y + 1"));
        QString answerDuringPrompt;
        QObject scope;   // no prompt, no answer: the timer goes with the test
        // Queued before the command, it runs inside the prompt's own event loop. The command
        // returns only after the prompt is answered, so whatever has to happen meanwhile must
        // happen here.
        QTimer::singleShot(0, &scope, [this, &answerDuringPrompt] {
            QWidget* prompt = QApplication::activeModalWidget();
            // A failed check leaves just this lambda, not the test around it.
            QVERIFY(prompt);
            QVERIFY(CInputDlg::IsAsking());
            m_dlg->OnCommand(ID_CALC_ALL);   // refused: one evaluation waits already
            m_dlg->OnCommand(ID_CALC_LINE);
            answerDuringPrompt = m_answer->text();
            auto* edit = prompt->findChild<QLineEdit*>();
            QTest::keyClicks(edit, QStringLiteral("4"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        m_dlg->OnCommand(ID_CALC_ALL);
        QVERIFY(answerDuringPrompt.isEmpty());
        // Exactly one evaluation went through: the 4 typed for y, plus 1.
        QCOMPARE(m_answer->text(), QString("5"));
    }

    // The three texts take different ways through the data exchange: a short one, one with
    // characters of several bytes, and one of 1 + 150 * 2 = 301 characters, above the 256 from
    // which the text is written again.
    void clipboardInputIsOneUndoableEdit_data()
    {
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("short") << QStringLiteral("3+4");
        QTest::newRow("Japanese comment") << QString::fromUtf8("3+4 # 足す");
        // Rewritten by every data exchange from 256 characters on.
        QTest::newRow("300 characters") << QStringLiteral("1") + QStringLiteral("+1").repeated(150);
    }
    void clipboardInputIsOneUndoableEdit()
    {
        QFETCH(QString, clipboard);
        m_editor->setFocus();
        // Typed, not set by setPlainText, which would clear the undo history that the test wants
        // to go back to.
        QTest::keyClicks(m_editor, QStringLiteral("10/4"));
        QApplication::clipboard()->setText(clipboard);
        m_dlg->OnCommand(ID_CLIP_INPUT);
        QCOMPARE(m_editor->toPlainText(), clipboard);
        m_dlg->OnCommand(ID_CALC_ALL);   // a data exchange after it keeps the undo
        // A single undo must go from the clipboard's text straight to "10/4". Removing the old
        // text and inserting the new one as separate steps would stop at an empty editor.
        QTest::keyClick(m_editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("10/4"));
        // Ctrl+Shift+Z is redo: the edit has to survive in both directions.
        QTest::keyClick(m_editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_editor->toPlainText(), clipboard);
        // Erasing is one edit too.
        m_dlg->OnCommand(ID_ERASE);
        QVERIFY(m_editor->toPlainText().isEmpty());
        QTest::keyClick(m_editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m_editor->toPlainText(), clipboard);
    }

    // The rows sit on both sides of two limits: 10000 bytes for a line and 1000000 for the whole
    // text. The sums are easy to check: 10 and 4999 ones give 5009 in 2 + 4999 * 2 = 10000 bytes,
    // and 333333 lines of three bytes after the "1" make 1000000.
    void clipboardTextTooLongForTheEditorIsEvaluatedNotShown_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("answer");
        QTest::newRow("a line of 10000 bytes") << "10" + QByteArray("+1").repeated(4999) << true << "5009";
        QTest::newRow("a line of 10001 bytes") << "1" + QByteArray("+1").repeated(5000) << false << "5001";
        QTest::newRow("1000000 bytes in short lines") << "1" + QByteArray("\n+1").repeated(333333) << true << "333334";
        QTest::newRow("1000003 bytes in short lines") << "1" + QByteArray("\n+1").repeated(333334) << false << "333335";
        // 12000 bytes in the third line: the limit holds for each line, not just for the first.
        // The whole is 1 + 1 + 6000 = 6002.
        QTest::newRow("a long line after short ones") << "1\n+1\n" + QByteArray("+1").repeated(6000) << false << "6002";
    }
    void clipboardTextTooLongForTheEditorIsEvaluatedNotShown()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, shown);
        QFETCH(QString, answer);
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        m_dlg->OnCommand(ID_CLIP_INPUT);
        // The answer is compared before the rows part, because it must be right whether the editor
        // shows the text or not.
        QCOMPARE(m_answer->text(), answer);
        QCOMPARE(TrayTipOf(m_dlg), answer);
        if (shown) {
            QVERIFY(m_editor->toPlainText().toUtf8() == text);
            return;
        }
        // The editor shows a note in place of the text, built from two strings: that it is too
        // long, with its size in bytes, and that it was evaluated all the same. asprintf converts
        // no arguments, hence the explicit cast.
        const QString note = QString::asprintf(LoadResString(IDS_CLIP_TOO_LONG), static_cast<long long>(text.size()))
                             + QString::fromUtf8(LoadResString(IDS_CLIP_EVALUATED));
        QCOMPARE(m_editor->toPlainText(), note);
        QVERIFY(note.contains(QString::number(text.size())));
    }

    // The editor holds "10/4" as typed, the "4" selected or not: a paste
    // replaces the selection and joins the rest of its line. One that
    // leaves the editor as clipboard input would not show it is refused
    // whole.
    void pasteGoesInOnlyWhenItFits_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("Ctrl+V, short") << int(Paste::CtrlV) << true << QByteArray("2*3") << true;
        // Nothing is selected, so the paste goes behind the "4" and gives "10/4*3".
        QTest::newRow("Ctrl+V at the caret, short") << int(Paste::CtrlV) << false << QByteArray("*3") << true;
        QTest::newRow("Shift+Insert, short") << int(Paste::ShiftInsert) << true << QByteArray("2*3") << true;
        QTest::newRow("context menu, short") << int(Paste::Menu) << true << QByteArray("2*3") << true;
        // 1 + 4998 * 2 = 9997 bytes, and the "10/" left in front of them makes exactly 10000,
        // which still fits.
        QTest::newRow("Ctrl+V, its line joined to 10000 bytes")
            << int(Paste::CtrlV) << true << "1" + QByteArray("+1").repeated(4998) << true;
        // The pasted text has just 9998 bytes and would fit alone. Joined to "10/" its line
        // reaches 10001, so the check must look at the line as it would become.
        QTest::newRow("Ctrl+V, its line joined to 10001 bytes")
            << int(Paste::CtrlV) << true << QByteArray("+1").repeated(4999) << false;
        QTest::newRow("Ctrl+V, 1000003 bytes in short lines")
            << int(Paste::CtrlV) << true << "1" + QByteArray("\n+1").repeated(333334) << false;
        QTest::newRow("Shift+Insert, a line of 100001 bytes")
            << int(Paste::ShiftInsert) << true << "1" + QByteArray("+1").repeated(50000) << false;
        QTest::newRow("context menu, a line of 100001 bytes")
            << int(Paste::Menu) << true << "1" + QByteArray("+1").repeated(50000) << false;
    }
    void pasteGoesInOnlyWhenItFits()
    {
        QFETCH(int, way);
        QFETCH(bool, selected);
        QFETCH(QByteArray, text);
        QFETCH(bool, fits);
        m_editor->setFocus();
        // Typing gives the document an undo step, which the checks below count and go back to.
        QTest::keyClicks(m_editor, QStringLiteral("10/4"));
        // Shift+Left from the end selects the "4" with the caret in front of it.
        if (selected)
            QTest::keyClick(m_editor, Qt::Key_Left, Qt::ShiftModifier);
        // Taken before the paste, so that a refused one can be shown to have added no step.
        const int undoSteps = m_editor->document()->availableUndoSteps();
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        if (way == int(Paste::CtrlV)) {
            QTest::keyClick(m_editor, Qt::Key_V, Qt::ControlModifier);
        } else if (way == int(Paste::ShiftInsert)) {
            QTest::keyClick(m_editor, Qt::Key_Insert, Qt::ShiftModifier);
        } else {
            // Qt hands the menu to the caller, so the scoped pointer deletes it. It is never
            // opened; its paste action is found by object name, which does not change with the
            // language.
            QScopedPointer<QMenu> menu(m_editor->createStandardContextMenu());
            QAction* paste = menu->findChild<QAction*>(QStringLiteral("edit-paste"));
            // The action is enabled while the clipboard holds something that can be pasted, so the
            // clipboard has to be filled before the menu is made.
            QVERIFY(paste && paste->isEnabled());
            paste->trigger();
        }
        if (fits) {
            // Waits, because the text may arrive after the key has been handled. With the "4"
            // selected "10/" is left before it, without a selection all of "10/4".
            QTRY_COMPARE(m_editor->toPlainText().toUtf8(), (selected ? "10/" : "10/4") + text);
            QCOMPARE(m_editor->textCursor().position(), m_editor->toPlainText().size());
            // Unlike the clipboard command, a paste is just an edit and evaluates nothing.
            QVERIFY(m_answer->text().isEmpty());
            // One undo takes the pasted text out and puts the replaced "4" back.
            QTest::keyClick(m_editor, Qt::Key_Z, Qt::ControlModifier);
            QCOMPARE(m_editor->toPlainText(), QStringLiteral("10/4"));
            return;
        }
        // The note gives the size of the pasted text alone: 9998 for the row that comes to 10001
        // once joined. It goes to the answer field, since the editor must stay as it is, and lacks
        // the part about an evaluation.
        const QString note = QString::asprintf(LoadResString(IDS_CLIP_TOO_LONG), static_cast<long long>(text.size()));
        QTRY_COMPARE(m_answer->text(), note);
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("10/4"));
        // Refused as a whole: the selection is still there and the history unchanged, so not even
        // a removal that was undone again took place.
        QCOMPARE(m_editor->textCursor().selectedText(), selected ? QStringLiteral("4") : QString());
        QCOMPARE(m_editor->document()->availableUndoSteps(), undoSteps);
    }

    // Dropped at the end of "10/4". A refused drop is not taken, so that a
    // source moving its text keeps it.
    void dropGoesInOnlyWhenItFits_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("short") << QByteArray("+1") << true;
        // 1 + 5000 * 2 = 10001 bytes, too long even before the "10/4" is added in front.
        QTest::newRow("a line of 10001 bytes") << "+" + QByteArray("+1").repeated(5000) << false;
    }
    void dropGoesInOnlyWhenItFits()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, fits);
        m_editor->setPlainText(QStringLiteral("10/4"));
        QMimeData data;
        data.setText(QString::fromUtf8(text));
        QTextCursor atEnd(m_editor->document());
        atEnd.movePosition(QTextCursor::End);
        // cursorRect is in the viewport's coordinates, which is why the events below are sent to
        // the viewport and not to the editor.
        const QPoint end = m_editor->cursorRect(atEnd).center();
        QDragEnterEvent enter(end, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_editor->viewport(), &enter);
        // The drag is accepted in both rows; whether the text fits is decided at the drop.
        QVERIFY(enter.isAccepted());
        QDropEvent drop(end, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_editor->viewport(), &drop);
        // The accepted flag is what the source learns: a move deletes the original only when the
        // drop was taken.
        QCOMPARE(drop.isAccepted(), fits);
        if (fits) {
            QCOMPARE(m_editor->toPlainText().toUtf8(), "10/4" + text);
            return;
        }
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("10/4"));
        // The same note as for a refused paste, without the evaluated part.
        QCOMPARE(m_answer->text(),
                 QString::asprintf(LoadResString(IDS_CLIP_TOO_LONG), static_cast<long long>(text.size())));
    }

    // The clipboard answers late here: a stand-in for wl-paste that waits.
    // Triggers while a read is pending wait for its end, then share a read.
    void clipboardReadsOneAtATimeTriggersWaitNeverIntoAPrompt()
    {
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("slow-paste"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A read through this script ends 0.3 seconds after it began, long enough to send more
        // commands while it is pending. It prints no line break, so the text is exactly "2*3".
        file.write("#!/bin/sh\nsleep 0.3\nprintf '2*3'\n");
        // Closed before it is used, so that the script is written out in full when the window
        // starts it.
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Replaces the program and its arguments for this one window; the next test's window has
        // its own setting.
        m_dlg->m_clipboard.m_waylandPaste = QStringList{ script };

        m_editor->setPlainText(QStringLiteral("9"));
        m_dlg->OnCommand(ID_INSTANT);
        QVERIFY(m_dlg->m_clipboard.IsReading());
        m_dlg->OnCommand(ID_CLIP_INPUT);   // waits: a read is pending
        m_dlg->OnCommand(ID_INSTANT);
        CResultTip* tip = ResultTip();
        // The tip comes from the first read. Its title holds the text and the answer, "2*3: 6".
        QTRY_VERIFY(tip->isVisible());
        QCOMPARE(tip->windowTitle(), QStringLiteral("2*3: 6"));
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("9"));   // its read has just begun
        // The waiting clipboard input goes through as well: it was put off, not dropped.
        QTRY_COMPARE(m_editor->toPlainText(), QStringLiteral("2*3"));
        QCOMPARE(m_answer->text(), QStringLiteral("6"));

        // A prompt that opens while the owner takes its time: the text that
        // comes meanwhile is dropped.
        tip->hide();
        m_dlg->OnCommand(ID_USE_VARIABLES);
        m_dlg->OnCommand(ID_AUTO_DEFINE);
        m_dlg->OnCommand(ID_ASK_ON_DEFINE);
        m_editor->setPlainText(QStringLiteral("y + 1"));
        m_dlg->OnCommand(ID_CLIP_INPUT);
        m_dlg->OnCommand(ID_INSTANT);   // waits, and its text comes during the prompt too
        // Set inside the prompt, so that the test can tell a read that ended there from one that
        // ended after it.
        bool readEndedDuringPrompt = false;
        QObject scope;   // no prompt, no answer: the timer goes with the test
        QTimer::singleShot(0, &scope, [&] {
            QWidget* prompt = QApplication::activeModalWidget();
            QVERIFY(prompt);
            // Keeps the prompt open until the slow reads are through; the 4 is typed only after
            // that. Answering sooner would let the text arrive with no prompt open and miss the
            // case.
            QTRY_VERIFY(!m_dlg->m_clipboard.IsReading());
            readEndedDuringPrompt = CInputDlg::IsAsking();
            auto* edit = prompt->findChild<QLineEdit*>();
            QTest::keyClicks(edit, QStringLiteral("4"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        m_dlg->OnCommand(ID_CALC_ALL);
        QVERIFY(readEndedDuringPrompt);
        // Neither waiting command may touch the editor or show its tip, since the running
        // evaluation still works on "y + 1"; it ends with 4 + 1 = 5.
        QCOMPARE(m_editor->toPlainText(), QStringLiteral("y + 1"));
        QCOMPARE(m_answer->text(), QString("5"));
        QVERIFY(!tip->isVisible());
    }

    void quitEndsTheModalRun()
    {
        delete m_dlg;   // the fixture's window holds the trigger channel
        // Null keeps cleanup from deleting the window twice, should a check below fail and end the
        // test early.
        m_dlg = nullptr;
        CTallyDlg dlg;
        // DoModal blocks until the window ends, so the quit is queued beforehand and runs as soon
        // as its event loop starts.
        QTimer::singleShot(0, &dlg, [&dlg] { dlg.OnCommand(ID_QUIT); });
        const int result = dlg.DoModal();
        QCOMPARE(result, IDCANCEL);
        m_dlg = new CTallyDlg;
        QVERIFY(m_dlg->Create());
    }

    // Esc ends the run; a repeat of an Esc held down since it closed a menu
    // does not, marked as one or a release and a press at one time, and the
    // run goes on to its quit.
    void escapeEndsTheRunButNotItsRepeat_data()
    {
        // The times are in milliseconds, the unit of Qt's event timestamps. Their distance is what
        // matters: none between release and press means a held key, 90 means a new press.
        QTest::addColumn<quint64>("releasedAt");   // 0: no release before the press
        QTest::addColumn<quint64>("pressedAt");
        QTest::addColumn<bool>("markedRepeat");
        QTest::addColumn<int>("result");
        // The result tells who ended the run: IDCANCEL is the Esc, IDOK the command sent after it,
        // which is reached only if the Esc was passed over.
        QTest::newRow("a press: Cancel") << quint64(0) << quint64(5000) << false << int(IDCANCEL);
        QTest::newRow("marked a repeat: still running") << quint64(0) << quint64(5000) << true << int(IDOK);
        QTest::newRow("released and pressed at one time: still running")
            << quint64(5000) << quint64(5000) << false << int(IDOK);
        QTest::newRow("pressed again after the release: Cancel") << quint64(5000) << quint64(5090) << false << int(IDCANCEL);
    }
    void escapeEndsTheRunButNotItsRepeat()
    {
        QFETCH(quint64, releasedAt);
        QFETCH(quint64, pressedAt);
        QFETCH(bool, markedRepeat);
        QFETCH(int, result);
        delete m_dlg;   // the fixture's window holds the trigger channel
        m_dlg = nullptr;
        {
            // Lives in a block of its own, so that it is destroyed before the fixture's next
            // window is created.
            CTallyDlg dlg;
            QTimer::singleShot(0, &dlg, [&] {
                if (releasedAt) {
                    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
                    // Timestamps are set by hand, since events made in a test carry no real time
                    // and the window compares them.
                    release.setTimestamp(releasedAt);
                    QApplication::sendEvent(dlg.Editor(), &release);
                }
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString(), markedRepeat);
                press.setTimestamp(pressedAt);
                QApplication::sendEvent(dlg.Editor(), &press);
                // Queued for a later turn of the loop, after the Esc has been dealt with. It also
                // ends the run in the rows where Esc does not, which would otherwise wait for
                // ever.
                QTimer::singleShot(0, &dlg, [&dlg] { dlg.OnCommand(IDOK); });
            });
            QCOMPARE(dlg.DoModal(), result);
        }
        m_dlg = new CTallyDlg;
        QVERIFY(m_dlg->Create());
    }

    // Last: the translator stays for the rest of the run.
    void qtsOwnTextsAreJapanese()
    {
        QFontDialog before;
        QCOMPARE(before.windowTitle(), QStringLiteral("Select Font"));   // English until installed
        QVERIFY(InstallQtTranslations());
        // Kana, kanji and full-width forms all lie from U+3000 on, Latin letters far below. One
        // such character is enough, as a translated text may keep Latin parts such as a shortcut.
        const auto japanese = [](const QString& text) {
            for (QChar c : text)
                if (c.unicode() >= 0x3000)
                    return true;
            return false;
        };
        QFontDialog dialog;
        QVERIFY2(japanese(dialog.windowTitle()), qPrintable(dialog.windowTitle()));
        const auto* buttons = dialog.findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        // The button's text comes from another part of Qt's translations than the title, so both
        // are looked at.
        const QString cancel = buttons->button(QDialogButtonBox::Cancel)->text();
        QVERIFY2(japanese(cancel), qPrintable(cancel));
        // Collects the texts without Japanese from both menus, so that a failure lists them all at
        // once.
        QStringList english;
        for (QWidget* editor : { static_cast<QWidget*>(m_editor), static_cast<QWidget*>(m_answer) }) {
            // The two classes have no common function for their menu, so the cast picks the one to
            // call. The caller owns the menu, and the scoped pointer deletes it after each round.
            QScopedPointer<QMenu> menu(qobject_cast<QPlainTextEdit*>(editor)
                                           ? m_editor->createStandardContextMenu()
                                           : m_answer->createStandardContextMenu());
            for (const QAction* action : menu->actions())
                if (!action->isSeparator() && !japanese(action->text()))
                    english << action->text();
        }
        QVERIFY2(english.isEmpty(), qPrintable(english.join(QStringLiteral(", "))));
    }

private:
    // The answer the whole text gets with no variable defined, as the "＝"
    // button gives it; a define-time prompt that opens is answered 4.
    QString AnswerAfresh(const QString& text)
    {
        // Variables from an earlier evaluation would change the answer: a name already defined
        // neither fails nor prompts.
        m_dlg->OnCommand(ID_CLEAR_VARS);
        m_editor->setPlainText(text);
        // Ticks until a prompt is there, because one opens for some texts and options and not for
        // others. Being local, the timer ends with the call when none came.
        QTimer prompt;
        connect(&prompt, &QTimer::timeout, [&prompt] {
            QWidget* dialog = QApplication::activeModalWidget();
            // Types only into the input prompt; another modal window, or none yet, is left alone
            // until the next tick.
            if (!CInputDlg::IsAsking() || !dialog)
                return;
            // Stopped before the typing, so that the 4 is entered once.
            prompt.stop();
            auto* edit = dialog->findChild<QLineEdit*>();
            QTest::keyClicks(edit, QStringLiteral("4"));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        prompt.start(10);
        // Returns only after the prompt, if any, has been answered, so the field read next holds
        // the finished answer.
        m_dlg->OnCommand(ID_CALC_ALL);
        return m_answer->text();
    }

    // Owned by the fixture: made in init and deleted in cleanup. Null while a test that runs a
    // window of its own has deleted it.
    CTallyDlg* m_dlg = nullptr;
    // Not owned; this and m_answer are valid as long as the window they were taken from.
    QPlainTextEdit* m_editor = nullptr;
    QLineEdit* m_answer = nullptr;
};

// The class is declared in a source file, so the generated .moc has to be included after it.
// Without that its meta-object code would be missing, and with it the list of tests.
BRISKO_WINDOW_TEST_MAIN(TallyDlgTest)

#include "TallyDlgTest.moc"
