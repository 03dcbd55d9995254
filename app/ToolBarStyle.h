#pragma once

#include <QProxyStyle>

// The application's own style, drawn exactly as the desktop's, except that
// the arrow of a toolbar's extension button (shown only when the toolbar is
// cut off) is read when first drawn. Every QToolBar asks for it when made,
// and reading the style's PNG makes Qt load every image plugin (and with the
// SVG one the SVG module) to ask each whether it reads PNG: half a megabyte
// and a few milliseconds of the start.
class CToolBarStyle : public QProxyStyle {
public:
    // Wraps a new copy of the style the application uses now.
    CToolBarStyle();

    QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                       const QWidget* widget) const override;
};
