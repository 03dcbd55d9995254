// The chrome painter and hit test on a plain widget of 320 x 160, painted
// into an image: frame, band, notches, caption, title, pin button, and the
// two pin bitmaps.

#include "Chrome.h"
#include "DialogTemplate.h"
#include "ResBitmap.h"
#include "resource.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QStyle>
#include <QWidget>
#include <QtTest>

#include <cmath>

namespace {

// The two halves overlap in bit 0x00040000, so the result is 0x80CC0040. The hit test rows clear
// WS_THICKFRAME or WS_SYSMENU from it to get their variants.
const uint32_t MAIN_STYLE = 0x80040040u | 0x00CC0000u;   // the main window's template style, as drawn
const QRgb SENTINEL = qRgb(1, 2, 3);                      // in no palette: what the painter left alone

enum Element { FRAME, BAND, NOTCH, CAPTION, PIN_BLACK, PIN_SILVER, UNTOUCHED };

// Only the band and the caption depend on whether the window is active. A notch shares the black
// of the pin's outline, so the two can be told apart by position alone.
QRgb Expected(Element e, bool active)
{
    switch (e) {
    case FRAME: return GetSysColor(COLOR_WINDOWFRAME).rgb();
    case BAND: return GetSysColor(active ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER).rgb();
    case CAPTION: return GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION).rgb();
    case NOTCH:
    case PIN_BLACK: return qRgb(0, 0, 0);
    case PIN_SILVER: return qRgb(192, 192, 192);
    case UNTOUCHED: return SENTINEL;
    }
    return 0;
}

// Every colour role of both groups different from every other, so that a
// pixel tells which role painted it.
QPalette DistinctPalette()
{
    QPalette p;
    int n = 0;
    for (QPalette::ColorGroup g : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            // n keeps counting from one group into the next, so no fill repeats: n = 1 gives (43,
            // 248, 101), n = 2 gives (46, 246, 102). Red is the first channel to reach its limit;
            // it stays below 256 up to n = 71.
            ++n;
            p.setColor(g, QPalette::ColorRole(role), QColor(40 + 3 * n, 250 - 2 * n, 100 + n));
        }
    // The title's first choices, dark enough to read on those fills.
    p.setColor(QPalette::Active, QPalette::HighlightedText, QColor(20, 4, 30));
    // The two overrides stay unique as well: their reds, 20 and 30, lie below 43, the smallest
    // that the loop gives out.
    p.setColor(QPalette::Inactive, QPalette::Light, QColor(30, 4, 20));
    return p;
}

// Contrast as the accessibility guidelines define it, from sRGB.
double Wcag(const QColor& a, const QColor& b)
{
    // Each channel is turned from its sRGB code into linear light before weighting; a ratio of raw
    // codes would misjudge dark colours.
    auto lin = [](int v) { const double c = v / 255.0; return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    auto lum = [&](const QColor& c) { return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue()); };
    const double x = lum(a) + 0.05, y = lum(b) + 0.05;
    // The lighter colour goes on top, so the order of the arguments does not matter. Black and
    // white give 1.05 / 0.05 = 21, the largest ratio there is.
    return qMax(x, y) / qMin(x, y);
}

// A dark desktop's palette from its main colours; Qt derives the shades.
QPalette DarkPalette(QColor window, QColor text, QColor base, QColor highlight, QColor highlightedText)
{
    // The constructor fills every group with shades derived from the window colour. The loop then
    // replaces the main roles for the active and inactive groups; the disabled group keeps what
    // was derived.
    QPalette p(window, window);
    for (QPalette::ColorGroup g : { QPalette::Active, QPalette::Inactive }) {
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::ButtonText, text);
        p.setColor(g, QPalette::Base, base);
        p.setColor(g, QPalette::Highlight, highlight);
        p.setColor(g, QPalette::HighlightedText, highlightedText);
    }
    return p;
}

// Turns one row of a bitmap into text, one letter a column: K black, S silver, Y yellow. Any other
// colour becomes '?', which no expected row contains, so a stray colour fails the comparison and
// shows its column.
QString Letters(const QImage& image, int row)
{
    QString s;
    for (int x = 0; x < image.width(); ++x) {
        const QRgb c = image.pixel(x, row);
        s += c == qRgb(0, 0, 0) ? 'K' : c == qRgb(192, 192, 192) ? 'S' : c == qRgb(255, 255, 0) ? 'Y' : '?';
    }
    return s;
}

} // namespace

// Most painting tests go through Paint, which draws the chrome over a sentinel fill, and then look
// at single pixels. The widget itself is not shown: it supplies size, position and title. The
// application palette is shared by the whole run, so a test that changes it has to put
// DistinctPalette back before its first check that can fail.
class ChromeTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setPalette(DistinctPalette());
        m_bitmap = LoadResBitmap(IDB_UNPINNED);
        QCOMPARE(m_bitmap.size(), QSize(16, 16));
        // The coordinates in the tables below are fixed numbers that hold for these metrics only.
        // With other values Qt Test stops here, instead of failing row after row later.
        const ChromeMetrics m = GetChromeMetrics();
        QCOMPARE(m.B, QSize(1, 1));
        QCOMPARE(m.F, QSize(4, 4));
        QCOMPARE(m.M, QSize(18, 18));
    }

    // Runs before each test function and each data row, so a title set by one does not reach the
    // next. The size equals that of the images painted into, and the position is off the origin so
    // that mixing up screen and widget coordinates changes the hit test's result.
    void init()
    {
        m_wnd = new QWidget;
        m_wnd->resize(320, 160);
        m_wnd->move(100, 50);
    }
    void cleanup() { delete m_wnd; }

    void systemColoursFollowTheApplicationsPalette()
    {
        // Active and inactive differ wherever the chrome distinguishes them.
        QVERIFY(GetSysColor(COLOR_ACTIVEBORDER) != GetSysColor(COLOR_INACTIVEBORDER));
        QVERIFY(GetSysColor(COLOR_ACTIVECAPTION) != GetSysColor(COLOR_INACTIVECAPTION));
        QVERIFY(GetSysColor(COLOR_CAPTIONTEXT) != GetSysColor(COLOR_INACTIVECAPTIONTEXT));
        const QColor before = GetSysColor(COLOR_ACTIVECAPTION);
        QPalette p = QApplication::palette();
        // Four roles get the same new colour, so the test does not depend on which of them the
        // caption is derived from.
        p.setColor(QPalette::Active, QPalette::Highlight, QColor(7, 8, 9));
        p.setColor(QPalette::Active, QPalette::Window, QColor(7, 8, 9));
        p.setColor(QPalette::Active, QPalette::Dark, QColor(7, 8, 9));
        p.setColor(QPalette::Active, QPalette::Button, QColor(7, 8, 9));
        QApplication::setPalette(p);
        const QColor after = GetSysColor(COLOR_ACTIVECAPTION);
        // The palette is put back before the check: a failing QVERIFY returns at once and would
        // leave the changed palette to the tests that follow.
        QApplication::setPalette(DistinctPalette());
        QVERIFY(before != after);
    }

    // Title on caption, active and inactive, on light and dark desktops.
    void captionTextReads_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("Qt's default light palette") << QApplication::style()->standardPalette();
        QTest::newRow("light, derived by Qt from #efefef") << QPalette(QColor(0xef, 0xef, 0xef));
        QTest::newRow("dark, derived by Qt from #353535") << QPalette(QColor(0x35, 0x35, 0x35));
        QTest::newRow("dark, Adwaita's colours")
            << DarkPalette(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec), QColor(0x2d, 0x2d, 0x2d),
                           QColor(0x15, 0x53, 0x9e), QColor(0xff, 0xff, 0xff));
        // A light accent with light text: the theme's own pair reads badly.
        QTest::newRow("dark, Breeze's colours")
            << DarkPalette(QColor(0x31, 0x36, 0x3b), QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29),
                           QColor(0x3d, 0xae, 0xe9), QColor(0xef, 0xf0, 0xf1));
    }
    void captionTextReads()
    {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);
        // Fills and texts are read while the palette under test is in force and kept as plain
        // colours. The shared palette can then return before anything is checked.
        const QColor fills[] = { GetSysColor(COLOR_ACTIVECAPTION), GetSysColor(COLOR_INACTIVECAPTION) };
        const QColor texts[] = { GetSysColor(COLOR_CAPTIONTEXT), GetSysColor(COLOR_INACTIVECAPTIONTEXT) };
        QApplication::setPalette(DistinctPalette());
        QVERIFY(fills[0] != fills[1]);   // the caption still shows which it is
        for (int n : { 0, 1 }) {
            const double ratio = Wcag(texts[n], fills[n]);
            // 4.5:1 is the guidelines' minimum for text of normal size. Index 0 is the active pair
            // and 1 the inactive one, and the message names both colours and the ratio reached.
            QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1: %2 on %3 is %4:1").arg(n ? "inactive" : "active")
                                                  .arg(texts[n].name(), fills[n].name()).arg(ratio)));
        }
    }

    void chromeColoursAt320x160_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("element");
        struct Row { const char* name; int x, y; Element e; };
        // Points are window pixels. From the left come the outer line at x = 0, the band at 1 and
        // 2, the ring at 3 and the inside from 4; on the right the ring is at 316, the band at 317
        // and 318, the line at 319. Downwards, caption rows 4 to 21 are parted from the content,
        // which starts at row 23, by one shared ring line at 22.
        const Row rows[] = {
            { "outer line, top-left", 0, 0, FRAME },
            { "outer line, right", 319, 80, FRAME },
            { "outer line, bottom", 160, 159, FRAME },
            { "band, left", 1, 80, BAND },
            { "band, left inner", 2, 80, BAND },
            { "band, top", 160, 2, BAND },
            { "band, bottom-right", 318, 158, BAND },
            { "band beside a notch", 1, 22, BAND },
            { "notch left upper", 1, 21, NOTCH },
            { "notch left upper, 2nd pixel", 2, 21, NOTCH },
            { "notch left lower", 1, 139, NOTCH },
            { "notch right upper", 318, 21, NOTCH },
            { "notch right lower", 317, 139, NOTCH },
            { "notch top left", 20, 1, NOTCH },
            { "notch top right", 300, 2, NOTCH },
            { "notch bottom left", 20, 158, NOTCH },
            { "notch bottom right", 300, 157, NOTCH },
            { "caption ring, top", 160, 3, FRAME },
            { "caption ring, left", 3, 10, FRAME },
            { "caption ring, right", 316, 10, FRAME },
            { "caption ring = content ring top", 160, 22, FRAME },
            { "caption fill, top-left", 4, 4, CAPTION },
            { "caption fill, right of the pin", 21, 21, CAPTION },
            { "caption fill, bottom-right", 315, 21, CAPTION },
            { "content ring, left", 3, 100, FRAME },
            { "content ring, right", 316, 100, FRAME },
            { "content ring, bottom", 160, 156, FRAME },
            { "content itself left alone", 160, 100, UNTOUCHED },
            { "content top-left left alone", 4, 23, UNTOUCHED },
            { "pin top-left", 5, 5, PIN_BLACK },
            { "pin bottom-right", 20, 20, PIN_BLACK },
            { "pin inside", 6, 6, PIN_SILVER },
        };
        // Each point is tested in both states. For elements whose colour does not depend on the
        // state this shows that activation leaves them alone.
        for (bool active : { true, false })
            for (const Row& r : rows)
                QTest::addRow("%s: %s", active ? "active" : "inactive", r.name) << active << r.x << r.y << int(r.e);
    }
    void chromeColoursAt320x160()
    {
        QFETCH(bool, active);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, element);
        // The title is empty, so no glyph can cover a caption point.
        const QImage image = Paint(QString(), active);
        // Wrapped in QColor, a mismatch is printed as two colours instead of two integers.
        QCOMPARE(QColor(image.pixel(x, y)), QColor(Expected(Element(element), active)));
    }

    void contentRectangleIsInClientCoordinates()
    {
        QRect content(1, 2, 3, 4);   // whatever it held is ignored
        QImage image(320, 160, QImage::Format_RGB32);
        QPainter painter(&image);
        QCOMPARE(DrawChrome(&painter, m_wnd, MAIN_STYLE, 1, &content, 1, &m_bitmap), 0);
        // The client origin lies at window (4, 4), so this is window (4, 23) to (315, 155): just
        // inside the ring lines at row 22, column 316 and row 156. Both corners are inclusive.
        QCOMPARE(content, QRect(QPoint(0, 19), QPoint(311, 151)));
    }

    void withoutAWindowNothingIsDrawn()
    {
        QRect content;
        QImage image(320, 160, QImage::Format_RGB32);
        image.fill(SENTINEL);
        QPainter painter(&image);
        // Both functions report a missing window with -1, against 0 for success.
        QCOMPARE(DrawChrome(&painter, nullptr, MAIN_STYLE, 1, &content, 1, &m_bitmap), -1);
        QCOMPARE(DrawPinButton(&painter, nullptr, MAIN_STYLE, &m_bitmap), -1);
        painter.end();
        // The frame's outer line would have covered this pixel first.
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(SENTINEL));
    }

    void pinButtonAloneRedrawsOnlyItsBitmap()
    {
        QImage image(320, 160, QImage::Format_RGB32);
        image.fill(SENTINEL);
        QPainter painter(&image);
        const QImage pinned = LoadResBitmap(IDB_PINNED);
        // The widget supplies the place: the bitmap's pixel (0, 0) lands on window (5, 5) and its
        // last one on (20, 20).
        QCOMPARE(DrawPinButton(&painter, m_wnd, MAIN_STYLE, &pinned), 0);
        painter.end();
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(Qt::black));
        // Window (10, 7) is column 5, row 2 of the bitmap, the first K of the mark in
        // "KSSSSKKKKKKSSSSK".
        QCOMPARE(QColor(image.pixel(10, 7)), QColor(Qt::black));   // row 2 of the mark
        QCOMPARE(QColor(image.pixel(10, 9)), QColor(255, 255, 0));
        // These two points touch the bitmap's corners diagonally from outside; the third lies in
        // the open caption. A redraw of the cell or of the whole caption would change them.
        QCOMPARE(QColor(image.pixel(4, 4)), QColor(SENTINEL));
        QCOMPARE(QColor(image.pixel(21, 21)), QColor(SENTINEL));
        QCOMPARE(QColor(image.pixel(100, 10)), QColor(SENTINEL));
    }

    // Client points, given in client coordinates, tested in screen ones.
    void hitTest_data()
    {
        // Results are bits: the pin lies within the caption, so a hit on it sets both. The caption
        // answers for client x 0 to 311 and y 0 to 17; y = 18 is already the ring line at window
        // row 22 and gives 0.
        QTest::addColumn<uint>("style");
        QTest::addColumn<QPoint>("client");
        QTest::addColumn<int>("result");
        QTest::newRow("caption origin drags") << uint(MAIN_STYLE) << QPoint(0, 0) << CHT_CAPTION;
        QTest::newRow("pin's first pixel") << uint(MAIN_STYLE) << QPoint(1, 1) << (CHT_CAPTION | CHT_PINBUTTON);
        QTest::newRow("pin's last pixel") << uint(MAIN_STYLE) << QPoint(16, 16) << (CHT_CAPTION | CHT_PINBUTTON);
        QTest::newRow("just right of the pin") << uint(MAIN_STYLE) << QPoint(17, 1) << CHT_CAPTION;
        QTest::newRow("caption's right end") << uint(MAIN_STYLE) << QPoint(311, 17) << CHT_CAPTION;
        QTest::newRow("past the caption's right end") << uint(MAIN_STYLE) << QPoint(312, 5) << 0;
        QTest::newRow("caption's bottom line") << uint(MAIN_STYLE) << QPoint(5, 18) << 0;
        QTest::newRow("below the caption") << uint(MAIN_STYLE) << QPoint(100, 60) << 0;
        QTest::newRow("band above the caption") << uint(MAIN_STYLE) << QPoint(50, -2) << 0;
        QTest::newRow("left of the window") << uint(MAIN_STYLE) << QPoint(-10, 5) << 0;
        // Without a sizing frame the caption starts one border in.
        QTest::newRow("no frame: window (1, 1)") << uint(MAIN_STYLE & ~WS_THICKFRAME) << QPoint(-3, -3)
                                                 << CHT_CAPTION;
        QTest::newRow("no frame: pin at window (2, 2)") << uint(MAIN_STYLE & ~WS_THICKFRAME) << QPoint(-2, -2)
                                                        << (CHT_CAPTION | CHT_PINBUTTON);
        // The pin test does not look at the pin cell's style bit.
        QTest::newRow("no pin cell: still the pin") << uint(MAIN_STYLE & ~WS_SYSMENU) << QPoint(1, 1)
                                                    << (CHT_CAPTION | CHT_PINBUTTON);
    }
    void hitTest()
    {
        QFETCH(uint, style);
        QFETCH(QPoint, client);
        QFETCH(int, result);
        // The fixed 4 leads from client to widget coordinates, also in the rows without a sizing
        // frame, whose negative points count from the same origin. With the widget at (100, 50),
        // client (1, 1) becomes widget (5, 5) and screen (105, 55).
        const QPoint screen = m_wnd->mapToGlobal(client + QPoint(4, 4));
        QCOMPARE(ChromeHitTest(screen.x(), screen.y(), m_wnd, style, &m_bitmap), result);
    }

    void hitTestCannotBeMade()
    {
        // With valid arguments this point hits the pin, so the -1 can come only from the argument
        // left out. It must be told from 0, a plain miss, and tested before any bit: -1 has every
        // bit set and would pass for a pin hit.
        const QPoint screen = m_wnd->mapToGlobal(QPoint(5, 5));
        const QImage none;
        QCOMPARE(ChromeHitTest(screen.x(), screen.y(), m_wnd, MAIN_STYLE, &none), -1);
        QCOMPARE(ChromeHitTest(screen.x(), screen.y(), m_wnd, MAIN_STYLE, nullptr), -1);
        QCOMPARE(ChromeHitTest(screen.x(), screen.y(), nullptr, MAIN_STYLE, &m_bitmap), -1);
    }

    void longTitleIsLeftAlignedAfterThePinAndClipped()
    {
        const QString title(200, QLatin1Char('H'));
        // The caption fill is 312 pixels wide, columns 4 to 315. Unless the title is wider than
        // that with this machine's font, the clipping below is not put to the test.
        QVERIFY(QFontMetrics(QApplication::font()).horizontalAdvance(title) > 312);
        for (bool active : { true, false }) {
            const QRect ink = TitleInk(title, active);
            QVERIFY2(!ink.isEmpty(), "no title drawn");
            // The pin cell takes columns 4 to 21. The first glyph may start a few pixels after it,
            // as a letter has some blank space at its side.
            QVERIFY2(ink.left() >= 22, qPrintable(QString::number(ink.left())));
            QVERIFY2(ink.left() < 26, qPrintable(QString::number(ink.left())));   // starts at the pin cell's end
            QCOMPARE(ink.right(), 315);   // runs to the clip and no further
            QVERIFY(ink.top() >= 3);
            QVERIFY(ink.bottom() <= 22);
            // Smoothed edges blend text and fill, so one pixel of the pure text colour is enough
            // to tell which role drew the title.
            QVERIFY(HasPixel(Paint(title, active), ink,
                             GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT).rgb()));
        }
    }

    void shortTitleIsCentredRightOfThePinCell()
    {
        const QString title = QStringLiteral("HHHH");
        const QRect ink = TitleInk(title, true);
        QVERIFY2(!ink.isEmpty(), "no title drawn");
        // QRect::right() is the last column inside, hence the + 1. The space for the title runs
        // from 22 to 315, and (22 + 316) / 2 gives the 169 expected below; the tolerance covers
        // blank space beside the glyphs and rounding.
        const double centre = (ink.left() + ink.right() + 1) / 2.0;
        QVERIFY2(qAbs(centre - 169) <= 1.5, qPrintable(QString::number(centre)));
    }

    // Strings are in the code of Letters, 16 columns each. The sampled rows of the unpinned bitmap
    // show a bare box; those of the pinned one cut through its mark at several heights.
    void pinBitmapRows_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("pixels");
        QTest::newRow("129 row 0") << IDB_UNPINNED << 0 << "KKKKKKKKKKKKKKKK";
        QTest::newRow("129 row 1") << IDB_UNPINNED << 1 << "KSSSSSSSSSSSSSSK";
        QTest::newRow("129 row 8") << IDB_UNPINNED << 8 << "KSSSSSSSSSSSSSSK";
        QTest::newRow("129 row 15") << IDB_UNPINNED << 15 << "KKKKKKKKKKKKKKKK";
        QTest::newRow("130 row 0") << IDB_PINNED << 0 << "KKKKKKKKKKKKKKKK";
        QTest::newRow("130 row 2") << IDB_PINNED << 2 << "KSSSSKKKKKKSSSSK";
        QTest::newRow("130 row 3") << IDB_PINNED << 3 << "KSSSKYYKYKYKSSSK";
        QTest::newRow("130 row 5") << IDB_PINNED << 5 << "KSKYYKYKYKYKYKSK";
        QTest::newRow("130 row 8") << IDB_PINNED << 8 << "KSKYKYYYKYYYKKSK";
        QTest::newRow("130 row 11") << IDB_PINNED << 11 << "KSSKYKYKYKYKKSSK";
        QTest::newRow("130 row 12") << IDB_PINNED << 12 << "KSSSKYYYKYYKSSSK";
        QTest::newRow("130 row 15") << IDB_PINNED << 15 << "KKKKKKKKKKKKKKKK";
    }
    void pinBitmapRows()
    {
        QFETCH(int, id);
        QFETCH(int, row);
        QFETCH(QString, pixels);
        const QImage image = LoadResBitmap(id);
        QCOMPARE(image.size(), QSize(16, 16));
        QCOMPARE(Letters(image, row), pixels);
    }

private:
    QImage Paint(const QString& title, bool active)
    {
        // DrawChrome gets no title as an argument; it takes the one set on the window, so this
        // must come before the call.
        m_wnd->setWindowTitle(title);
        QImage image(320, 160, QImage::Format_RGB32);
        // A new QImage holds undefined pixels. The fill makes untouched ones recognisable and lets
        // two paintings be compared pixel by pixel.
        image.fill(SENTINEL);
        QPainter painter(&image);
        QRect content;
        DrawChrome(&painter, m_wnd, MAIN_STYLE, active, &content, 1, &m_bitmap);
        return image;
    }

    // The bounding box of what the title changed, compared with no title.
    QRect TitleInk(const QString& title, bool active)
    {
        // The two paintings differ in the window title alone, so frame, fill and pin cancel out.
        // If nothing differs the result is an empty rectangle, which callers must check before
        // using its edges.
        const QImage plain = Paint(QString(), active);
        const QImage titled = Paint(title, active);
        QRect ink;
        for (int y = 0; y < 160; ++y)
            for (int x = 0; x < 320; ++x)
                if (plain.pixel(x, y) != titled.pixel(x, y))
                    ink |= QRect(x, y, 1, 1);
        return ink;
    }

    static bool HasPixel(const QImage& image, const QRect& within, QRgb colour)
    {
        // Both edges are inclusive, as QRect counts them. An empty rectangle runs no iteration and
        // gives false.
        for (int y = within.top(); y <= within.bottom(); ++y)
            for (int x = within.left(); x <= within.right(); ++x)
                if (image.pixel(x, y) == colour)
                    return true;
        return false;
    }

    // Owned by the test: made in init, deleted in cleanup, without a parent.
    QWidget* m_wnd = nullptr;
    // The unpinned bitmap, loaded once in initTestCase and shared by the tests after it.
    QImage m_bitmap;
};

// Supplies main() with the application object that widgets need. The .moc file is included because
// the class with Q_OBJECT is defined in a source file.
QTEST_MAIN(ChromeTest)
#include "ChromeTest.moc"
