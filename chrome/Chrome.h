#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

class QPainter;
class QWidget;

// Hit-test bits.
const int CHT_CAPTION = 1;
const int CHT_PINBUTTON = 2;

// The system metrics the chrome is drawn with, in device-independent pixels
// (Qt scales them with the screen's device pixel ratio).
struct ChromeMetrics {
    QSize B;   // border
    QSize F;   // sizing frame
    QSize M;   // menu-bar button: the caption's height and the pin cell

    // Where the notches cross the sizing band, from the inside of the outer
    // line: three border widths off horizontally, but two heights vertically.
    // A side of the band turns into a corner there.
    QSize Mark() const
    {
        return QSize(M.width() + F.width() - 3 * B.width(), M.height() + F.height() - 2 * B.height());
    }
    // The pin bitmap's place in its M-sized cell, centred.
    QPoint PinOffset(const QSize& bitmap) const
    {
        return QPoint((M.width() - bitmap.width()) / 2, (M.height() - bitmap.height()) / 2);
    }
};
ChromeMetrics GetChromeMetrics();

// The client area of a window of that size, in the window's coordinates:
// the window inset by F. The painted chrome outside it is the sizing band.
QRect ChromeClientRect(const QSize& window);

// Cuts the controls of pWnd off at its client area.
void ClipChildrenToClient(QWidget* pWnd);

// Smaller than this the notches of the corners would meet and the pin cell
// be cut.
QSize ChromeMinimumSize();

// The system colours the chrome uses, by their classic numbers.
enum {
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_WINDOWFRAME = 6,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_INACTIVECAPTIONTEXT = 19,
};
// Taken from the application's palette, so the caption follows the theme;
// the title's colours are the palette's that read on the caption's fills.
QColor GetSysColor(int nIndex);

// The relative luminance of an sRGB colour, 0 for black to 1 for white.
double RelativeLuminance(const QColor& c);
// The contrast of two colours, 1 to 21 (text wants 4.5 or more).
double ContrastRatio(const QColor& a, const QColor& b);

// A ring inside r (right and bottom exclusive): left, right, top and bottom
// strips, in that order.
void FillFrameRect(QPainter* dc, const QRect& r, int cx, int cy, const QBrush& brush);

// Paints frame, notches, caption, title and pin button over the whole of
// pWnd (window coordinates: the widget's own) and stores the content
// rectangle in client coordinates (the widget inset by F). -1 for no window.
int DrawChrome(QPainter* dc, const QWidget* pWnd, uint32_t dwStyle, int bActive, QRect* pRect, int bNotches,
               const QImage* pBitmap);

// CHT_ bits for a point in screen coordinates, or -1 without a window or a bitmap.
int ChromeHitTest(int x, int y, const QWidget* pWnd, uint32_t dwStyle, const QImage* pBitmap);

// Draws only the pin button; 0 when drawn, -1 otherwise.
int DrawPinButton(QPainter* dc, const QWidget* pWnd, uint32_t dwStyle, const QImage* pBitmap);

// Where DrawPinButton puts the bitmap, in window coordinates; empty when it would not draw.
QRect PinButtonRect(uint32_t dwStyle, const QImage* pBitmap);
