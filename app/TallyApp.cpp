#include "TallyApp.h"

#include "QtTranslations.h"
#include "SingleInstance.h"
#include "TallyDlg.h"

#include <QMessageBox>

const char* const CTallyApp::s_instanceName = "TallyRunning";

bool CTallyApp::InitInstance()
{
    InstallQtTranslations();
    CSingleInstance marker;
    if (!marker.Create(QString::fromLatin1(s_instanceName))) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Brisko"),
                        QString::fromUtf8("プログラムはすでに起動されている可能性があります。"), QMessageBox::Ok);
        box.exec();
        m_nExitCode = 1;
        return false;
    }
    CTallyDlg dlg;
    m_pMainWnd = &dlg;
    if (dlg.DoModal() < 0)
        m_nExitCode = 1;
    m_pMainWnd = nullptr;
    marker.Close();
    return false;
}
