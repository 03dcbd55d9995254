#pragma once

#include <QString>

// The per-user marker that a copy is running: a lock the operating system
// lets go of when the process ends, however it ends.
class CSingleInstance {
public:
    CSingleInstance() = default;
    ~CSingleInstance() { Close(); }
    CSingleInstance(const CSingleInstance&) = delete;
    CSingleInstance& operator=(const CSingleInstance&) = delete;

    // True when this process now holds the marker named name; false when
    // another copy holds it (AnotherCopyRuns) or it cannot be made, with
    // the reason for people in ErrorText either way.
    bool Create(const QString& name);
    void Close();
    bool AnotherCopyRuns() const { return m_bAnotherCopy; }
    QString ErrorText() const { return m_strError; }

    // The private per-user directory for run-time files, shared with the
    // trigger channel. Empty when none can be used safely.
    static QString RuntimeDir(QString* why = nullptr);

private:
    int m_fd = -1;
    bool m_bAnotherCopy = false;
    QString m_strError;
};
