#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QProcess;
class QTimer;

// The desktop clipboard in plain text, UTF-8 on this side.
//
// Reading asks the clipboard's owner, another program that may be slow or
// never answer; it must never hold up the window. So a read is started and
// its handler runs later from the event loop (or at once where the answer
// is at hand: our own clipboard, the in-process one of the offscreen
// platform). One read at a time; one that gets no answer within
// m_nTimeoutMs gives up as "no text".
class CClipboard : public QObject {
public:
    // bText false: no text (no owner, no text format, no answer in time).
    // An empty text is a text.
    typedef std::function<void(bool bText, const QByteArray& text)> ReadHandler;

    explicit CClipboard(QObject* parent = nullptr);
    ~CClipboard() override;

    // Starts a read; done runs once, possibly before this returns. False,
    // and done never runs, while another read is pending.
    bool ReadText(ReadHandler done);
    bool IsReading() const { return m_bReading; }
    // Drops a pending read; its handler never runs.
    void CancelRead();

    static bool SetText(const QByteArray& text);

    // In a Wayland session the X clipboard that XWayland offers can be stale
    // until an X window has the focus: the compositor's clipboard is read
    // through this command (wl-paste) instead. Empty: not a Wayland session.
    // When the program is missing or cannot reach the compositor, the X
    // clipboard is read.
    QStringList m_waylandPaste;
    int m_nTimeoutMs;        // without progress for this long a read gives up

    // The wl-paste command line when WAYLAND_DISPLAY is set and the windows
    // go through X (XWayland) or Wayland itself; empty otherwise.
    static QStringList DefaultWaylandPaste();

private:
    class CX11Reader;

    void StartWaylandPaste();
    void OnPasteFinished(int nExitCode, bool bCrashed);
    void StartX11Read();
    void ReadDirect();
    void Finish(bool bText, const QByteArray& text);
    void OnTimeout();

    ReadHandler m_done;
    bool m_bReading;
    std::unique_ptr<CX11Reader> m_pX11;
    QProcess* m_pPaste;      // the running wl-paste, while one runs
    QTimer* m_pTimer;
};
