#pragma once

#include <QClipboard>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <functional>

// The expression editor: a plain text editor whose pastes and drops the
// window vets. Qt's own paste reads the clipboard there and then, waiting
// for its owner as long as that takes, and puts in any length; its context
// menu reads the whole text too, only to enable 貼り付け, and a drag reads
// it at every move. Here a paste (Ctrl+V, Shift+Insert, the context menu,
// the middle button) reads nothing: it goes to the paste handler, which
// reads when the owner answers and puts in what fits. A drop goes in when
// the insert guard lets it. Without handlers it pastes and drops as any
// plain text editor.
class CExprEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    // A paste of mode's clipboard (Selection: the middle button or
    // Ctrl+Shift+Insert on X11) in place of at's selection, where the caret
    // was when it was asked.
    typedef std::function<void(QClipboard::Mode mode, const QTextCursor& at)> PasteHandler;
    // Whether text may go in at; false refuses it, and the guard says why.
    typedef std::function<bool(const QString& text, const QTextCursor& at)> InsertGuard;

    explicit CExprEdit(QWidget* parent = nullptr);

    void SetPasteHandler(PasteHandler handler) { m_onPaste = std::move(handler); }
    void SetInsertGuard(InsertGuard guard) { m_guard = std::move(guard); }

    // Puts text in place of at's selection as a paste does: one edit, which
    // one Ctrl+Z takes back, and the caret after it.
    void InsertAt(QTextCursor at, const QString& text);

protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* e) override;

private:
    PasteHandler m_onPaste;
    InsertGuard m_guard;
    bool m_bMoveWithin = false;    // the drop being made moves text within this editor
    bool m_bDropRefused = false;   // the guard refused the drop being made
};
