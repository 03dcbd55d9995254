#pragma once

#include <QByteArray>
#include <QClipboard>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class CDataControlRead;
class QProcess;
class QSocketNotifier;
class QTimer;

// The desktop clipboard in plain text, UTF-8 on this side.
//
// Reading asks the clipboard's owner, another program that may be slow,
// never answer, or answer a few bytes at a time without end; it must never
// hold up the window. So a read is started and its handler runs later from
// the event loop (or at once where the answer is at hand: our own
// clipboard, the in-process one of the offscreen platform). One read at a
// time, each with a deadline counted from its request: the answer must
// begin within m_nTimeoutMs and then keep a pace that any honest owner
// beats by far. A read past it is abandoned as "no text".
class CClipboard : public QObject {
public:
    // bText false: no text (no owner, no text format, no answer in time).
    // An empty text is a text.
    typedef std::function<void(bool bText, const QByteArray& text)> ReadHandler;

    // mode Selection reads the primary selection (X11), as the middle
    // button pastes it.
    explicit CClipboard(QObject* parent = nullptr, QClipboard::Mode mode = QClipboard::Clipboard);
    ~CClipboard() override;

    // Asks for a read; done runs once, possibly before this returns. While
    // a read is pending the request waits for its end and then gets a read
    // of its own, since the clipboard may have changed since that one was
    // asked: the requests that wait together share it, and a second one of
    // the same nRequester takes the first one's place.
    void ReadText(int nRequester, ReadHandler done);
    bool IsReading() const { return m_bReading; }
    // Drops the pending read and the requests waiting; no handler runs.
    void CancelRead();

    static bool SetText(const QByteArray& text);

    // In a Wayland session the X clipboard that XWayland offers can be stale
    // until an X window has the focus (sway): the compositor's clipboard is
    // read instead, on a connection of our own through its data-control
    // protocol (m_bDataControl). A compositor without it (mutter) keeps the
    // X clipboard in step: that is read where the windows go through X,
    // else this command (wl-paste). Empty: not a Wayland session. When the
    // program is missing or cannot reach the compositor, the X clipboard is
    // read.
    QStringList m_waylandPaste;
    bool m_bDataControl;     // try data-control first; where none is offered, X or wl-paste
    int m_nTimeoutMs;        // for the answer to begin; each byte received adds to it

    // The wl-paste command line when WAYLAND_DISPLAY is set and the windows
    // go through X (XWayland) or Wayland itself; empty otherwise.
    static QStringList DefaultWaylandPaste();

private:
    class CX11Reader;
    struct Request {
        int nRequester;
        ReadHandler done;
    };

    void StartRead();
    void StartDataControl();
    void OnDataControl(int nResult);
    void StopDataControl();
    void StartWaylandPaste();
    void OnPasteFinished(int nExitCode, bool bCrashed);
    void StartX11Read();
    void ReadDirect();
    void OnProgress(qsizetype nBytes);
    void StopRead();
    void Finish(bool bText, const QByteArray& text);
    void OnTimeout();

    QClipboard::Mode m_mode;
    std::vector<Request> m_reading;   // served by the pending read
    std::vector<Request> m_waiting;   // served by the read after it
    bool m_bReading;
    QElapsedTimer m_readClock;        // since the pending read was asked
    std::unique_ptr<CX11Reader> m_pX11;
    std::unique_ptr<CDataControlRead> m_pDataControl;   // the read through data-control, while one runs
    QSocketNotifier* m_pDataNotifier;                   // on the descriptor it waits for
    unsigned m_nDataControlReads = 0;                   // reads started, to know a deferred answer's own
    QProcess* m_pPaste;      // the running wl-paste, while one runs
    QTimer* m_pTimer;        // the pending read's deadline
};
