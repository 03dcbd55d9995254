#include "HelpViewer.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeySequence>
#include <QTextBrowser>
#include <QUrl>

namespace {

const char* const s_windowName = "helpViewer";
const char* const s_relativePaths[] = {
    "../help/index.html",
    "../share/brisko/help/index.html",
};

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
        // A window of its own, on top as the main window is, or the main
        // window would cover it; Tab walks its links, Enter follows one, Esc
        // closes it.
        browser = new QTextBrowser(owner);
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
