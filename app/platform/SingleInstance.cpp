/*
 * Holds an exclusive flock on a lock file in the per-user run-time directory for as long as its
 * descriptor stays open. Create finds the directory, opens the file, checks what was opened and
 * then locks it; Close gives the lock up by closing the descriptor. Failures after the open close
 * the descriptor first, so m_fd is set only while the lock is held.
 */
#include "SingleInstance.h"

#include "RuntimeDir.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString CSingleInstance::RuntimeDir(QString* why)
{
    std::string reason;
    const std::string dir = BriskoRuntimeDir(&reason);
    if (dir.empty() && why)
        *why = QString::fromStdString(reason);
    return QFile::decodeName(QByteArray::fromStdString(dir));
}

bool CSingleInstance::Create(const QString& name)
{
    // A lock this object already holds must go first: flock would refuse a second descriptor on
    // the same file, even within one process, and that would look like another copy.
    Close();
    m_bAnotherCopy = false;
    const QString dir = RuntimeDir(&m_strError);
    if (dir.isEmpty())
        return false;
    const QString file = dir + QLatin1Char('/') + name + QStringLiteral(".lock");
    const QByteArray path = QFile::encodeName(file);
    // O_NONBLOCK: a FIFO put in the lock file's place must not hang us.
    const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        m_strError = errno == ELOOP ? QStringLiteral("the lock file %1 is a symbolic link").arg(file)
                                    : QStringLiteral("cannot open the lock file %1: %2")
                                          .arg(file, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        m_strError = QStringLiteral("the lock file %1 is not a plain file of ours").arg(file);
        close(fd);
        return false;
    }
    // flock is released by the kernel when the process ends, even by SIGKILL.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means someone else holds the lock; other errors leave AnotherCopyRuns false.
        // errno is used up before close, which may overwrite it.
        m_bAnotherCopy = errno == EWOULDBLOCK;
        m_strError = m_bAnotherCopy ? QStringLiteral("another copy is already running")
                                    : QStringLiteral("cannot lock %1: %2")
                                          .arg(file, QString::fromLocal8Bit(std::strerror(errno)));
        close(fd);
        return false;
    }
    m_fd = fd;
    m_strError.clear();
    return true;
}

void CSingleInstance::Close()
{
    // The file stays on disk: were it removed, one process could lock a new file of that name
    // while another still held the old one.
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}
