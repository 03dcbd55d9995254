#pragma once

// The main window as its user reaches it, for the tests that drive it: the
// commands' actions, the toolbar, the popups while they are open, the tray
// icon as the desktop has it, the instant popup, the variable list and the
// painted pin button.

#include "MainToolBar.h"
#include "ResultTip.h"
#include "VarListDlg.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QMap>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>

#include <functional>

// The action of command nID: its menu items', its toolbar button's and its
// keys' at once.
inline QAction* ActionOf(const QWidget* window, int nID)
{
    for (QAction* action : window->actions())
        if (action->data().toInt() == nID)
            return action;
    return nullptr;
}

inline CMainToolBar* ToolBarOf(const QWidget* window) { return window->findChild<CMainToolBar*>(); }
inline CVarListDlg* VarListOf(const QWidget* window) { return window->findChild<CVarListDlg*>(); }

// The icon is made after the window's first frame, or a while after its
// creation: waited for here.
inline QSystemTrayIcon* TrayIconOf(const QWidget* window)
{
    QSystemTrayIcon* icon = nullptr;
    if (!QTest::qWaitFor([&] { return (icon = window->findChild<QSystemTrayIcon*>()) != nullptr; }))
        qWarning("no tray icon");
    return icon;
}

inline QString TrayTipOf(const QWidget* window)
{
    const QSystemTrayIcon* icon = TrayIconOf(window);
    return icon ? icon->toolTip() : QStringLiteral("(no tray icon)");
}

// What the desktop reports for a click on the icon.
inline void ClickTray(const QWidget* window, QSystemTrayIcon::ActivationReason reason)
{
    if (QSystemTrayIcon* icon = TrayIconOf(window))
        emit icon->activated(reason);
}

// The instant popup, a window of its own.
inline CResultTip* ResultTip()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* tip = qobject_cast<CResultTip*>(widget))
            return tip;
    return nullptr;
}

// The caption's pin button as it is painted now: bitmap 130 (pinned) has
// black where 129 has silver, at its pixel (5, 2). -1 for neither.
inline int PinShown(QWidget* window)
{
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor pixel(image.pixel(5 + 5, 5 + 2));
    return pixel == QColor(Qt::black) ? 1 : pixel == QColor(192, 192, 192) ? 0 : -1;
}

// A popup as it showed, read while it was open.
struct ShownPopup {
    bool opened = false;
    QStringList items;             // "id text" for each item, "-" for a separator
    QList<int> checked;            // the commands whose items carry a mark
    QMap<int, QAction*> actions;   // by command
    QMap<int, QRect> rows;         // the items' places in the popup
    QPoint pos;
    QImage image;
};

// Runs open, which should open a popup, reads what shows and closes it, or
// chooses the item of command nChoose with the keys. Whatever open waits
// for before the popup opens, the reader waits too.
inline ShownPopup OpenPopup(const std::function<void()>& open, int nChoose = 0)
{
    ShownPopup shown;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&shown, &reader, nChoose] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        reader.stop();
        shown.opened = true;
        shown.pos = menu->pos();
        shown.image = menu->grab().toImage();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                shown.items << QStringLiteral("-");
                continue;
            }
            const int nID = a->data().toInt();
            shown.items << QString::number(nID) + QLatin1Char(' ') + a->text();
            if (a->isChecked())
                shown.checked << nID;
            shown.actions.insert(nID, a);
            shown.rows.insert(nID, menu->actionGeometry(a));
        }
        if (QAction* choice = shown.actions.value(nChoose)) {
            menu->setActiveAction(choice);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            menu->close();
        }
    });
    reader.start(5);
    open();
    return shown;
}
