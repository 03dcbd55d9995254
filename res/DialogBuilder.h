#pragma once

#include "DialogTemplate.h"

#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>

class QWidget;

// The layout font as this platform has it: the layouts name a Japanese
// gothic of the original desktop, which becomes Noto Sans CJK JP here.
QFont DialogFont(const DialogTemplate& t);

// Dialog units of a font: horizontal unit = average character width / 4,
// vertical unit = character height / 8.
struct DialogUnits {
    int baseX;   // average character width in pixels
    int baseY;   // character height in pixels

    static DialogUnits Of(const QFont& font);
    int X(int du) const;
    int Y(int du) const;
    QRect Rect(int x, int y, int cx, int cy) const;
    QSize Size(int cx, int cy) const;
};

// Makes the control of an item itself, or returns nullptr for the builder's
// own. One of a class the builder knows (a subclass of the widget it would
// make) is then set up as the builder's own; one of a class it does not
// know is taken as it is.
typedef std::function<QWidget*(const DialogItem& item, QWidget* parent)> ControlFactory;

// Builds the layout's controls into dialog, in template order (which is the
// tab order), offset by origin; sets the dialog's font and returns the
// client area's size in pixels. Each control carries its id (GetDlgItem).
QSize BuildDialog(QWidget* dialog, const DialogTemplate& t, QPoint origin = QPoint(),
                  const ControlFactory& factory = ControlFactory());

// The control of a built dialog with the given id, or nullptr.
QWidget* GetDlgItem(const QWidget* dialog, int id);

// The control's id, or 0 for a widget the builder did not make.
int GetDlgCtrlID(const QWidget* control);

// The application icon, resource 128.
QIcon LoadAppIcon();
