// Shows each dialog with Japanese text on a real X display and saves a
// picture of the screen around it, for checking by eye.

#include "CalcEngine.h"
#include "InputDlg.h"
#include "VarListDlg.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <cstring>

namespace {

// Runs an event loop for the time given, so windows go on being drawn; a plain sleep would hold up
// their painting.
void Settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void Shoot(QWidget* window, const QString& path)
{
    // The frame is read only after the wait, when the window manager has had time to place and
    // decorate the window.
    Settle(700);
    const QRect frame = window->frameGeometry().adjusted(-8, -8, 8, 8);
    // Window 0 is the whole screen, so the decorations get into the picture too.
    QGuiApplication::primaryScreen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);

    QWidget owner;
    CVarListDlg list;
    list.Create(&owner);
    const char* text = "radius := 2.5; area := 3.14159265 * radius * radius; ok := area > 10; "
                       "count := 42; tiny := 0.012; x := 1; X := 2";
    CalcResult result;
    CalcEvaluate(text, std::strlen(text), { 1, 0 }, &list, result);
    list.move(60, 60);
    list.show();
    // Needs at least two rows, as topLevelItem gives null past the last.
    list.GetList()->topLevelItem(1)->setSelected(true);
    Shoot(&list, dir + QStringLiteral("/varlist.png"));
    list.resize(list.size() + QSize(120, 60));
    Shoot(&list, dir + QStringLiteral("/varlist-wide.png"));
    list.hide();

    CInputDlg input;
    input.m_strValue = QString::fromUtf8("radius");
    // Queued before DoModal, so it runs inside the dialog's own event loop. The closing reject
    // ends that loop, and the program finishes without anyone at the keyboard.
    QTimer::singleShot(0, [&input, &dir] {
        Shoot(&input, dir + QStringLiteral("/input.png"));
        input.findChild<QLineEdit*>()->setText(QString::fromUtf8("値は 12.5"));
        Shoot(&input, dir + QStringLiteral("/input-typed.png"));
        input.reject();
    });
    input.DoModal();
    return 0;
}
