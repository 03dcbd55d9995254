#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLocalServer;
class QLocalSocket;

// The per-user local trigger channel: a socket in the user's private
// run-time directory. A peer of the same user that writes the line
// "instant\n" triggers the command; anything else is dropped.
class CVigilChannel : public QObject {
public:
    CVigilChannel() = default;
    ~CVigilChannel() override { Close(); }

    // True when listening; otherwise *why says what stopped it.
    bool Listen(QWidget* window, unsigned int nCommand, QString* why);
    void Close();
    bool IsListening() const { return m_pServer != nullptr; }

    // The user's private run-time directory: $XDG_RUNTIME_DIR when it is
    // ours and closed to others, else /tmp/brisko-<uid> made with mode 0700;
    // empty (with *why) when neither can be used safely.
    static QString RuntimeDir(QString* why);
    // The socket's path, empty (with *why) when there is no private
    // directory for it.
    static QString SocketPath(QString* why);
    // Writes the trigger line to the listening copy; 0 on success.
    static int Send(QString* error);

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    QLocalServer* m_pServer = nullptr;
    QString m_strPath;
    QPointer<QWidget> m_pWindow;
    unsigned int m_nCommand = 0;
};
