// The application icon at the sizes drawn at build time: each shows what
// the SVG shows at that size, so wrong pixels, rows or channels in the
// source the build writes would stand out.

#include "DialogBuilder.h"

#include <QIcon>
#include <QImage>
#include <QtTest>

#include <cstdlib>

namespace {

// The largest difference of one channel between two images of one size.
int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            for (int d : { qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q), qAlpha(p) - qAlpha(q) })
                largest = qMax(largest, std::abs(d));
        }
    return largest;
}

QImage Shown(const QIcon& icon, int side)
{
    return icon.pixmap(QSize(side, side), 1.0).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class AppIconTest : public QObject {
    Q_OBJECT
private slots:
    void sizesDrawnAtBuildTimeShowTheSvg_data();
    void sizesDrawnAtBuildTimeShowTheSvg();
};

void AppIconTest::sizesDrawnAtBuildTimeShowTheSvg_data()
{
    QTest::addColumn<int>("side");
    // The window's four, the tray's and the menus', and the two between.
    for (int side : { 16, 22, 24, 32, 48, 64, 128 })
        QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(side))) << side;
}

void AppIconTest::sizesDrawnAtBuildTimeShowTheSvg()
{
    QFETCH(int, side);
    const QImage drawn = Shown(LoadAppIcon(), side);
    const QImage svg = Shown(QIcon(QStringLiteral(":/res/brisko.svg")), side);
    QCOMPARE(drawn.size(), QSize(side, side));
    QCOMPARE(svg.size(), drawn.size());
    // A PNG keeps colours unpremultiplied: a pixel half covered may come
    // back a step off.
    QVERIFY2(LargestDifference(drawn, svg) <= 2, qPrintable(QString::number(LargestDifference(drawn, svg))));
}

QTEST_MAIN(AppIconTest)
#include "AppIconTest.moc"
