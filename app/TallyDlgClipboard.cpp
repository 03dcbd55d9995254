#include "TallyDlg.h"

#include "CalcEngine.h"
#include "CalcText.h"
#include "ResStrings.h"
#include "Session.h"
#include "Vigil.h"
#include "resource.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>

#include <cstdio>
#include <cstring>

namespace {

// The editor lays out a whole line at every repaint (each caret blink): a
// line longer than this makes the window sluggish, and a few megabytes in
// all make filling it slow. Larger texts are evaluated whole but not shown.
const int MAX_EDITOR_LINE = 10000;           // characters, about bytes for expressions
const int MAX_EDITOR_TEXT = 1000000;         // bytes

bool FitsTheEditor(const QByteArray& text)
{
    if (text.size() > MAX_EDITOR_TEXT)
        return false;
    const char* p = text.constData();
    const char* end = p + text.size();
    while (p < end) {
        const void* nl = std::memchr(p, '\n', static_cast<size_t>(end - p));
        const char* lineEnd = nl ? static_cast<const char*>(nl) : end;
        if (lineEnd - p > MAX_EDITOR_LINE)
            return false;
        p = lineEnd + 1;
    }
    return true;
}

// Whether text, put in place of [nStart, nEnd) of the editor's text, leaves
// the editor as FitsTheEditor would have it: the lines the text makes, with
// the rest of the lines it lands in, and the whole. Long lines elsewhere
// were typed and refuse nothing.
bool FitsTheEditorAt(const QString& editor, int nStart, int nEnd, const QByteArray& text)
{
    if (text.size() > MAX_EDITOR_TEXT)
        return false;
    const QStringView all(editor);
    const qsizetype lineStart = nStart > 0 ? all.lastIndexOf(u'\n', nStart - 1) + 1 : 0;
    qsizetype lineEnd = all.indexOf(u'\n', nEnd);
    if (lineEnd < 0)
        lineEnd = all.size();
    const QByteArray lines = all.mid(lineStart, nStart - lineStart).toUtf8() + text
                             + all.mid(nEnd, lineEnd - nEnd).toUtf8();
    const qsizetype rest = all.left(lineStart).toUtf8().size() + all.mid(lineEnd).toUtf8().size();
    return rest + lines.size() <= MAX_EDITOR_TEXT && FitsTheEditor(lines);
}

QByteArray TooLongNote(qsizetype nBytes)
{
    char note[200];
    std::snprintf(note, sizeof note, LoadResString(IDS_CLIP_TOO_LONG), static_cast<long long>(nBytes));
    return note;
}

} // namespace

// The clipboard's owner answers when it will: the commands ask for a read
// and do their work when the text arrives. A trigger while a read is
// pending waits for its end and reads then; repeats of one command while it
// waits count once, so a burst never queues up behind a slow owner.
void CTallyDlg::OnClipInput()
{
    if (EvaluationSuspended())
        return;
    m_clipboard.ReadText(ID_CLIP_INPUT, [this](bool bText, const QByteArray& text) {
        if (bText)
            ClipInputText(text);
    });
}

void CTallyDlg::ClipInputText(const QByteArray& text)
{
    // A prompt may have opened while the owner took its time.
    if (EvaluationSuspended())
        return;
    UpdateData(true);
    int nErrorPos;
    EvaluateText(text, ForeignTextOptions(), nErrorPos);
    if (FitsTheEditor(text))
        m_strExpr = text;
    else
        m_strExpr = TooLongNote(text.size()) + LoadResString(IDS_CLIP_EVALUATED);
    UpdateData(false);
}

// Qt's paste would read the clipboard there and then, waiting for its owner
// with the window frozen, and put in any length: a line of megabytes takes
// seconds to lay out. Repeats while the read waits count once, as for the
// commands.
void CTallyDlg::OnEditorPaste(QClipboard::Mode mode, const QTextCursor& at)
{
    CClipboard& clipboard = mode == QClipboard::Selection ? m_selection : m_clipboard;
    clipboard.ReadText(ID_EDIT_PASTE, [this, at](bool bText, const QByteArray& text) {
        // A prompt may have opened meanwhile: its evaluation writes the
        // editor back when it ends.
        if (bText && !EvaluationSuspended() && EditorTakes(text, at))
            m_pEditor->InsertAt(at, QString::fromUtf8(text));
    });
}

// The editor is left as it was, caret and undo included; the note takes the
// answer's place, where the window shows what it has to say.
bool CTallyDlg::EditorTakes(const QByteArray& text, const QTextCursor& at)
{
    if (FitsTheEditorAt(m_pEditor->toPlainText(), at.selectionStart(), at.selectionEnd(), text))
        return true;
    m_strAnswer = TooLongNote(text.size());
    SetControlText(m_pAnswer, m_strAnswer);
    return false;
}

void CTallyDlg::OnClipOutput()
{
    UpdateData(true);
    CClipboard::SetText(m_strAnswer);
}

void CTallyDlg::OnInstant()
{
    // The request behind this command is taken first, also when it is
    // refused: a request left waiting would swallow every later one.
    QByteArray sent;
    const bool bSentText = Vigil_TakeInstantText(&sent);
    if (EvaluationSuspended())
        return;
    if (bSentText) {
        InstantEvaluate(sent);
        return;
    }
    m_clipboard.ReadText(ID_INSTANT, [this](bool bText, const QByteArray& text) {
        if (bText)
            InstantEvaluate(text);
    });
}

void CTallyDlg::InstantEvaluate(const QByteArray& expr)
{
    if (EvaluationSuspended())
        return;
    CalcResult result;
    const int ok = Evaluate(expr, ForeignTextOptions(), result) >= 0;
    char display[DISPLAY_TEXT_SIZE];
    FormatInstantText(expr.constData(), ok, result.value, result.errorCode, display, sizeof display);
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
        return CentredTopLeft(screen->geometry(), size)
               + QPoint(size.width() - CResultTip::OVERLAP, size.height() - CResultTip::OVERLAP);
    }
    return QCursor::pos();
}
