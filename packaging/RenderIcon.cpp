// brisko_render_icon: renders the application's SVG icon into the PNG sizes
// of the hicolor theme at build time, so no converter has to be installed.
// Usage: brisko_render_icon ICON.svg SIZE OUT.png [SIZE OUT.png ...]

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc < 4 || argc % 2 != 0) {
        std::fputs("Usage: brisko_render_icon ICON.svg SIZE OUT.png [SIZE OUT.png ...]\n", stderr);
        return 2;
    }
    // The icon's text needs fonts, and fonts need a GUI application; the
    // build machine need not have a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
    if (!renderer.isValid()) {
        std::fprintf(stderr, "brisko_render_icon: cannot read %s\n", argv[1]);
        return 1;
    }
    for (int a = 2; a + 1 < argc; a += 2) {
        const int size = std::atoi(argv[a]);
        if (size <= 0 || size > 4096) {
            std::fprintf(stderr, "brisko_render_icon: bad size %s\n", argv[a]);
            return 2;
        }
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            renderer.render(&painter, QRectF(0, 0, size, size));
        }
        if (!image.save(QString::fromLocal8Bit(argv[a + 1]), "PNG")) {
            std::fprintf(stderr, "brisko_render_icon: cannot write %s\n", argv[a + 1]);
            return 1;
        }
    }
    return 0;
}
