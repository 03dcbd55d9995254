#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QPixmap>

struct AppIconPixels;

// The application icon. The sizes that the window, the dialogs and the tray
// ask for at start come as pixels rendered from the SVG at build time, the
// way Qt's SVG icon engine renders it, so that no SVG renderer, icon plugin,
// image decoder or bold font (the icon's "=42") is loaded to start. Any other
// size, and every mode but the normal one, is drawn from the SVG itself, on
// first use.
class CAppIconEngine : public QIconEngine {
public:
    CAppIconEngine() = default;

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine* clone() const override;
    QString key() const override;

private:
    static const AppIconPixels* Prerendered(const QSize& size, QIcon::Mode mode);
    QIcon& Svg();

    QIcon m_svg;   // the SVG, once a size beyond the pixels is wanted
};
