/*
 * Draws a window's frame, caption and pin bitmap with QPainter in palette colours, and answers the
 * geometry questions that go with them. DrawChrome works from the outer edge inwards, shrinking
 * one rectangle as each layer is painted, and hands back what is left in client coordinates.
 * ChromeHitTest and PinButtonRect work out the same positions from the same metrics without
 * painting, so a change to the layout in one must be made in the others. Colours are looked up in
 * the application palette at each call, and caption text is picked by its contrast with the fill.
 */
#include "Chrome.h"

#include "DialogTemplate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <QWidget>

#include <cmath>
#include <initializer_list>

namespace {

// Left, top, right, bottom with right and bottom exclusive, as the chrome
// is measured.
struct Box {
    int left, top, right, bottom;
    // Takes cx off both sides, so the width drops by 2 * cx.
    void Shrink(int cx, int cy) { left += cx; top += cy; right -= cx; bottom -= cy; }
    QRect ToRect() const { return QRect(left, top, right - left, bottom - top); }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// Any one bit of WS_CAPTION is enough.
bool HasCaption(uint32_t style) { return (style & WS_CAPTION) != 0; }

} // namespace

ChromeMetrics GetChromeMetrics()
{
    // Fixed pixel sizes: B is the thickness of a frame line, F the whole frame including its
    // lines, M the caption's inner height and the width kept free for the pin.
    return ChromeMetrics{ QSize(1, 1), QSize(4, 4), QSize(18, 18) };
}

QRect ChromeClientRect(const QSize& window)
{
    const QSize F = GetChromeMetrics().F;
    // The same for every style: a 100 x 50 window gives a 92 x 42 rectangle at (4, 4).
    return QRect(QPoint(F.width(), F.height()), window - 2 * F);
}

QSize ChromeMinimumSize()
{
    const ChromeMetrics m = GetChromeMetrics();
    // With the present metrics 2 * (4 + 18), so 44 x 44.
    return 2 * (m.F + m.M);
}

// The sizing band is the frame, outside the client area: below the first
// size the controls are cut off at its inner edge, as a child window is
// clipped to its parent's client area, so the band stays drawn and takes
// the presses that resize.
void ClipChildrenToClient(QWidget* pWnd)
{
    const QRect client = ChromeClientRect(pWnd->size());
    for (QObject* object : pWnd->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Child windows such as dialogs have their geometry in screen coordinates and are not
        // clipped by this parent.
        if (!child || child->isWindow())
            continue;
        // A child that fits again after the window has grown must lose its old mask, or it would
        // stay cut off.
        if (client.contains(child->geometry())) {
            if (!child->mask().isEmpty())
                child->clearMask();
            continue;
        }
        // Masks are in the child's own coordinates. In a window 100 wide the client area spans x 4
        // to 95; a child at x = 90, 20 wide, keeps its columns 0 to 5.
        const QRegion visible = QRegion(client.translated(-child->pos())) & child->rect();
        // An empty mask would mean no mask: a child wholly outside gets a
        // single pixel of nothing instead.
        child->setMask(visible.isEmpty() ? QRegion(-1, -1, 1, 1) : visible);
    }
}

// As the accessibility guidelines define it.
double RelativeLuminance(const QColor& c)
{
    // Undoes the sRGB transfer curve, since the weights below hold for linear light only.
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = RelativeLuminance(a) + 0.05;
    const double lb = RelativeLuminance(b) + 0.05;
    // The lighter colour goes on top, so the order of the arguments does not matter; black and
    // white give 1.05 / 0.05 = 21.
    return la > lb ? la / lb : lb / la;
}

namespace {

const double READABLE = 4.5;

// The title's colour on a caption fill: the first of the palette's roles
// that reads on it, else black or white, whichever reads better (one of the
// two always reaches 4.58:1). Themes pair their roles for other uses than
// a caption: Fusion's white on its highlight blue gives only 3.7:1, a dark
// theme's bright text on its dark roles is fine.
QColor ReadableOn(const QColor& fill, const QPalette& palette, QPalette::ColorGroup group,
                  std::initializer_list<QPalette::ColorRole> roles)
{
    // The order of the roles is the order of preference: the first that reaches READABLE wins,
    // even if a later one has more contrast.
    for (QPalette::ColorRole role : roles) {
        const QColor text = palette.color(group, role);
        if (ContrastRatio(text, fill) >= READABLE)
            return text;
    }
    const QColor black(0, 0, 0), white(255, 255, 255);
    return ContrastRatio(black, fill) >= ContrastRatio(white, fill) ? black : white;
}

} // namespace

QColor GetSysColor(int nIndex)
{
    struct Entry {
        int nIndex;
        QPalette::ColorGroup group;
        QPalette::ColorRole role;
    };
    static const Entry s_table[] = {
        { COLOR_WINDOWFRAME,         QPalette::Active,   QPalette::Shadow },
        { COLOR_ACTIVEBORDER,        QPalette::Active,   QPalette::Button },
        { COLOR_INACTIVEBORDER,      QPalette::Inactive, QPalette::Window },
        { COLOR_ACTIVECAPTION,       QPalette::Active,   QPalette::Highlight },
        { COLOR_INACTIVECAPTION,     QPalette::Inactive, QPalette::Dark },
    };
    const QPalette palette = QApplication::palette();
    // Text colours depend on the fill they stand on, so they are computed. The inner call asks for
    // a fill that is in the table, so the recursion ends after one step.
    if (nIndex == COLOR_CAPTIONTEXT)
        return ReadableOn(GetSysColor(COLOR_ACTIVECAPTION), palette, QPalette::Active,
                          { QPalette::HighlightedText, QPalette::WindowText, QPalette::Window });
    if (nIndex == COLOR_INACTIVECAPTIONTEXT)
        return ReadableOn(GetSysColor(COLOR_INACTIVECAPTION), palette, QPalette::Inactive,
                          { QPalette::Light, QPalette::WindowText, QPalette::Window });
    for (const Entry& e : s_table)
        if (e.nIndex == nIndex)
            return palette.color(e.group, e.role);
    // An index that is neither a caption text nor in the table.
    return Qt::black;
}

// Paints a border inside r, cx wide at the sides and cy high at top and bottom. The side strips
// take the full height and the other two fit between them, so no corner pixel is painted twice,
// which would show with a translucent brush.
void FillFrameRect(QPainter* dc, const QRect& r, int cx, int cy, const QBrush& brush)
{
    const int left = r.left();
    const int top = r.top();
    // Exclusive edge; QRect::right() would be one less.
    const int right = r.left() + r.width();
    const int bottom = r.top() + r.height();
    dc->fillRect(QRect(left, top, cx, bottom - top), brush);
    dc->fillRect(QRect(right - cx, top, cx, bottom - top), brush);
    dc->fillRect(QRect(left + cx, top, right - left - 2 * cx, cy), brush);
    dc->fillRect(QRect(left + cx, bottom - cy, right - left - 2 * cx, cy), brush);
}

// Returns -1 and paints nothing without a widget or painter, else 0. The painter must use window
// coordinates with the origin at the window's top left corner. pRect may be null.
int DrawChrome(QPainter* dc, const QWidget* pWnd, uint32_t dwStyle, int bActive, QRect* pRect, int bNotches,
               const QImage* pBitmap)
{
    if (!pWnd || !dc)
        return -1;
    const ChromeMetrics m = GetChromeMetrics();
    const QSize B = m.B, F = m.F, M = m.M;
    const QPoint clientOffset = -ChromeClientRect(pWnd->size()).topLeft();
    Box r{ 0, 0, pWnd->width(), pWnd->height() };
    const QBrush frame(GetSysColor(COLOR_WINDOWFRAME));
    const QBrush band(GetSysColor(bActive ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
    const QBrush caption(GetSysColor(bActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));

    if (dwStyle & WS_THICKFRAME) {
        FillFrameRect(dc, r.ToRect(), B.width(), B.height(), frame);
        r.Shrink(B.width(), B.height());
        FillFrameRect(dc, r.ToRect(), F.width() - B.width(), F.height() - B.height(), band);
        // Two pixels of the three just filled: the third, innermost one is painted over by the
        // frame line drawn next, so that line ends exactly at F.
        const QSize bandSize(F.width() - 2 * B.width(), F.height() - 2 * B.height());
        const QSize mark = m.Mark();
        // Eight one-pixel lines across the band, two near each corner at the distance Mark()
        // gives, divide the corners from the sides.
        if (bNotches) {
            const QColor black(0, 0, 0);
            dc->fillRect(QRect(r.left, r.top + mark.height(), bandSize.width(), 1), black);
            dc->fillRect(QRect(r.left, r.bottom - mark.height(), bandSize.width(), 1), black);
            dc->fillRect(QRect(r.right - bandSize.width(), r.top + mark.height(), bandSize.width(), 1), black);
            dc->fillRect(QRect(r.right - bandSize.width(), r.bottom - mark.height(), bandSize.width(), 1), black);
            dc->fillRect(QRect(r.left + mark.width(), r.top, 1, bandSize.height()), black);
            dc->fillRect(QRect(r.right - mark.width(), r.top, 1, bandSize.height()), black);
            dc->fillRect(QRect(r.left + mark.width(), r.bottom - bandSize.height(), 1, bandSize.height()), black);
            dc->fillRect(QRect(r.right - mark.width(), r.bottom - bandSize.height(), 1, bandSize.height()), black);
        }
        r.Shrink(bandSize.width(), bandSize.height());
    }

    if (HasCaption(dwStyle)) {
        Box cap = r;
        // The caption's own two lines plus M: with a sizing band it covers y 3 to 22, and its fill
        // y 4 to 21.
        cap.bottom = cap.top + 2 * B.height() + M.height();
        FillFrameRect(dc, cap.ToRect(), B.width(), B.height(), frame);
        cap.Shrink(B.width(), B.height());
        dc->fillRect(cap.ToRect(), caption);
        // One line above the caption's outer bottom, so caption and body share a single line
        // instead of showing a double one.
        r.top = cap.bottom;
        FillFrameRect(dc, r.ToRect(), B.width(), B.height(), frame);

        // The title, in the application's default font.
        const QString title = pWnd->windowTitle();
        const QFont font = QApplication::font();
        const QFontMetrics fm(font);
        int x = cap.left + ((dwStyle & WS_SYSMENU) ? M.width() : 0);
        const int textWidth = fm.horizontalAdvance(title);
        const bool centred = cap.Width() >= textWidth;
        // From here x is the middle of the space right of the pin: with the fill from 4 to 96, x
        // goes from 22 to 22 + 74 / 2 = 59, and a title 40 wide starts at 39. A title wider than
        // the caption starts at x itself, so the clip cuts its end and not its beginning.
        if (centred)
            x = x + (cap.right - x) / 2;
        // Lets tall glyphs reach over the lines above and below; cap stays enlarged from here on.
        cap.top -= 1;
        cap.bottom += 1;
        const int h = fm.height();
        const int yOffset = (cap.Height() - h + 1) / 2;
        // Keeps the clip, font and pen from leaking into the caller's painter.
        dc->save();
        dc->setClipRect(cap.ToRect());
        dc->setFont(font);
        dc->setPen(GetSysColor(bActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        const int left = centred ? x - textWidth / 2 : x;
        dc->drawText(left, cap.top + yOffset + fm.ascent(), title);
        dc->restore();

        if ((dwStyle & WS_SYSMENU) && pBitmap && !pBitmap->isNull()) {
            // The + 1 below makes up for cap.top having been moved up for the title; without it
            // the pin would sit one pixel above the place PinButtonRect gives.
            const QPoint d = m.PinOffset(pBitmap->size());
            // The block beyond the bitmap's own pixels shows the caption.
            dc->drawImage(cap.left + d.x(), cap.top + d.y() + 1, *pBitmap);
        }
    } else {
        FillFrameRect(dc, r.ToRect(), B.width(), B.height(), frame);
    }

    // Steps inside the last line drawn. With band and caption the rest starts at y = 23 in the
    // window, which is 19 in client coordinates.
    r.Shrink(B.width(), B.height());
    if (pRect)
        *pRect = r.ToRect().translated(clientOffset);
    return 0;
}

// x and y are screen coordinates. Returns -1 without a widget or bitmap, else a set of flags: a
// point on the pin normally gives both, so test for CHT_PINBUTTON before treating it as caption.
int ChromeHitTest(int x, int y, const QWidget* pWnd, uint32_t dwStyle, const QImage* pBitmap)
{
    if (!pWnd || !pBitmap || pBitmap->isNull())
        return -1;
    const ChromeMetrics m = GetChromeMetrics();
    const QPoint d = m.PinOffset(pBitmap->size());
    const QRect window(pWnd->mapToGlobal(QPoint(0, 0)), pWnd->size());
    const QSize edge = (dwStyle & WS_THICKFRAME) ? m.F : m.B;
    const unsigned width = static_cast<unsigned>(window.width() - 2 * edge.width());
    const int left = window.left() + edge.width();
    const int top = window.top() + edge.height();
    // Unsigned, so that points left of or above the origin fail.
    int result = 0;
    // With left at 104, x = 103 gives -1, which as unsigned is far larger than any width.
    if (static_cast<unsigned>(x - left) < width && static_cast<unsigned>(y - top) < static_cast<unsigned>(m.M.height()))
        result |= CHT_CAPTION;
    if (static_cast<unsigned>(x - (left + d.x())) < static_cast<unsigned>(pBitmap->width())
        && static_cast<unsigned>(y - (top + d.y())) < static_cast<unsigned>(pBitmap->height()))
        result |= CHT_PINBUTTON;
    return result;
}

// In window coordinates; a null rectangle means there is no pin. The edge is F or B because
// DrawChrome's caption fill starts at 4 with a sizing band and at 1 without.
QRect PinButtonRect(uint32_t dwStyle, const QImage* pBitmap)
{
    if (!(dwStyle & WS_SYSMENU) || !pBitmap || pBitmap->isNull())
        return QRect();
    const ChromeMetrics m = GetChromeMetrics();
    const QSize edge = (dwStyle & WS_THICKFRAME) ? m.F : m.B;
    return QRect(QPoint(edge.width(), edge.height()) + m.PinOffset(pBitmap->size()), pBitmap->size());
}

// Repaints the pin alone, where DrawChrome puts it. The caption is not filled first, so
// transparent pixels of the bitmap leave what was there before.
int DrawPinButton(QPainter* dc, const QWidget* pWnd, uint32_t dwStyle, const QImage* pBitmap)
{
    if (!pWnd || !dc)
        return -1;
    const QRect at = PinButtonRect(dwStyle, pBitmap);
    if (at.isEmpty())
        return -1;
    dc->drawImage(at.topLeft(), *pBitmap);
    return 0;
}
