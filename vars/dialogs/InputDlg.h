#pragma once

#include "CalcValue.h"

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for one number; the edit field starts with the identifier's name,
// wholly selected, since nothing else in the dialog says which variable is meant.
class CInputDlg : public QDialog {
    Q_OBJECT
public:
    explicit CInputDlg(QWidget* parent = nullptr);

    int DoModal();   // IDOK or IDCANCEL

    // The whole question: true with the answer (always a real) unless cancelled.
    static bool AskValue(const QString& name, CalcValue& answer);

    // A question is open: an evaluation waits in it, so no other may start.
    static bool IsAsking() { return s_nAsking > 0; }

    QString m_strValue;

protected:
    void DoDataExchange(bool bSaveAndValidate);
    void OnCommand(int nID);
    void OnOK();
    void OnCancel();

private:
    QLineEdit* m_pEdit;
    static int s_nAsking;
};
