#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;

// The per-user local trigger channel: a socket in the user's private
// run-time directory. A peer of the same user that sends a request (see
// VigilProtocol.h) triggers the command, or the show command for a show
// request; anything else is dropped. However peers behave, the channel
// stays open: a bounded number are served at once, each for a short time,
// and a failed accept is retried.
class CVigilChannel : public QObject {
public:
    CVigilChannel();
    ~CVigilChannel() override;

    // True when listening; otherwise *why says what stopped it. With
    // nShowCommand 0 show requests are refused.
    bool Listen(QWidget* window, unsigned int nCommand, unsigned int nShowCommand, QString* why);
    void Close();
    bool IsListening() const { return m_nListenFd >= 0; }

    // The request behind the command last posted, taken once: true with
    // its text when it came with one, false for the clipboard (or when
    // nothing came through the channel).
    bool TakeText(QByteArray* text);

    // The desktop launcher's requests. An eval request is answered at once
    // with evaluator's line (VigilEval.h), which must change nothing and
    // return quickly; an open request posts nOpenCommand, whose handler
    // takes its text with TakeOpenText. Until this is called both are
    // refused; it stays through Close and Listen.
    typedef std::function<std::string(const QByteArray& text)> Evaluator;
    void ServeSearch(Evaluator evaluator, unsigned int nOpenCommand);
    bool TakeOpenText(QByteArray* text);

    static QString SocketPath(QString* why);

    static const int MAX_PEERS = 16;      // more at once: the oldest is let go
    static const int PEER_IDLE_MS = 1000; // a peer silent this long is let go
    static const int PEER_TOTAL_MS = 3000;

private:
    struct Peer;
    enum Request { RQ_NONE, RQ_CLIPBOARD, RQ_TEXT, RQ_SHOW, RQ_OPEN, RQ_EVAL };

    void OnAcceptable();
    void OnReadable(Peer* peer);
    void OnPeerTimer();
    void Drop(Peer* peer);
    // The whole request the buffer holds, with its text for RQ_TEXT,
    // RQ_OPEN and RQ_EVAL;
    // RQ_NONE while it is incomplete, and with *bad when it never will be.
    Request Judge(const Peer* peer, QByteArray* text, bool* bad) const;
    void Take(Request request, QByteArray text);

    int m_nListenFd = -1;
    QSocketNotifier* m_pAcceptNotifier = nullptr;
    QTimer m_acceptRetry;                    // after a failed accept (no descriptors left)
    QTimer m_peerTimer;                      // lets idle peers go
    std::vector<std::unique_ptr<Peer>> m_peers;   // oldest first
    QString m_strPath;
    QPointer<QWidget> m_pWindow;
    unsigned int m_nCommand = 0;
    unsigned int m_nShowCommand = 0;

    bool m_bPosted = false;     // a command is on its way and not yet taken
    bool m_bHasText = false;    // what that command is to evaluate
    QByteArray m_text;

    Evaluator m_evaluator;
    unsigned int m_nOpenCommand = 0;
    bool m_bOpenPosted = false; // an open command is on its way with m_openText
    QByteArray m_openText;
};
