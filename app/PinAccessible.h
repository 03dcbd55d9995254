#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;

// The caption bar's pin button as screen readers reach it. The button is
// painted by the window, so a widget of no pixels of its own lies over it
// and lets every mouse event through: the caption's painting and hit
// testing stay the window's. It tells the pin state and, pressed through
// accessibility, presses the painted button.
class CPinAccessible : public QWidget {
public:
    // button: the painted button, in the window's coordinates. pinAction: the
    // pin command, for the name and the keys. pinned tells the state; press
    // gets a point on the button, in the window's coordinates, and does
    // what a click there does.
    CPinAccessible(QWidget* window, const QRect& button, QAction* pinAction, std::function<bool()> pinned,
                   std::function<void(const QPoint&)> press);

    bool IsPinned() const { return m_pinned(); }
    void Press();
    QString Name() const;       // the command's text without its key mark
    QStringList Keys() const;   // the command's keys, as the desktop writes them

    // Tells screen readers of a new pin state; called after every toggle.
    void StateChanged();

private:
    QPointer<QAction> m_pAction;
    std::function<bool()> m_pinned;
    std::function<void(const QPoint&)> m_press;
};
