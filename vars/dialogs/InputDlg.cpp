#include "InputDlg.h"

#include "Atof.h"
#include "DialogBuilder.h"
#include "resource.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

int CInputDlg::s_nAsking = 0;

CInputDlg::CInputDlg(QWidget* parent)
    : QDialog(parent), m_pEdit(nullptr)
{
    // No owner, but the main window stays on top: so must the question.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowStaysOnTopHint);
    const QSize client = BuildDialog(this, *FindDialogTemplate(IDD_INPUT));
    setFixedSize(client);
    m_pEdit = static_cast<QLineEdit*>(GetDlgItem(this, IDC_VALUE));
    // Nothing beside the field says what it is for: it goes by the caption.
    m_pEdit->setAccessibleName(windowTitle());
    for (int nID : { IDOK, IDCANCEL }) {
        auto* button = static_cast<QPushButton*>(GetDlgItem(this, nID));
        connect(button, &QPushButton::clicked, this, [this, nID] { OnCommand(nID); });
    }
}

void CInputDlg::OnCommand(int nID)
{
    if (nID == IDOK)
        OnOK();
    else if (nID == IDCANCEL)
        OnCancel();
}

void CInputDlg::OnOK()
{
    DoDataExchange(true);
    accept();
}

void CInputDlg::OnCancel() { reject(); }

void CInputDlg::DoDataExchange(bool bSaveAndValidate)
{
    if (bSaveAndValidate)
        m_strValue = m_pEdit->text();
    else
        m_pEdit->setText(m_strValue);
}

int CInputDlg::DoModal()
{
    DoDataExchange(false);
    m_pEdit->selectAll();
    m_pEdit->setFocus();
    // No owner: centred on the screen that holds the pointer.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        move(area.center() - rect().center());
    }
    ++s_nAsking;
    const int result = exec();   // Escape and the close box reject it too
    --s_nAsking;
    return result == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CInputDlg::AskValue(const QString& name, CalcValue& answer)
{
    CInputDlg dlg;
    dlg.m_strValue = name;
    if (dlg.DoModal() != IDOK)
        return false;
    answer = CalcValue::Real(CalcAtof(dlg.m_strValue.toUtf8().constData()));
    return true;
}
