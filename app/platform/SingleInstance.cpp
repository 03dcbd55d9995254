#include "SingleInstance.h"

#include <QByteArray>
#include <QDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

QString CSingleInstance::RuntimeDir()
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir(QString::fromLocal8Bit(xdg)).exists())
        return QString::fromLocal8Bit(xdg);

    // A directory in /tmp could have been made by someone else: use it only
    // when it is ours and closed to everybody else.
    const QByteArray path = QByteArray("/tmp/brisko-") + QByteArray::number(static_cast<qulonglong>(getuid()));
    if (mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st;
    if (lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()
        || (st.st_mode & 077) != 0)
        return QString();
    return QString::fromLocal8Bit(path);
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
