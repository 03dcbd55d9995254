#include "AppIconEngine.h"

#include <QImageReader>
#include <QPainter>

// The list comes from res/CMakeLists.txt, which renders the images.
const int CAppIconEngine::s_prerenderedSizes[] = { BRISKO_APPICON_SIZES, 0 };

// The SVG is square: as Qt's engine does, a wider or taller size gets the
// square that fits. 0 when no image of that side was rendered.
int CAppIconEngine::PrerenderedSide(const QSize& size, QIcon::Mode mode)
{
    const int side = qMin(size.width(), size.height());
    if (mode != QIcon::Normal)
        return 0;
    for (const int* known = s_prerenderedSizes; *known; ++known)
        if (*known == side)
            return side;
    return 0;
}

QIcon& CAppIconEngine::Svg()
{
    if (m_svg.isNull())
        m_svg = QIcon(QStringLiteral(":/res/brisko.svg"));
    return m_svg;
}

QPixmap CAppIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const int side = PrerenderedSide(size, mode);
    if (!side)
        return Svg().pixmap(size, 1.0, mode, state);
    QPixmap& image = m_images[side];
    if (image.isNull()) {
        // The format named and no guessing: otherwise Qt loads every image
        // plugin to ask each whether it reads PNG.
        QImageReader reader(QStringLiteral(":/res/icon/%1.png").arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        image = QPixmap::fromImage(reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    }
    return image;
}

void CAppIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // As the SVG engine paints: a pixmap of the device's pixels, drawn into rect.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
}

QSize CAppIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const int side = PrerenderedSide(size, mode);
    return side ? QSize(side, side) : Svg().actualSize(size, mode, state);
}

QIconEngine* CAppIconEngine::clone() const { return new CAppIconEngine; }

QString CAppIconEngine::key() const { return QStringLiteral("brisko"); }
