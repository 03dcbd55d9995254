#include "SingleInstance.h"

#include "VigilChannel.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

QString CSingleInstance::RuntimeDir()
{
    return CVigilChannel::RuntimeDir(nullptr);
}

bool CSingleInstance::Create(const QString& name)
{
    Close();
    const QString dir = RuntimeDir();
    if (dir.isEmpty()) {
        m_strError = QStringLiteral("no private run-time directory");
        return false;
    }
    const QByteArray path = QFile::encodeName(dir + QLatin1Char('/') + name + QStringLiteral(".lock"));
    const int fd = open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_strError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // flock is released by the kernel when the process ends, even by SIGKILL.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_strError = errno == EWOULDBLOCK ? QStringLiteral("already running")
                                          : QString::fromLocal8Bit(std::strerror(errno));
        close(fd);
        return false;
    }
    m_fd = fd;
    m_strError.clear();
    return true;
}

void CSingleInstance::Close()
{
    if (m_fd >= 0) {
        close(m_fd);
        m_fd = -1;
    }
}
