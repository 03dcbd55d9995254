#include "HelpViewer.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

QString CHelpViewer::HelpFile()
{
    const QDir programDir(QCoreApplication::applicationDirPath());
    const QString candidates[] = {
        QStringLiteral("../help/index.html"),
        QStringLiteral("../share/brisko/help/index.html"),
    };
    for (const QString& candidate : candidates) {
        const QFileInfo file(programDir.filePath(candidate));
        if (file.isFile())
            return file.canonicalFilePath();
    }
    return QString();
}

bool CHelpViewer::OpenContents()
{
    const QString file = HelpFile();
    if (file.isEmpty())
        return false;
    QUrl url = QUrl::fromLocalFile(file);
    url.setFragment(QStringLiteral("contents"));
    return QDesktopServices::openUrl(url);
}
