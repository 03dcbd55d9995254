// Shows the toolbar on a dark face on a real X display, one option pressed,
// and saves the screen around it enlarged pixel by pixel, for checking the
// 20x12 pictures by eye.

#include "LoadToolBarResource.h"
#include "MainToolBar.h"
#include "resource.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QPalette>
#include <QScreen>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);
    QApplication::setPalette(QPalette(QColor(0x2b, 0x2b, 0x2b)));

    QWidget window;
    CMainToolBar toolBar;
    toolBar.Create(&window, IDC_TOOLBAR);
    if (!LoadToolBarResource(toolBar, IDR_TOOLBAR))
        return 1;
    toolBar.PressButton(ID_USE_VARIABLES, true);
    toolBar.move(4, 4);
    window.resize(toolBar.size() + QSize(8, 8));
    window.move(60, 60);
    window.show();

    QEventLoop loop;
    QTimer::singleShot(700, &loop, &QEventLoop::quit);
    loop.exec();
    const QRect frame = window.frameGeometry().adjusted(-8, -8, 8, 8);
    const QPixmap shot =
        QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    return shot.scaled(shot.size() * 3, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                   .save(dir + QStringLiteral("/toolbar-dark.png"))
               ? 0
               : 1;
}
