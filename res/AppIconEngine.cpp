#include "AppIconEngine.h"

#include "AppIconPixels.h"

#include <QPainter>

// The SVG is square: as Qt's engine does, a wider or taller size gets the
// square that fits. nullptr when no image of that side was rendered.
const AppIconPixels* CAppIconEngine::Prerendered(const QSize& size, QIcon::Mode mode)
{
    const int side = qMin(size.width(), size.height());
    if (mode != QIcon::Normal)
        return nullptr;
    for (const AppIconPixels* known = g_appIconPixels; known->side; ++known)
        if (known->side == side)
            return known;
    return nullptr;
}

QIcon& CAppIconEngine::Svg()
{
    if (m_svg.isNull())
        m_svg = QIcon(QStringLiteral(":/res/brisko.svg"));
    return m_svg;
}

QPixmap CAppIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const AppIconPixels* image = Prerendered(size, mode);
    if (!image)
        return Svg().pixmap(size, 1.0, mode, state);
    // The image only points at the pixels, which last as long as the program.
    return QPixmap::fromImage(QImage(reinterpret_cast<const uchar*>(image->pixels), image->side, image->side,
                                     image->side * 4, QImage::Format_ARGB32_Premultiplied));
}

void CAppIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state)
{
    // As the SVG engine paints: a pixmap of the device's pixels, drawn into rect.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
    painter->drawPixmap(rect, pixmap(rect.size() * ratio, mode, state));
}

QSize CAppIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state)
{
    const AppIconPixels* image = Prerendered(size, mode);
    return image ? QSize(image->side, image->side) : Svg().actualSize(size, mode, state);
}

QIconEngine* CAppIconEngine::clone() const { return new CAppIconEngine; }

QString CAppIconEngine::key() const { return QStringLiteral("brisko"); }
