#include "ExprEdit.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>

namespace {

// Whether source is the data of one of the clipboards, and of which: the
// editor's paste passes the clipboard's own object. Asking for it takes a
// word with the X server, never with the owner.
bool ClipboardModeOf(const QMimeData* source, QClipboard::Mode* pMode)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !source)
        return false;
    for (QClipboard::Mode mode : { QClipboard::Clipboard, QClipboard::Selection })
        if (source == clipboard->mimeData(mode)) {
            *pMode = mode;
            return true;
        }
    return false;
}

} // namespace

CExprEdit::CExprEdit(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

void CExprEdit::InsertAt(QTextCursor at, const QString& text)
{
    // Without a block of its own a line would join the typing before it
    // in one undo step.
    at.beginEditBlock();
    at.insertText(text);
    at.endEditBlock();
    setTextCursor(at);
    ensureCursorVisible();
}

// 貼り付け is offered whatever the clipboard holds: to know, Qt reads the
// whole text from its owner, who may take seconds; a paste of no text
// changes nothing. A drag is judged by its formats, which came with it.
bool CExprEdit::canInsertFromMimeData(const QMimeData* source) const
{
    if (!m_onPaste)
        return QPlainTextEdit::canInsertFromMimeData(source);
    QClipboard::Mode mode;
    return ClipboardModeOf(source, &mode) || source->hasText();
}

void CExprEdit::insertFromMimeData(const QMimeData* source)
{
    QClipboard::Mode mode;
    if (m_onPaste && ClipboardModeOf(source, &mode)) {
        m_onPaste(mode, textCursor());
        return;
    }
    // A move within the editor has taken its text out already.
    if (!m_guard || m_bMoveWithin) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    // Read while the drop lasts, as the drag and drop protocol wants it.
    const QString text = source->text();
    if (!m_guard(text, textCursor())) {
        m_bDropRefused = true;
        return;
    }
    InsertAt(textCursor(), text);
}

void CExprEdit::dropEvent(QDropEvent* e)
{
    m_bMoveWithin = e->source() == viewport() && e->dropAction() == Qt::MoveAction;
    m_bDropRefused = false;
    QPlainTextEdit::dropEvent(e);
    m_bMoveWithin = false;
    // Not taken, so that a source that moves its text keeps it.
    if (m_bDropRefused) {
        e->setDropAction(Qt::IgnoreAction);
        e->ignore();
    }
}
