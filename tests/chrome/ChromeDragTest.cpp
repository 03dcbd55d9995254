// The move and resize from a press on the chrome: which edges each point of
// the sizing band moves, and the window following the pointer by hand where
// no window manager runs (as here: the offscreen platform starts none).

#include "Chrome.h"
#include "ChromeDrag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QtTest>

// The test tables hold their cells as QVariants, so Qt::Edges has to be known to the meta-type
// system before addColumn and QFETCH use it. The macro specialises a Qt template and therefore
// stands at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Qt::Edges)

namespace {

// Default-built flags are zero, no edge at all. From BandEdges this means a point outside the
// sizing band; given to Start it means the whole window moves instead of a side.
const Qt::Edges NONE;
const Qt::Edges LEFT = Qt::LeftEdge, RIGHT = Qt::RightEdge, TOP = Qt::TopEdge, BOTTOM = Qt::BottomEdge;

// Here button is the one that caused the event and buttons are those held after it. A move thus
// has no button of its own but the left one held, and a release names the left one with none held.
QMouseEvent Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons, const QPoint& local,
                  const QPoint& screen)
{
    return QMouseEvent(type, QPointF(local), QPointF(screen), button, buttons, Qt::NoModifier);
}

} // namespace

// Checks CChromeDrag in two stages: which edges a point belongs to, then what a press, moves and a
// release do to a real widget. QtTest runs each slot once for each row of the table filled by the
// slot of the same name ending in _data. The mouse events are built by hand and passed straight to
// Press, Move and Release, so no event loop or shown window is needed.
class ChromeDragTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The points in the tables below are worked out from these sizes. QtTest runs this slot
        // first and skips the others if it fails, so changed metrics show up here rather than as
        // many puzzling rows.
        const ChromeMetrics m = GetChromeMetrics();
        QCOMPARE(m.B, QSize(1, 1));
        QCOMPARE(m.F, QSize(4, 4));
        QCOMPARE(m.M, QSize(18, 18));
    }

    // With B 1, F 4 and M 18 the band is the outer 4 columns and rows; the
    // corners reach 20 columns and 21 rows in from each side. The notches
    // stand at columns 20 and w - 20, rows 21 and h - 21, so the one nearer
    // the top or the left end of a side is the side's, the other the corner's.
    void bandEdges_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<Qt::Edges>("edges");
        // At this size the notches stand at columns 20 and 300 and rows 21 and 139, and the client
        // area spans columns 4 to 315 and rows 4 to 155.
        const QSize w(320, 160);
        QTest::newRow("client's first pixel") << w << QPoint(4, 4) << NONE;
        QTest::newRow("client's last pixel") << w << QPoint(315, 155) << NONE;
        // Row 20 is within the corner's reach, but column 4 is already past the band: a corner
        // takes only band pixels, not the whole square.
        QTest::newRow("client beside the top-left corner") << w << QPoint(4, 20) << NONE;
        QTest::newRow("client beside the bottom-right corner") << w << QPoint(300, 155) << NONE;

        QTest::newRow("left band, inner pixel") << w << QPoint(3, 80) << LEFT;
        QTest::newRow("left band, outer pixel") << w << QPoint(0, 80) << LEFT;
        QTest::newRow("right band, inner pixel") << w << QPoint(316, 80) << RIGHT;
        QTest::newRow("right band, outer pixel") << w << QPoint(319, 80) << RIGHT;
        QTest::newRow("top band, inner pixel") << w << QPoint(160, 3) << TOP;
        QTest::newRow("top band, outer pixel") << w << QPoint(160, 0) << TOP;
        QTest::newRow("bottom band, inner pixel") << w << QPoint(160, 156) << BOTTOM;
        QTest::newRow("bottom band, outer pixel") << w << QPoint(160, 159) << BOTTOM;

        QTest::newRow("top-left, outer pixel") << w << QPoint(0, 0) << (TOP | LEFT);
        // Column 19 is still the corner's and column 20, the notch itself, is the side's.
        QTest::newRow("top-left, top band before the notch") << w << QPoint(19, 3) << (TOP | LEFT);
        QTest::newRow("top band at the top-left notch") << w << QPoint(20, 3) << TOP;
        QTest::newRow("top-left, left band above the notch") << w << QPoint(3, 20) << (TOP | LEFT);
        QTest::newRow("left band at the top-left notch") << w << QPoint(3, 21) << LEFT;

        QTest::newRow("top-right, outer pixel") << w << QPoint(319, 0) << (TOP | RIGHT);
        // At this end the notch goes the other way: column 300 = 320 - 20 belongs to the corner,
        // and the side ends at 299.
        QTest::newRow("top-right, top band at the notch") << w << QPoint(300, 3) << (TOP | RIGHT);
        QTest::newRow("top band before the top-right notch") << w << QPoint(299, 3) << TOP;
        QTest::newRow("top-right, right band above the notch") << w << QPoint(316, 20) << (TOP | RIGHT);
        QTest::newRow("right band at the top-right notch") << w << QPoint(316, 21) << RIGHT;

        QTest::newRow("bottom-left, outer pixel") << w << QPoint(0, 159) << (BOTTOM | LEFT);
        // Row 139 = 160 - 21 is the first of the corner's rows; 138 is the last of the side's.
        QTest::newRow("bottom-left, left band at the notch") << w << QPoint(3, 139) << (BOTTOM | LEFT);
        QTest::newRow("left band above the bottom-left notch") << w << QPoint(3, 138) << LEFT;
        QTest::newRow("bottom-left, bottom band before the notch") << w << QPoint(19, 156) << (BOTTOM | LEFT);
        QTest::newRow("bottom band at the bottom-left notch") << w << QPoint(20, 156) << BOTTOM;

        QTest::newRow("bottom-right, outer pixel") << w << QPoint(319, 159) << (BOTTOM | RIGHT);
        QTest::newRow("bottom-right, right band at the notch") << w << QPoint(316, 139) << (BOTTOM | RIGHT);
        QTest::newRow("right band above the bottom-right notch") << w << QPoint(316, 138) << RIGHT;
        QTest::newRow("bottom-right, bottom band at the notch") << w << QPoint(300, 156) << (BOTTOM | RIGHT);
        QTest::newRow("bottom band before the bottom-right notch") << w << QPoint(299, 156) << BOTTOM;

        // At the least size the sides between the corners are one or a few
        // pixels long.
        const QSize least = ChromeMinimumSize();
        // At 44 x 44 the row notches are 21 and 44 - 21 = 23, which leaves the left side rows 21
        // and 22. The column notches are 20 and 24, which leaves the top columns 20 to 23.
        QTest::newRow("least size: left band between the corners") << least << QPoint(2, 22) << LEFT;
        QTest::newRow("least size: bottom-left corner") << least << QPoint(2, 23) << (BOTTOM | LEFT);
        QTest::newRow("least size: top band between the corners") << least << QPoint(22, 2) << TOP;
        QTest::newRow("least size: top-right corner") << least << QPoint(24, 2) << (TOP | RIGHT);
        QTest::newRow("least size: right band, inner pixel") << least << QPoint(40, 22) << RIGHT;
        QTest::newRow("least size: client's last pixel") << least << QPoint(39, 39) << NONE;
    }
    void bandEdges()
    {
        QFETCH(QSize, window);
        QFETCH(QPoint, point);
        QFETCH(Qt::Edges, edges);
        // Guards the table: expandedTo takes the larger of each dimension, so this holds only for
        // a window no smaller than the least size, below which the corners would run into each
        // other.
        QCOMPARE(window, window.expandedTo(ChromeMinimumSize()));
        QCOMPARE(CChromeDrag::BandEdges(window, point), edges);
    }

    // The window at (100, 50), 320 x 160, of least size 44 x 44, dragged by
    // the motion from the press.
    void handDragFollowsThePointer_data()
    {
        QTest::addColumn<Qt::Edges>("edges");
        QTest::addColumn<QPoint>("motion");
        QTest::addColumn<QRect>("geometry");
        QTest::newRow("caption: moves") << NONE << QPoint(30, -10) << QRect(130, 40, 320, 160);
        // Only the motion across the moved side counts: the width grows by 20 and the 7 downwards
        // is ignored.
        QTest::newRow("right: wider") << RIGHT << QPoint(20, 7) << QRect(100, 50, 340, 160);
        // The right side is at 100 + 320 = 420 before and at 85 + 335 = 420 after.
        QTest::newRow("left: wider, right side stays") << LEFT << QPoint(-15, 7) << QRect(85, 50, 335, 160);
        QTest::newRow("bottom: lower") << BOTTOM << QPoint(7, -60) << QRect(100, 50, 320, 100);
        QTest::newRow("top-left: both") << (TOP | LEFT) << QPoint(10, 20) << QRect(110, 70, 310, 140);
        QTest::newRow("bottom-right: both") << (BOTTOM | RIGHT) << QPoint(-20, 30) << QRect(100, 50, 300, 190);
        // The width stops at 44, so the left side stops at 420 - 44 = 376 instead of pushing the
        // window along.
        QTest::newRow("left past the least size: right side stays") << LEFT << QPoint(500, 0)
                                                                     << QRect(376, 50, 44, 160);
        // The bottom stays at 50 + 160 = 210, so the top stops at 210 - 44 = 166.
        QTest::newRow("top past the least size: bottom stays") << TOP << QPoint(0, 500) << QRect(100, 166, 320, 44);
        QTest::newRow("right past the least size: left side stays") << RIGHT << QPoint(-500, 0)
                                                                     << QRect(100, 50, 44, 160);
        QTest::newRow("bottom past the least size: top stays") << BOTTOM << QPoint(0, -500) << QRect(100, 50, 320, 44);
    }
    void handDragFollowsThePointer()
    {
        QFETCH(Qt::Edges, edges);
        QFETCH(QPoint, motion);
        QFETCH(QRect, geometry);
        QWidget wnd;
        wnd.setMinimumSize(ChromeMinimumSize());
        wnd.setGeometry(100, 50, 320, 160);
        CChromeDrag drag(&wnd);
        // A screen position outside the window, which ends above row 210: Start is told the edges
        // and does no hit test, and only the distance from this point matters.
        const QPoint start(400, 300);
        drag.Start(edges, start);
        // Each motion counts from the press, not from the last one.
        for (const QPoint& to : { start + motion / 2, start + motion }) {
            // The position within the widget is left at (0, 0), so the result must come from the
            // screen position. For the caption row the moves are (15, -5) and (30, -10) from the
            // press; adding them up would wrongly give (45, -15).
            const QMouseEvent move = Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(), to);
            drag.Move(&move);
        }
        QCOMPARE(wnd.geometry(), geometry);
        // Released, the window stays where the drag left it.
        const QMouseEvent release = Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, QPoint(), start);
        drag.Release(&release);
        // The left button is still reported as held, so it must be the release that ended the
        // drag, not the state of the buttons in this move.
        const QMouseEvent after = Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, QPoint(), start);
        drag.Move(&after);
        QCOMPARE(wnd.geometry(), geometry);
    }

    // A press on the band is the band's, whatever the button; only the left
    // button resizes. A press inside goes to the window.
    void pressOnTheBand_data()
    {
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QSize>("size");
        // The move is (10, 5): the right side takes the 10, giving 330, and the height stays.
        QTest::newRow("left on the right band: resizes") << Qt::LeftButton << QPoint(318, 80) << true
                                                         << QSize(330, 160);
        // Both sides move inwards with the pointer: 320 - 10 = 310 and 160 - 5 = 155.
        QTest::newRow("left in the top-left corner: resizes") << Qt::LeftButton << QPoint(1, 1) << true
                                                              << QSize(310, 155);
        QTest::newRow("right on the band: taken, no resize") << Qt::RightButton << QPoint(318, 80) << true
                                                             << QSize(320, 160);
        QTest::newRow("left inside: the window's") << Qt::LeftButton << QPoint(100, 80) << false << QSize(320, 160);
    }
    void pressOnTheBand()
    {
        QFETCH(Qt::MouseButton, button);
        QFETCH(QPoint, point);
        QFETCH(bool, taken);
        QFETCH(QSize, size);
        QWidget wnd;
        wnd.setGeometry(100, 50, 320, 160);
        CChromeDrag drag(&wnd);
        // Press needs both positions to agree: the local one finds the edges, the screen one is
        // where the motion starts. For (318, 80) it is (418, 130).
        const QPoint screen = point + wnd.pos();
        const QMouseEvent press = Mouse(QEvent::MouseButtonPress, button, button, point, screen);
        QCOMPARE(drag.Press(&press), taken);
        // Sent with the left button held in each row, the right-button one too, so an unchanged
        // size shows that the press started no resize.
        const QMouseEvent move = Mouse(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, point, screen + QPoint(10, 5));
        drag.Move(&move);
        QCOMPARE(wnd.size(), size);
    }
};

// Supplies main() with the QApplication that the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file, and it must follow the class.
QTEST_MAIN(ChromeDragTest)

#include "ChromeDragTest.moc"
