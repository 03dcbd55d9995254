#pragma once

#include <QString>

class CTallyDlg;

// Starts the program once per user and runs the main window until it ends.
class CTallyApp {
public:
    CTallyApp() = default;

    // Always false: when it returns, the main window has run and closed.
    bool InitInstance();

    CTallyDlg* m_pMainWnd = nullptr;   // while the main window runs
    int m_nExitCode = 0;               // 1 when another copy runs or the window was refused

    static const char* const s_instanceName;   // the single-instance marker
};
