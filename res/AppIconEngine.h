#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QMap>
#include <QPixmap>

// The application icon. The sizes that the window, the dialogs and the tray
// ask for at start come as images rendered from the SVG at build time, the
// way Qt's SVG icon engine renders it, so that no SVG renderer, icon plugin
// or bold font (the icon's "=42") is loaded to start. Any other size, and
// every mode but the normal one, is drawn from the SVG itself, on first use.
class CAppIconEngine : public QIconEngine {
public:
    CAppIconEngine() = default;

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

    // The sizes rendered at build time, smallest first; 0 ends the list.
    static const int s_prerenderedSizes[];

private:
    static int PrerenderedSide(const QSize& size, QIcon::Mode mode);
    QIcon& Svg();

    QMap<int, QPixmap> m_images;   // by side length, read on first use
    QIcon m_svg;                   // the SVG, once a size beyond the images is wanted
};
