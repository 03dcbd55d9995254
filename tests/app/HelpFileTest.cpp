// The help page where the program looks for it in the build tree: there,
// in UTF-8, with the contents anchor it is opened at and the texts the
// program shows, written as the program writes them.

#include "DialogTemplate.h"
#include "HelpViewer.h"
#include "accelerators.h"
#include "menu131.h"
#include "resource.h"
#include "toolbar128.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtTest>

namespace {

QByteArray Page()
{
    QFile file(CHelpViewer::HelpFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The name the help gives a command: its toolbar text, else its menu text
// without the "&", else its button's.
QByteArray CommandName(int nID)
{
    const uint16_t* words = nullptr;
    int count = 0;
    FindToolBarResource(IDR_TOOLBAR, &words, &count);
    for (int i = 4; i < count; ++i)
        if (words[i] == nID)
            return g_toolTipText[i - 4];
    for (int position = 0; const MenuPopup* popup = FindMenuPopup(IDR_MENU, position); ++position)
        for (int n = 0; n < popup->count; ++n)
            if (popup->items[n].nID == nID)
                return QByteArray(popup->items[n].text).replace("&", "");
    const DialogTemplate* t = FindDialogTemplate(IDD_TALLY);
    for (int n = 0; n < t->count; ++n)
        if (t->items[n].id == nID)
            return t->items[n].text;
    return QByteArray();
}

} // namespace

class HelpFileTest : public QObject {
    Q_OBJECT
private slots:
    void foundBesideTheProgramWithItsContentsAnchor();
    void everyLinkOfThePageLeadsToItsPlace();
    void contentsListTheHeadingsInOrder();
    void keyTableGivesEveryCommandsKeys();
    void opensInAWindowOfItsOwnAtItsContents();
    void aFileThatCannotBeReadOpensNothing();
    void screenReadersReadThePageAsPlainText();
};

void HelpFileTest::everyLinkOfThePageLeadsToItsPlace()
{
    const QString page = QString::fromUtf8(Page());
    QVERIFY(!page.isEmpty());
    const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    QStringList targets;
    for (const QRegularExpressionMatch& m : link.globalMatch(page))
        targets << m.captured(1);
    QVERIFY(targets.size() > 20);
    for (const QString& target : targets)
        QVERIFY2(page.contains(QStringLiteral("id=\"%1\"").arg(target)), qPrintable(target));
}

// The contents are the headings, in order and as they read: each numbered
// section, and nested under it its subsections that have an id to link to.
void HelpFileTest::contentsListTheHeadingsInOrder()
{
    const QString page = QString::fromUtf8(Page());
    const qsizetype navStart = page.indexOf(QStringLiteral("<nav id=\"contents\">"));
    const qsizetype navEnd = page.indexOf(QStringLiteral("</nav>"), navStart);
    QVERIFY(navStart >= 0 && navEnd > navStart);

    // "depth id text", depth being the number of lists around the link; the
    // outer list is numbered, and its numbers are the sections'.
    QStringList entries;
    int depth = 0;
    int shown = 0;
    const QRegularExpression token(QStringLiteral("<(/?)(ol|ul)\\b[^>]*>|<a href=\"#([^\"]+)\">(.*?)</a>"));
    for (const QRegularExpressionMatch& m : token.globalMatch(page.mid(navStart, navEnd - navStart))) {
        if (m.capturedLength(3) == 0) {
            if (depth == 0)
                QCOMPARE(m.captured(2), QStringLiteral("ol"));
            depth += m.capturedLength(1) ? -1 : 1;
        } else if (depth == 1) {
            entries << QStringLiteral("1 %1 %2. %3").arg(m.captured(3)).arg(++shown).arg(m.captured(4));
        } else {
            entries << QStringLiteral("%1 %2 %3").arg(depth).arg(m.captured(3), m.captured(4));
        }
    }

    QStringList headings;
    int number = 0;
    const QRegularExpression heading(QStringLiteral("<h([23])(?: id=\"([^\"]+)\")?>(.*?)</h\\1>"));
    for (const QRegularExpressionMatch& m : heading.globalMatch(page, navEnd)) {
        const bool section = m.captured(1) == QLatin1String("2");
        if (section) {
            // Sections are numbered from 1 on, none skipped, and all linked.
            QVERIFY2(m.captured(3).startsWith(QStringLiteral("%1. ").arg(++number)), qPrintable(m.captured(3)));
            QVERIFY2(m.capturedLength(2), qPrintable(m.captured(3)));
        } else if (!m.capturedLength(2)) {
            continue;
        }
        headings << QStringLiteral("%1 %2 %3").arg(section ? 1 : 2).arg(m.captured(2), m.captured(3));
    }
    QVERIFY(number > 1);
    QCOMPARE(entries, headings);
}

// A row of the key table for each command with keys, as the tooltips show
// them: "<kbd>Enter</kbd>, <kbd>F9</kbd>" and the command's name.
void HelpFileTest::keyTableGivesEveryCommandsKeys()
{
    const QByteArray page = Page();
    for (int n = 0; n < g_acceleratorCount; ++n) {
        const int nID = g_accelerators[n].nID;
        QByteArray keys;
        for (const QByteArray& key : QByteArray(AcceleratorText(nID)).split(','))
            keys += (keys.isEmpty() ? "" : ", ") + QByteArray("<kbd>") + key.trimmed() + "</kbd>";
        const QByteArray row = "<tr><td>" + keys + "</td><td>" + CommandName(nID) + "</td></tr>";
        QVERIFY2(page.contains(row), row.constData());
    }
    QVERIFY(page.contains("<tr><td><kbd>F10</kbd> (どのプログラムからでも)</td><td>即時計算</td></tr>"));
}

void HelpFileTest::opensInAWindowOfItsOwnAtItsContents()
{
    QWidget owner;
    owner.show();
    QVERIFY(!CHelpViewer::Window(&owner));
    QVERIFY(CHelpViewer::OpenContents(&owner));
    QTextBrowser* browser = CHelpViewer::Window(&owner);
    QVERIFY(browser);
    QVERIFY(browser->isWindow());
    QVERIFY(QTest::qWaitForWindowExposed(browser));
    QCOMPARE(browser->windowTitle(), QString::fromUtf8("Brisko ヘルプ"));
    QCOMPARE(browser->source().fragment(), QStringLiteral("contents"));
    QCOMPARE(browser->source().toLocalFile(), CHelpViewer::HelpFile());
    QVERIFY(browser->toPlainText().contains(QString::fromUtf8("目次")));
    const int atContents = browser->verticalScrollBar()->value();
    browser->scrollToAnchor(QStringLiteral("contents"));
    QCOMPARE(browser->verticalScrollBar()->value(), atContents);

    // Its links lead on; opening again comes back to the contents, in the
    // same window.
    browser->scrollToAnchor(QStringLiteral("errors"));
    QVERIFY(browser->verticalScrollBar()->value() > atContents);
    QVERIFY(CHelpViewer::OpenContents(&owner));
    QCOMPARE(CHelpViewer::Window(&owner), browser);
    QCOMPARE(browser->verticalScrollBar()->value(), atContents);
    QCOMPARE(owner.findChildren<QTextBrowser*>().size(), 1);

    // Esc closes it.
    browser->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(browser));
    QTest::keyClick(browser, Qt::Key_Escape);
    QVERIFY(!browser->isVisible());
}

// A document, its text plain: the marks the page keeps where its tables and
// their cells begin and end are line breaks, and the offsets are the page's
// own positions.
void HelpFileTest::screenReadersReadThePageAsPlainText()
{
    QWidget owner;
    QVERIFY(CHelpViewer::OpenContents(&owner));
    QTextBrowser* browser = CHelpViewer::Window(&owner);
    QAccessibleInterface* page = QAccessible::queryAccessibleInterface(browser);
    QCOMPARE(page->role(), QAccessible::Document);
    QCOMPARE(page->text(QAccessible::Name), QString::fromUtf8("Brisko ヘルプ"));
    QAccessibleTextInterface* text = page->textInterface();
    QVERIFY(text);
    const QString all = text->text(0, text->characterCount());
    QVERIFY(browser->document()->toRawText().contains(QChar(0xFDD0)));
    QVERIFY(!all.contains(QChar(0xFDD0)) && !all.contains(QChar(0xFDD1)));
    QVERIFY(all.contains(QString::fromUtf8("Brisko はタスクトレイに常駐する小さな電卓です。")));

    // A row of the key table, each cell a line.
    const QString keys = QStringLiteral("Ctrl+Shift+P");
    const int at = all.indexOf(keys + QString::fromUtf8("\nピン(P)\n"));
    QVERIFY(at > 0);
    text->setSelection(0, at, at + keys.size());
    QCOMPARE(browser->textCursor().selectedText(), keys);
    int start = -1, end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(start, at);
    QCOMPARE(end, at + keys.size());
}

void HelpFileTest::aFileThatCannotBeReadOpensNothing()
{
    QWidget owner;
    QVERIFY(!CHelpViewer::OpenFile(&owner, QStringLiteral("/nonexistent/brisko/help/index.html")));
    QVERIFY(!CHelpViewer::OpenFile(&owner, QDir::tempPath()));   // a directory
    QVERIFY(!CHelpViewer::Window(&owner));
}

void HelpFileTest::foundBesideTheProgramWithItsContentsAnchor()
{
    const QString path = CHelpViewer::HelpFile();
    QVERIFY2(!path.isEmpty(), "no help/index.html beside the program");
    QCOMPARE(QFileInfo(path).canonicalFilePath(),
             QFileInfo(QDir(QCoreApplication::applicationDirPath()).filePath("../help/index.html")).canonicalFilePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray page = file.readAll();
    QVERIFY(page.contains("<meta charset=\"utf-8\">"));
    QVERIFY(page.contains("id=\"contents\""));
    QVERIFY(page.contains("href=\"#contents\""));
    QVERIFY(QFileInfo::exists(QFileInfo(path).dir().filePath("style.css")));

    // Byte for byte, so half-width katakana stays half-width.
    for (int i = 0; i < TOOLTIP_COUNT; ++i)
        if (*g_toolTipText[i])
            QVERIFY2(page.contains(g_toolTipText[i]), g_toolTipText[i]);
    const char* const shown[] = {
        "No Error", "Undefined Error", "Too Long Digits", "Bad Scaling", "Internal Error",
        "Undefined Operator", "Division By Zero", "Beg Factor", "Unsupported Extension",
        "Beg Left Parenthesis", "Beg Boolean Type", "Syntax Error", "Beg Value Type",
        "Beg Integer Type", "Beg Real Type", "Beg Semicolon", "Nest Too Deep",
        "Illegal Variable", "Illegal Function Call", "unknown error",
        "<code>abs</code>", "<code>arctan</code>", "<code>cos</code>", "<code>error</code>",
        "<code>exp</code>", "<code>ln</code>", "<code>rand</code>", "<code>round</code>",
        "<code>sin</code>", "<code>sqr</code>", "<code>sqrt</code>", "<code>trunc</code>",
        "定数リスト", "ﾒﾆｭｰ", "ﾌｫﾝﾄ(", "brisko --instant",
    };
    for (const char* text : shown)
        QVERIFY2(page.contains(text), text);
}

QTEST_MAIN(HelpFileTest)
#include "HelpFileTest.moc"
