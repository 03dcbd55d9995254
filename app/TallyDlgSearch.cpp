#include "TallyDlg.h"

#include "CalcEngine.h"
#include "Vigil.h"
#include "VigilEval.h"
#include "resource.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// A launcher's query is answered, never acted on: no definition, no
// assignment gets through, whatever the options say.
int RefuseDefinition(const char*, CalcValue&, void*, int) { return -1; }

} // namespace

// The desktop launcher's service (brisko-search) asks here, so that its
// answers use the window's options and variables.
void CTallyDlg::ServeSearch()
{
    Vigil_ServeSearch([this](const QByteArray& text) { return SearchEvaluate(text); }, ID_OPEN_TEXT);
}

std::string CTallyDlg::SearchEvaluate(const QByteArray& text)
{
    // The scanner's state belongs to the evaluation the prompt holds.
    if (EvaluationSuspended())
        return VIGIL_BUSY_ANSWER;
    const CalcDefineHook hook = GetDefineHook();
    SetDefineHook(&RefuseDefinition);
    CalcResult result;
    const int ok = CalcEvaluate(text.constData(), static_cast<size_t>(text.size()), ForeignTextOptions(), nullptr,
                                result) >= 0;
    SetDefineHook(hook);
    return VigilEvalAnswer(ok, result.value, result.errorCode);
}

// The launcher's second action: the expression in the editor and the window
// shown, as the tray menu's 表示 shows it.
void CTallyDlg::OnOpenText()
{
    QByteArray text;
    if (!Vigil_TakeOpenText(&text) || EvaluationSuspended())
        return;
    UpdateData(true);
    m_strExpr = text;
    UpdateData(false);
    OnShow();
    // Where the user goes on typing.
    if (m_pEditor) {
        m_pEditor->moveCursor(QTextCursor::End);
        m_pEditor->setFocus();
    }
}
