#include "ResBitmap.h"

#include "bitmap128.h"
#include "bitmap129.h"
#include "resource.h"

#include <QVector>

#include <iterator>

namespace {

struct BitmapEntry {
    int id;
    int width;
    int height;
    const char* const* rows;   // height rows of width hex digits or colour letters
};

const BitmapEntry s_bitmaps[] = {
    { IDB_TOOLBAR, BITMAP128_WIDTH, BITMAP128_HEIGHT, g_bitmap128 },
    { IDB_UNPINNED, PIN_BITMAP_SIZE, PIN_BITMAP_SIZE, g_bitmap129 },
    { IDB_PINNED, PIN_BITMAP_SIZE, PIN_BITMAP_SIZE, g_bitmap130 },
};

// The standard 16 colours, in the order the digits count them.
const QRgb s_palette[16] = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // The pin bitmaps name their three colours by letter.
    if (c == 'K')
        return 0;
    if (c == 'S')
        return 7;
    if (c == 'Y')
        return 11;
    return -1;
}

} // namespace

QImage LoadResBitmap(int id)
{
    for (const BitmapEntry& b : s_bitmaps) {
        if (b.id != id)
            continue;
        QImage image(b.width, b.height, QImage::Format_Indexed8);
        image.setColorTable(QVector<QRgb>(std::begin(s_palette), std::end(s_palette)));
        for (int y = 0; y < b.height; ++y) {
            uchar* line = image.scanLine(y);
            for (int x = 0; x < b.width; ++x) {
                // A short row or a stray letter is a fault of the data, not
                // of the caller: no image rather than a wrong one.
                const int digit = HexDigit(b.rows[y][x]);
                if (digit < 0)
                    return QImage();
                line[x] = uchar(digit);
            }
        }
        return image;
    }
    return QImage();
}
