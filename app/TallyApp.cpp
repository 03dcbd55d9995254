/*
 * Takes the single-instance marker, then either reports why that failed or runs the main window
 * modally while holding it; both paths return false and leave the outcome in m_nExitCode.
 */
#include "TallyApp.h"

#include "QtTranslations.h"
#include "ResStrings.h"
#include "SingleInstance.h"
#include "TallyDlg.h"
#include "resource.h"

#include <QMessageBox>

#include <cstdio>

const char* const CTallyApp::s_instanceName = "TallyRunning";

bool CTallyApp::InitInstance()
{
    InstallQtTranslations();
    CSingleInstance marker;
    if (!marker.Create(QString::fromLatin1(s_instanceName))) {
        // Say what really stopped us: "already running" only when a copy
        // holds the lock, anything else is a fault of the run-time directory.
        std::fprintf(stderr, "brisko: %s\n", marker.ErrorText().toLocal8Bit().constData());
        const bool running = marker.AnotherCopyRuns();
        QMessageBox box(running ? QMessageBox::NoIcon : QMessageBox::Critical, QStringLiteral("Brisko"),
                        running ? QString::fromUtf8("プログラムはすでに起動されている可能性があります。")
                                : QString::fromUtf8(LoadResString(IDS_CANNOT_START)) + QLatin1Char('\n')
                                      + marker.ErrorText(),
                        QMessageBox::Ok);
        box.exec();
        m_nExitCode = 1;
        return false;
    }
    CTallyDlg dlg;
    m_pMainWnd = &dlg;
    // Only a refused creation gives -1; IDOK and IDCANCEL both leave the exit code at 0.
    if (dlg.DoModal() < 0)
        m_nExitCode = 1;
    // dlg is local to this function, so the member would dangle after the return.
    m_pMainWnd = nullptr;
    // Held until the modal run is over, so that a second start meanwhile fails in Create.
    marker.Close();
    return false;
}
