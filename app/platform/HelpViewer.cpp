#include "HelpViewer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>

namespace {

const char* const s_windowName = "helpViewer";
const char* const s_relativePaths[] = {
    "../help/index.html",
    "../share/brisko/help/index.html",
};

// The help window, a class of its own so that screen readers get the
// page as a document through CHelpAccessible.
class CHelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
};

// The page as screen readers read a document, its text plain. Qt's own
// calls the page a label and gives its text with the marks the document
// keeps where a table and each of its cells begin and end (U+FDD0, U+FDD1),
// which are read out. The plain text has those as line breaks, one
// character for each of the document's positions, so offsets are cursor
// positions as they are.
class CHelpAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit CHelpAccessible(CHelpBrowser* browser) : QAccessibleWidget(browser, QAccessible::Document) {}

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        return state;
    }

    using QAccessibleWidget::text;   // the name and the rest; the page's text below

    QString text(int startOffset, int endOffset) const override
    {
        const QString all = PlainText();
        if (endOffset < 0 || endOffset > all.size())
            endOffset = all.size();
        startOffset = qBound(0, startOffset, endOffset);
        return all.mid(startOffset, endOffset - startOffset);
    }

    int characterCount() const override { return PlainText().size(); }

    int cursorPosition() const override { return Browser()->textCursor().position(); }
    void setCursorPosition(int position) override { SetCursor(position, position); }

    int selectionCount() const override { return Browser()->textCursor().hasSelection() ? 1 : 0; }
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override
    {
        *startOffset = *endOffset = 0;
        const QTextCursor cursor = Browser()->textCursor();
        if (selectionIndex == 0 && cursor.hasSelection()) {
            *startOffset = cursor.selectionStart();
            *endOffset = cursor.selectionEnd();
        }
    }
    void addSelection(int startOffset, int endOffset) override { SetCursor(startOffset, endOffset); }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            SetCursor(startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            SetCursor(cursorPosition(), cursorPosition());
    }

    QRect characterRect(int offset) const override
    {
        QTextCursor cursor(Browser()->document());
        cursor.setPosition(qBound(0, offset, characterCount()));
        const QRect caret = Browser()->cursorRect(cursor);
        const QString character = text(offset, offset + 1);
        const int width = character.isEmpty() ? 0 : Browser()->fontMetrics().horizontalAdvance(character);
        return QRect(Browser()->viewport()->mapToGlobal(caret.topLeft()), QSize(width, caret.height()));
    }

    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint at = Browser()->viewport()->mapFromGlobal(point);
        if (!Browser()->viewport()->rect().contains(at))
            return -1;
        return Browser()->cursorForPosition(at).position();
    }

    void scrollToSubstring(int startIndex, int) override
    {
        SetCursor(startIndex, startIndex);
        Browser()->ensureCursorVisible();
    }

    // No attributes: the whole text is one run.
    QString attributes(int, int* startOffset, int* endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    CHelpBrowser* Browser() const { return static_cast<CHelpBrowser*>(widget()); }
    QString PlainText() const { return Browser()->document()->toPlainText(); }

    void SetCursor(int anchor, int position)
    {
        const int last = characterCount();
        QTextCursor cursor(Browser()->document());
        cursor.setPosition(qBound(0, anchor, last));
        cursor.setPosition(qBound(0, position, last), QTextCursor::KeepAnchor);
        Browser()->setTextCursor(cursor);
    }
};

QAccessibleInterface* HelpAccessibleFactory(const QString&, QObject* object)
{
    if (auto* browser = dynamic_cast<CHelpBrowser*>(object))
        return new CHelpAccessible(browser);
    return nullptr;
}

} // namespace

QStringList CHelpViewer::SearchedPaths()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    QStringList paths;
    for (const char* path : s_relativePaths)
        paths << QDir::cleanPath(programDir.filePath(QString::fromLatin1(path)));
    return paths;
}

QString CHelpViewer::HelpFile()
{
    for (const QString& candidate : SearchedPaths()) {
        const QFileInfo file(candidate);
        if (file.isFile())
            return file.canonicalFilePath();
    }
    return QString();
}

bool CHelpViewer::OpenContents(QWidget* owner)
{
    const QString file = HelpFile();
    return !file.isEmpty() && OpenFile(owner, file);
}

QTextBrowser* CHelpViewer::Window(const QWidget* owner)
{
    return owner ? owner->findChild<QTextBrowser*>(QLatin1String(s_windowName), Qt::FindDirectChildrenOnly)
                 : nullptr;
}

bool CHelpViewer::OpenFile(QWidget* owner, const QString& file)
{
    QFile page(file);
    if (!page.open(QIODevice::ReadOnly))
        return false;
    page.close();

    QTextBrowser* browser = Window(owner);
    if (!browser) {
        static bool s_bFactoryInstalled = false;
        if (!s_bFactoryInstalled) {
            QAccessible::installFactory(HelpAccessibleFactory);
            s_bFactoryInstalled = true;
        }
        // A window of its own, on top as the main window is, or the main
        // window would cover it; Tab walks its links, Enter follows one, Esc
        // closes it.
        browser = new CHelpBrowser(owner);
        browser->setObjectName(QLatin1String(s_windowName));
        browser->setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint);
        browser->setOpenExternalLinks(true);
        browser->resize(640, 560);
        auto* close = new QAction(browser);
        close->setShortcut(QKeySequence(Qt::Key_Escape));
        QObject::connect(close, &QAction::triggered, browser, &QWidget::close);
        browser->addAction(close);
        QObject::connect(browser, &QTextBrowser::sourceChanged, browser, [browser] {
            browser->setWindowTitle(browser->documentTitle());
            browser->setAccessibleName(browser->documentTitle());
        });
    }
    QUrl url = QUrl::fromLocalFile(file);
    url.setFragment(QStringLiteral("contents"));
    // The same address again would not scroll back to the contents.
    browser->setSource(QUrl());
    browser->setSource(url);
    browser->show();
    browser->raise();
    browser->activateWindow();
    browser->setFocus();
    return true;
}
