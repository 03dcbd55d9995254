#pragma once

#include <QString>
#include <QStringList>

class QTextBrowser;
class QWidget;

// The help: one HTML page beside the program, shown in a window of our own,
// so that it needs no browser or other viewer on the desktop.
class CHelpViewer {
public:
    // The page beside the program: the build tree's help/ first, then the
    // installed share/brisko/help/; empty when neither exists.
    static QString HelpFile();
    // Where HelpFile looks, in its order.
    static QStringList SearchedPaths();

    // Shows the page at its contents in the help window of owner, made at
    // the first call and going with owner; false when there is no page.
    static bool OpenContents(QWidget* owner);
    // The same for the page file; false when it cannot be read.
    static bool OpenFile(QWidget* owner, const QString& file);
    // The help window of owner, or nullptr before the first OpenFile.
    static QTextBrowser* Window(const QWidget* owner);
};
