#pragma once

#include <QString>

// The help: one HTML page, opened with the desktop's own viewer.
class CHelpViewer {
public:
    // The page beside the program: the build tree's help/ first, then the
    // installed share/brisko/help/; empty when neither exists.
    static QString HelpFile();
    // Opens the page at its contents; false when there is no page or the
    // desktop has no viewer for it.
    static bool OpenContents();
};
