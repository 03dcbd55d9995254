#include "TallyDlg.h"

#include "CalcEngine.h"
#include "CalcText.h"
#include "Clipboard.h"
#include "Session.h"
#include "Vigil.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

void CTallyDlg::OnClipInput()
{
    if (EvaluationSuspended())
        return;
    UpdateData(true);
    QByteArray text;
    if (!CClipboard::GetText(text))
        return;
    m_strExpr = text;
    // Never a define-time prompt from here: the text may come from anywhere.
    const int bAutoDefine = m_bAutoDefine;
    m_bAutoDefine = 0;
    int nErrorPos;
    EvaluateText(text, nErrorPos);
    m_bAutoDefine = bAutoDefine;
    UpdateData(false);
}

void CTallyDlg::OnClipOutput()
{
    UpdateData(true);
    CClipboard::SetText(m_strAnswer);
}

void CTallyDlg::OnInstant()
{
    if (EvaluationSuspended())
        return;
    QByteArray expr;
    if (!Vigil_TakeInstantText(&expr) && !CClipboard::GetText(expr))
        return;
    InstantEvaluate(expr);
}

void CTallyDlg::InstantEvaluate(const QByteArray& expr)
{
    CCharReader reader(expr.constData(), qstrlen(expr.constData()));
    CCalcEngine engine(&reader, &m_varListDlg);
    engine.SetAutoDefine(0);
    engine.SetUseVariables(m_bUseVariables);
    m_varListDlg.m_bInputAtDefine = m_bAskOnDefine;
    CalcValue value;
    const int ok = engine.Evaluate(value) >= 0;
    char display[DISPLAY_TEXT_SIZE];
    FormatInstantText(expr.constData(), ok, value, engine.GetErrorCode(), display, sizeof display);
    m_resultTip.SetText(QString::fromUtf8(display));
    const QPoint point = PointerPosition();
    m_resultTip.ShowAt(&point);
}

// X clients of a Wayland session see the pointer where it last was over an
// X window, not where it is: there the popup shows at the centre of the
// screen that holds the main window, where a user finds it at once.
QPoint CTallyDlg::PointerPosition() const
{
    if (IsWaylandSession()) {
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (!screen)
            return QPoint();
        // ShowAt puts the popup's bottom-right corner OVERLAP past the point.
        const QSize size = m_resultTip.size();
        return screen->geometry().center()
            + QPoint(size.width() / 2 - CResultTip::OVERLAP, size.height() / 2 - CResultTip::OVERLAP);
    }
    return QCursor::pos();
}
