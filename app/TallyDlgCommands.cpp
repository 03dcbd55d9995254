#include "TallyDlg.h"

#include "CalcEngine.h"
#include "CalcText.h"
#include "HelpViewer.h"
#include "InputDlg.h"
#include "PinAccessible.h"
#include "resource.h"
#include "ResStrings.h"
#include "Utf8Cut.h"

#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSystemTrayIcon>
#include <QTextBlock>
#include <QTextCursor>

const CTallyDlg::CommandEntry CTallyDlg::s_commandMap[] = {
    { ID_QUIT,          &CTallyDlg::OnQuit },           // 32771
    { ID_PIN,           &CTallyDlg::OnPin },            // 32772
    { ID_SHOW,          &CTallyDlg::OnShow },           // 32773, also the tray's double click
    { ID_ERASE,         &CTallyDlg::OnErase },          // 32774
    { ID_CLIP_INPUT,    &CTallyDlg::OnClipInput },      // 32775, also the tray's left press
    { ID_CLIP_OUTPUT,   &CTallyDlg::OnClipOutput },     // 32776
    { ID_CALC_LINE,     &CTallyDlg::OnCalcLine },       // 32777
    { ID_CALC_ALL,      &CTallyDlg::OnCalcAll },        // 32778, also the "＝" button
    { ID_SHOW_VARS,     &CTallyDlg::OnShowVars },       // 32779
    { ID_CLEAR_VARS,    &CTallyDlg::OnClearVars },      // 32780
    { ID_AUTO_DEFINE,   &CTallyDlg::OnAutoDefine },     // 32781
    { ID_USE_VARIABLES, &CTallyDlg::OnUseVariables },   // 32782
    { ID_ASK_ON_DEFINE, &CTallyDlg::OnAskOnDefine },    // 32783
    { ID_FONT,          &CTallyDlg::OnFont },           // 32784
    { ID_ALLOW_RETURN,  &CTallyDlg::OnAllowReturn },    // 32786
    { ID_MENU,          &CTallyDlg::OnMenu },           // 32787, the "ﾒﾆｭｰ" button
    { ID_HELP_CONTENTS, &CTallyDlg::OnHelpContents },   // 32788
    { ID_OPEN_TEXT,     &CTallyDlg::OnOpenText },       // 32789, from the desktop's launcher
    { ID_APP_ABOUT,     &CTallyDlg::OnAppAbout },       // 57664
    { ID_INSTANT,       &CTallyDlg::OnInstant },        // 102, from the trigger
    { IDOK,             &CTallyDlg::OnIDOK },           // the "終了" button
    { IDCANCEL,         &CTallyDlg::OnIDCANCEL },       // Escape and closing
};

// Whatever sent it, a number always does the same thing.
void CTallyDlg::OnCommand(int nID)
{
    for (const CommandEntry& entry : s_commandMap)
        if (entry.nID == nID) {
            (this->*entry.pfnHandler)();
            return;
        }
}

bool CTallyDlg::EvaluationSuspended()
{
    return CInputDlg::IsAsking();
}

CalcOptions CTallyDlg::EditorOptions() const { return { m_bUseVariables, m_bAutoDefine }; }
CalcOptions CTallyDlg::ForeignTextOptions() const { return { m_bUseVariables, 0 }; }

int CTallyDlg::Evaluate(const QByteArray& text, const CalcOptions& options, CalcResult& result)
{
    m_varListDlg.SetInputAtDefine(m_bAskOnDefine);
    return CalcEvaluate(text.constData(), qstrlen(text.constData()), options, &m_varListDlg, result);
}

void CTallyDlg::EvaluateText(const QByteArray& text, const CalcOptions& options, int& nErrorPos)
{
    CalcResult result;
    const int ok = Evaluate(text, options, result) >= 0;
    char answer[RESULT_TEXT_SIZE];
    FormatAnswerText(ok, result.value, result.errorCode, answer, sizeof answer);
    m_strAnswer = answer;
    nErrorPos = ok ? 0 : result.errorPosition;
    m_trayIcon.SetTip(QString::fromUtf8(m_strAnswer));
}

void CTallyDlg::OnCalcLine()
{
    if (EvaluationSuspended())
        return;
    UpdateData(true);
    const QTextCursor cursor = m_pEditor->textCursor();
    const QTextBlock line = m_pEditor->document()->findBlock(cursor.selectionStart());
    const QByteArray text = line.text().toUtf8();
    // An empty line, or one too long for the line buffer, changes nothing.
    if (text.isEmpty() || text.size() >= 512)
        return;
    int nErrorPos;
    EvaluateText(text, EditorOptions(), nErrorPos);
    UpdateData(false);
}

void CTallyDlg::OnCalcAll()
{
    if (EvaluationSuspended())
        return;
    UpdateData(true);
    int nErrorPos;
    EvaluateText(m_strExpr, EditorOptions(), nErrorPos);
    UpdateData(false);
    SelectInEditor(nErrorPos);
    m_pEditor->ensureCursorVisible();
    m_pEditor->setFocus();
}

// The error position counts bytes of UTF-8; the editor selects the whole
// character that holds the byte before it.
void CTallyDlg::SelectInEditor(int nErrorPos)
{
    QTextCursor cursor(m_pEditor->document());
    if (nErrorPos <= 0) {
        cursor.select(QTextCursor::Document);
        m_pEditor->setTextCursor(cursor);
        return;
    }
    const QByteArray& text = m_strExpr;
    int byte = nErrorPos - 1;
    if (byte >= text.size()) {
        cursor.movePosition(QTextCursor::End);
        m_pEditor->setTextCursor(cursor);
        return;
    }
    byte = static_cast<int>(Utf8Cut(text.constData(), static_cast<size_t>(byte)));
    int end = byte + 1;
    while (end < text.size() && Utf8Continues(text[end]))
        ++end;
    const int start = QString::fromUtf8(text.constData(), byte).length();
    const int length = QString::fromUtf8(text.constData() + byte, end - byte).length();
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    m_pEditor->setTextCursor(cursor);
}

void CTallyDlg::OnErase()
{
    UpdateData(true);
    m_strExpr.clear();
    UpdateData(false);
}

// The action holds the check state; the toolbar button follows it.
void CTallyDlg::ToggleOption(int& bFlag, int nID)
{
    bFlag = bFlag ? 0 : 1;
    CheckAction(nID, bFlag != 0);
}

void CTallyDlg::OnAutoDefine() { ToggleOption(m_bAutoDefine, ID_AUTO_DEFINE); }
void CTallyDlg::OnUseVariables() { ToggleOption(m_bUseVariables, ID_USE_VARIABLES); }
void CTallyDlg::OnAskOnDefine() { ToggleOption(m_bAskOnDefine, ID_ASK_ON_DEFINE); }

void CTallyDlg::OnShowVars()
{
    if (!m_varListDlg.IsCreated())
        return;
    if (!m_bVarListShown) {
        const QRect frame = frameGeometry();
        m_varListDlg.move(frame.left(), frame.top() + frame.height());
        m_bVarListShown = true;
    }
    m_varListDlg.showNormal();
    m_varListDlg.raise();
    m_varListDlg.activateWindow();
}

void CTallyDlg::OnClearVars() { m_varListDlg.ClearAll(); }

void CTallyDlg::OnFont()
{
    if (!m_pEditor)
        return;
    // No owner, but above the main window, which stays on top.
    QFontDialog dialog(m_pEditor->font());
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_font = dialog.selectedFont();
    m_pEditor->setFont(m_font);
    m_resultTip.SetFont(m_font, true);
}

void CTallyDlg::OnAllowReturn()
{
    m_bWantReturn = !m_bWantReturn;
    CheckAction(ID_ALLOW_RETURN, m_bWantReturn);
}

// Without its file the help says so, rather than nothing happening.
void CTallyDlg::OnHelpContents()
{
    if (CHelpViewer::OpenContents(this))
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Brisko"), QString::fromUtf8(LoadResString(IDS_NO_HELP)),
                    QMessageBox::Ok, this);
    QStringList text{ QString::fromUtf8(LoadResString(IDS_HELP_SEARCHED)) };
    text << CHelpViewer::SearchedPaths();
    box.setInformativeText(text.join(QLatin1Char('\n')));
    box.exec();
}

void CTallyDlg::OnAppAbout()
{
    UpdateData(true);
    m_strAnswer = LoadResString(IDS_ABOUT);
    UpdateData(false);
}

void CTallyDlg::OnShow()
{
    if (isVisible() && !isMinimized())
        return;
    showNormal();
    raise();
    activateWindow();
}

void CTallyDlg::OnQuit()
{
    // Posted, as the close request would be: the current command ends first.
    QMetaObject::invokeMethod(this, [this] { close(); }, Qt::QueuedConnection);
}

void CTallyDlg::OnPin()
{
    // The chrome is painted whole on every paint, but Qt clips a paint to
    // what was invalidated: the whole window, so the new pin shows.
    m_bPinned = m_bPinned ? 0 : 1;
    CheckAction(ID_PIN, m_bPinned != 0);
    if (m_pPinAccessible)
        m_pPinAccessible->StateChanged();
    if (m_bPinned) {
        if (isVisible())
            update();
        else
            showNormal();
    } else if (isVisible()) {
        if (m_bAppActive)
            update();
        else
            HideWindow();
    }
}

// With no notification area nothing could bring a hidden window back, so
// it is minimised instead.
void CTallyDlg::HideWindow()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        hide();
    else
        showMinimized();
}

void CTallyDlg::OnIDOK() { OnOK(); }
void CTallyDlg::OnIDCANCEL() { OnCancel(); }
