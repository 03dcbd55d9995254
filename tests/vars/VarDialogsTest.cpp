// The variable list and the value input dialog, driven as a user drives them.

#include "CalcEngine.h"
#include "InputDlg.h"
#include "VarListDlg.h"
#include "VarTable.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

namespace {

// What a test checks of one evaluation. ok comes from the return value of CalcEvaluate, where zero
// and above count as success; value and code are copied whatever happened, so check ok before
// relying on either.
struct Outcome {
    bool ok;
    CalcValue value;
    int code;
};

// Runs text with dlg as the evaluator's host, so definitions reach the list as well as g_varTable.
// The ask setting is written on each call, so one left by an earlier call in the same test cannot
// carry over.
Outcome Evaluate(CVarListDlg& dlg, const char* text, int autoDefine = 0, int askOnDefine = 0)
{
    dlg.SetInputAtDefine(askOnDefine);
    CalcResult result;
    Outcome o;
    o.ok = CalcEvaluate(text, std::strlen(text), { 1, autoDefine }, &dlg, result) >= 0;
    o.value = result.value;
    o.code = result.errorCode;
    return o;
}

// Answers the next modal dialog by typing into its focused edit field.
// keys: the text to type, then Enter; nullptr presses Escape instead.
void AnswerNextDialog(const char* keys, QString* seenSelection = nullptr)
{
    // The zero timer fires only when an event loop runs, here the modal dialog's own. So this must
    // be called before the action that opens the dialog, and keys and seenSelection, captured as
    // bare pointers, must stay valid until then.
    QTimer::singleShot(0, [keys, seenSelection] {
        QWidget* dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        auto* edit = dialog->findChild<QLineEdit*>();
        QVERIFY(edit);
        // Read before any key is sent, because typing replaces the selected text.
        if (seenSelection)
            *seenSelection = edit->selectedText();
        if (keys) {
            QTest::keyClicks(edit, QString::fromUtf8(keys));
            QTest::keyClick(edit, Qt::Key_Return);
        } else {
            QTest::keyClick(edit, Qt::Key_Escape);
        }
    });
}

QStringList Labels(const CVarListCtrl* list)
{
    QStringList labels;
    for (int n = 0; n < list->GetItemCount(); ++n)
        labels << list->GetItemText(n, 0);
    return labels;
}

// A missing row gives a text that no value has, so a failed comparison shows that the row is
// absent rather than blank.
QString ValueOf(const CVarListCtrl* list, const char* label)
{
    const int row = list->FindItem(QString::fromUtf8(label));
    return row < 0 ? QStringLiteral("<no row>") : list->GetItemText(row, 1);
}

} // namespace

// Each test drives a fresh dialog, but the variable table is global and is therefore emptied
// around every test. A slot ending in _data feeds its rows to the slot of the same name.
class VarDialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row. The list is
    // fetched only after Create has succeeded.
    void init()
    {
        g_varTable.RemoveAll();
        m_owner = new QWidget;
        m_dlg = new CVarListDlg;
        QVERIFY(m_dlg->Create(m_owner));
        m_list = m_dlg->GetList();
    }
    void cleanup()
    {
        // The dialog goes before its owner: a QWidget deletes its children, so in the other order
        // a dialog parented to m_owner would be deleted twice.
        delete m_dlg;
        delete m_owner;
        g_varTable.RemoveAll();
    }

    void rowsStayInDescendingOrder()
    {
        // The first bytes are c 99, b 98, a 97, _ 95 and B 66. The assignments come in neither
        // this order nor its reverse, so merely appending or prepending rows would fail.
        QVERIFY(Evaluate(*m_dlg, "a := 1; c := 2; b := 3; B := 4; _x := 5").ok);
        // Byte order: lower case above upper case above the underscore.
        QCOMPARE(Labels(m_list), QStringList({ "c", "b", "a", "_x", "B" }));
    }

    void valueTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("autoDefine");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        // The second assignment has to replace the text in the existing row, and the type changes
        // from integer to real with it.
        QTest::newRow("integer then real") << "x := 3; x := 2.5" << 0 << "x" << "2.5";
        QTest::newRow("true") << "t := 1 < 2" << 0 << "t" << "true";
        QTest::newRow("false") << "f := 2 < 1" << 0 << "f" << "false";
        // The point is kept so that a real 7 can be told from an integer 7.
        QTest::newRow("real with trailing point") << "r := 7.0" << 0 << "r" << "7.";
        // Seventeen significant digits identify any double, which brings out the rounding of 0.1;
        // trailing zeros are dropped, as 2.5 above shows.
        QTest::newRow("seventeen digits") << "r := 0.1" << 0 << "r" << "0.10000000000000001";
        QTest::newRow("exponential form") << "r := 0.012" << 0 << "r" << "1.2e-002";
        QTest::newRow("negative integer") << "n := -12" << 0 << "n" << "-12";
        // y is never assigned: with autoDefine 1, reading it creates it as zero, and the missing
        // point shows that the zero is an integer. Asking is off here, so no dialog opens.
        QTest::newRow("defined by being read") << "y + 1" << 1 << "y" << "0";
    }
    void valueTexts()
    {
        QFETCH(QString, text);
        QFETCH(int, autoDefine);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        // The temporary byte array lives until the end of the full expression, so the pointer
        // holds for the whole call.
        QVERIFY(Evaluate(*m_dlg, text.toUtf8().constData(), autoDefine).ok);
        QCOMPARE(ValueOf(m_list, name.toUtf8().constData()), shown);
    }

    // Past a few thousand rows new ones are queued and merged in at once:
    // the list must look the same as if each had been put in on its own.
    void longListMergesNewRowsInOrderKeepingSelectionAndValues()
    {
        std::string first, second;
        // 7919 and 3000 share no factor, so the products modulo 3000 hit every number from 0 to
        // 2999 once, in scattered order: a0, a1919, a838 and so on. That gives 3000 distinct names
        // that arrive unsorted.
        for (int i = 0; i < 3000; ++i)
            first += "a" + std::to_string((i * 7919) % 3000) + " := " + std::to_string(i) + ";";
        QVERIFY(Evaluate(*m_dlg, (first + "0").c_str()).ok);
        // Lets the queued rows merge, so that the row found below exists as a tree item that can
        // be made current.
        QCoreApplication::processEvents();
        QCOMPARE(m_list->GetItemCount(), 3000);
        const int selected = m_list->FindItem(QStringLiteral("a1500"));
        QVERIFY(selected >= 0);
        m_list->setCurrentItem(m_list->topLevelItem(selected));
        // New names among the old ones, one assigned again while queued, an
        // old one assigned after them, a name that differs in case.
        for (int i = 2999; i >= 0; i -= 3)
            second += "b" + std::to_string(i) + " := " + std::to_string(i) + "; ";
        // The loop made 1000 names, b2999 down to b2 in steps of 3, and b29 is one of them, so it
        // is reassigned here. Only A7 is new, which makes 3000 + 1000 + 1 = 4001 rows.
        second += "b29 := 2.5; a7 := 1 < 2; A7 := 9; 0";
        QVERIFY(Evaluate(*m_dlg, second.c_str()).ok);
        // Before the merge the list already answers for the queued rows.
        QCOMPARE(m_list->GetItemCount(), 4001);
        QCOMPARE(ValueOf(m_list, "b29"), QString("2.5"));
        QCOMPARE(ValueOf(m_list, "A7"), QString("9"));
        QCoreApplication::processEvents();
        const QStringList labels = Labels(m_list);
        QCOMPARE(labels.size(), 4001);
        // Strictly greater, so a duplicated row fails as well as a misplaced one.
        for (int n = 1; n < labels.size(); ++n)
            QVERIFY2(std::strcmp(labels[n - 1].toUtf8().constData(), labels[n].toUtf8().constData()) > 0,
                     qPrintable(labels[n - 1] + " before " + labels[n]));
        QCOMPARE(ValueOf(m_list, "b29"), QString("2.5"));
        QCOMPARE(ValueOf(m_list, "a7"), QString("true"));
        QCOMPARE(ValueOf(m_list, "b2999"), QString("2999"));
        // The b names all sort above a1500 and push it down by 1000 rows. The current item and the
        // selection are separate in Qt, and both must stay with the row rather than with its old
        // index.
        QCOMPARE(m_list->currentItem()->text(0), QString("a1500"));
        QCOMPARE(m_list->selectedItems().size(), 1);
        QCOMPARE(m_list->selectedItems().first()->text(0), QString("a1500"));
        // Delete takes the selected row, wherever the merge moved it.
        QTest::keyClick(m_list, Qt::Key_Delete);
        QCOMPARE(m_list->FindItem(QStringLiteral("a1500")), -1);
        CalcValue value;
        // Lookup gives 0 for a name that is not in the table and 1 for one that is. Both the row
        // and the variable must be gone, leaving 4001 - 1 = 4000.
        QCOMPARE(g_varTable.Lookup("a1500", value), 0);
        QCOMPARE(g_varTable.GetCount(), 4000);
    }

    void clearWithQueuedRowsRemovesEveryVariable()
    {
        std::string text;
        for (int i = 0; i < 2500; ++i)
            text += "v" + std::to_string(i) + " := 1;";
        QVERIFY(Evaluate(*m_dlg, (text + "0").c_str()).ok);
        // topLevelItemCount sees only rows already in the tree, while GetItemCount includes queued
        // ones. Without this check the test could pass with nothing queued.
        QVERIFY(m_list->topLevelItemCount() < 2500);   // some still queued
        m_dlg->ClearAll();
        QCOMPARE(m_list->GetItemCount(), 0);
        QCOMPARE(g_varTable.GetCount(), 0);
        // Gives a merge that is still pending its chance to run; it must not bring cleared rows
        // back.
        QCoreApplication::processEvents();
        QCOMPARE(m_list->topLevelItemCount(), 0);
    }

    void lettersCaseMakeTwoRows()
    {
        QVERIFY(Evaluate(*m_dlg, "x := 1; X := 2").ok);
        QCOMPARE(Labels(m_list), QStringList({ "x", "X" }));
        // Only X may change: a lookup that ignored case could overwrite the row of x.
        QVERIFY(Evaluate(*m_dlg, "X := 5").ok);
        QCOMPARE(ValueOf(m_list, "x"), QString("1"));
        QCOMPARE(ValueOf(m_list, "X"), QString("5"));
    }

    void deleteRemovesOnlyTheUpperSelectedRow()
    {
        QVERIFY(Evaluate(*m_dlg, "a := 1; b := 2; c := 3").ok);
        m_list->topLevelItem(0)->setSelected(true);   // c
        m_list->topLevelItem(2)->setSelected(true);   // a
        // The rows are c, b, a, so 0 and 2 are selected. One key press removes just the upper one,
        // from the list and the table alike.
        QTest::keyClick(m_list, Qt::Key_Delete);
        QCOMPARE(Labels(m_list), QStringList({ "b", "a" }));
        CalcValue v;
        QCOMPARE(g_varTable.Lookup("c", v), 0);
        QCOMPARE(g_varTable.Lookup("a", v), 1);
        QTest::keyClick(m_list, Qt::Key_Delete);   // a was still selected
        QCOMPARE(Labels(m_list), QStringList({ "b" }));
        m_list->clearSelection();
        QTest::keyClick(m_list, Qt::Key_Delete);   // nothing selected: nothing happens
        QCOMPARE(Labels(m_list), QStringList({ "b" }));
    }

    void clearAllEmptiesListAndTable()
    {
        QVERIFY(Evaluate(*m_dlg, "a := 1; b := 2").ok);
        m_dlg->ClearAll();
        QCOMPARE(m_list->GetItemCount(), 0);
        QCOMPARE(g_varTable.GetCount(), 0);
        // With autoDefine 0, reading an unknown name is an error, so code 17 shows that the
        // variable is gone and not merely reset to zero.
        const Outcome read = Evaluate(*m_dlg, "a");
        QVERIFY(!read.ok);
        QCOMPARE(read.code, 17);
        // Clearing an already empty list must work too.
        m_dlg->ClearAll();
        QCOMPARE(m_list->GetItemCount(), 0);
    }

    void cancelledPromptRefusesTheDefinition()
    {
        QString selection;
        AnswerNextDialog(nullptr, &selection);
        // Both flags are on, so reading y opens the prompt in the middle of the evaluation. Escape
        // makes the evaluation fail with code 4 and leaves neither a row nor a table entry.
        const Outcome o = Evaluate(*m_dlg, "y + 1", 1, 1);
        QCOMPARE(selection, QString("y"));   // the name, wholly selected
        QVERIFY(!o.ok);
        QCOMPARE(o.code, 4);
        QCOMPARE(m_list->GetItemCount(), 0);
        CalcValue v;
        QCOMPARE(g_varTable.Lookup("y", v), 0);
    }

    void definitionWithoutItsRowIsRefused()
    {
        // A variable the list never heard of: its assignment finds no row.
        SetVariable("z", CalcValue::Integer(9));
        // The refusal has to come before the table is changed: z keeps its 9, and no row is added
        // to make up for the missing one.
        const Outcome o = Evaluate(*m_dlg, "z := 1");
        QVERIFY(!o.ok);
        QCOMPARE(o.code, 4);
        CalcValue v;
        QCOMPARE(g_varTable.Lookup("z", v), 1);
        QCOMPARE(v.i, 9);
        QCOMPARE(m_list->GetItemCount(), 0);
    }

    void answeredPromptGivesTheVariableAReal()
    {
        AnswerNextDialog("2.5");
        // The typed 2.5 replaces the preselected name and the evaluation then goes on with it,
        // giving 2.5 * 2 = 5.0, which a double holds exactly.
        const Outcome o = Evaluate(*m_dlg, "y * 2", 1, 1);
        QVERIFY(o.ok);
        QCOMPARE(o.value.tag, CV_REAL);
        QCOMPARE(o.value.d, 5.0);
        QCOMPARE(ValueOf(m_list, "y"), QString("2.5"));
    }

    // The flags are the same as in the prompt tests; the difference is that x gets its value from
    // the assignment instead of being read while undefined.
    void assignmentNeverAsks()
    {
        // No dialog is answered: an open one would block here.
        QVERIFY(Evaluate(*m_dlg, "x := 3", 1, 1).ok);
        QCOMPARE(ValueOf(m_list, "x"), QString("3"));
    }

    void inputReadsLikeAtof_data()
    {
        QTest::addColumn<QString>("typed");   // empty: Enter on the untouched name
        QTest::addColumn<double>("value");
        QTest::newRow("untouched name") << QString() << 0.0;
        QTest::newRow("digits then letters") << "12abc" << 12.0;
        QTest::newRow("blank, sign, exponent") << " -3.5e2" << -350.0;
        QTest::newRow("integer text") << "5" << 5.0;
        QTest::newRow("point first") << ".25" << 0.25;
        QTest::newRow("exponent without digits") << "1e+" << 1.0;
        QTest::newRow("capital exponent") << "2E3" << 2000.0;
        // Reading stops at the x and keeps the leading 0, whereas the atof of C99 and later would
        // give 16. The next row likewise differs from that atof, which accepts inf.
        QTest::newRow("hexadecimal is no number") << "0x10" << 0.0;
        QTest::newRow("infinity is no word") << "inf" << 0.0;
        QTest::newRow("sign alone") << "-" << 0.0;
        QTest::newRow("sign on a zero") << "-0" << -0.0;
    }
    void inputReadsLikeAtof()
    {
        QFETCH(QString, typed);
        QFETCH(double, value);
        QVERIFY(Evaluate(*m_dlg, "v := 1").ok);
        m_list->topLevelItem(0)->setSelected(true);
        // Kept in a named variable because the timer callback uses the raw pointer only once the
        // dialog is open; a temporary would be gone by then.
        const QByteArray keys = typed.toUtf8();
        if (typed.isEmpty()) {
            QTimer::singleShot(0, [] {
                QWidget* dialog = QApplication::activeModalWidget();
                QVERIFY(dialog);
                QTest::keyClick(dialog->findChild<QLineEdit*>(), Qt::Key_Return);
            });
        } else {
            AnswerNextDialog(keys.constData());
        }
        // An accepted edit returns a positive number and a cancelled one a negative. The variable
        // starts as the integer 1, and any accepted input turns it into a real, even a plain 5.
        QVERIFY(m_dlg->EditItem(m_list->GetFirstSelectedItem()) > 0);
        CalcValue v;
        QCOMPARE(g_varTable.Lookup("v", v), 1);
        QCOMPARE(v.tag, CV_REAL);
        QCOMPARE(v.d, value);
        QCOMPARE(std::signbit(v.d), std::signbit(value));   // -0.0 compares equal to 0.0
    }

    void doubleClickEditsTheFirstSelectedRow()
    {
        QVERIFY(Evaluate(*m_dlg, "a := 1; b := 2").ok);
        m_dlg->show();
        // Set up before the double click, which does not return until the modal dialog it opens
        // has closed.
        AnswerNextDialog("7");
        const QRect cell = m_list->visualItemRect(m_list->topLevelItem(1));   // a
        // Nothing is selected beforehand, so the click itself has to select a. The event goes to
        // the viewport because visualItemRect gives viewport coordinates.
        QTest::mouseDClick(m_list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        CalcValue v;
        QCOMPARE(g_varTable.Lookup("a", v), 1);
        QCOMPARE(v.tag, CV_REAL);
        QCOMPARE(v.d, 7.0);
        QCOMPARE(ValueOf(m_list, "a"), QString("7."));
        QCOMPARE(ValueOf(m_list, "b"), QString("2"));
    }

    void cancelledEditChangesNothing()
    {
        QVERIFY(Evaluate(*m_dlg, "a := 1").ok);
        m_list->topLevelItem(0)->setSelected(true);
        AnswerNextDialog(nullptr);
        QVERIFY(m_dlg->EditItem(0) < 0);
        QCOMPARE(ValueOf(m_list, "a"), QString("1"));
        CalcValue v;
        QCOMPARE(g_varTable.Lookup("a", v), 1);
        QCOMPARE(v.tag, CV_INTEGER);
        // No answer is set up here, so this must return before opening a dialog.
        QCOMPARE(m_dlg->EditItem(-1), -1);   // nothing selected
    }

    void listFollowsTheDialogsEdges()
    {
        m_dlg->show();   // a hidden window gets its resize events only when shown
        const QSize first = m_dlg->size();
        const QSize list = m_list->size();
        m_dlg->resize(first + QSize(40, 30));
        QCOMPARE(m_list->size(), list + QSize(40, 30));
        // Each column takes half the list's width, in whole pixels, less 4: a list 200 wide that
        // grows by 40 gets columns of 240 / 2 - 4 = 116.
        QCOMPARE(m_list->columnWidth(0), (list.width() + 40) / 2 - 4);
        QCOMPARE(m_list->columnWidth(1), (list.width() + 40) / 2 - 4);
        // Smaller than the first size: the list keeps the size it has.
        m_dlg->resize(first - QSize(20, 20));
        QCOMPARE(m_list->size(), list + QSize(40, 30));
        // Back at the first height and wider: both edges tracked again.
        m_dlg->resize(first + QSize(10, 0));
        // Sizes are measured from the first layout, not from the last change: 10 wider than at
        // first gives the list 10 more, not 50, and the 30 gained in height are given back.
        QCOMPARE(m_list->size(), list + QSize(10, 0));
    }

    void firstLayoutHalvesTheColumns()
    {
        // The dialog is never shown in this test, so the columns must already be set once Create
        // returns.
        QCOMPARE(m_list->columnWidth(0), m_list->width() / 2 - 4);
        QCOMPARE(m_list->headerItem()->text(0), QString::fromUtf8("識別子"));
        QCOMPARE(m_list->headerItem()->text(1), QString::fromUtf8("値"));
        QCOMPARE(m_dlg->windowTitle(), QString::fromUtf8("定数リスト"));
        QVERIFY(!m_dlg->windowIcon().pixmap(16, 16).isNull());
    }

    void enterAndEscapeHideTheDialog()
    {
        m_dlg->show();
        QVERIFY(m_dlg->isVisible());
        // The keys are sent to the list, not the dialog, and must close it from there. It is only
        // hidden, so the same object can be shown again.
        QTest::keyClick(m_list, Qt::Key_Escape);
        QVERIFY(!m_dlg->isVisible());
        m_dlg->show();
        QTest::keyClick(m_list, Qt::Key_Return);
        QVERIFY(!m_dlg->isVisible());
    }

    // Nothing in the dialogs says what the list or the field is for: screen
    // readers get both, like the dialogs, by the dialogs' captions.
    void screenReadersGetTheCaptions()
    {
        // Never shown: the accessible names must be in place once the dialog is constructed.
        CInputDlg input;
        struct Case { QWidget* dialog; QWidget* control; const char* caption; };
        const Case cases[] = {
            { m_dlg, m_list, "定数リスト" },
            { &input, input.findChild<QLineEdit*>(), "入力" },
        };
        for (const Case& c : cases) {
            QVERIFY(c.control);
            for (QWidget* widget : { c.dialog, c.control })
                QCOMPARE(QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name),
                         QString::fromUtf8(c.caption));
        }
    }

private:
    QWidget* m_owner = nullptr;
    CVarListDlg* m_dlg = nullptr;
    // Belongs to the dialog and is not deleted here; it is valid only between init and cleanup.
    CVarListCtrl* m_list = nullptr;
};

// Supplies a main with the QApplication that widgets need. The .moc include after it is required
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(VarDialogsTest)
#include "VarDialogsTest.moc"
