// The instant evaluation's popup: placement at the pointer, the two
// motions that hide it, sizing to its text and font, and how it is shown.

#include "FontCacheTrim.h"
#include "ResultTip.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QtTest>

namespace {

// The size SetText is expected to give: 4 pixels beside the text on each side, 2 above and 2 below
// if split evenly. A text of 112 x 16 makes a popup of 120 x 20.
QSize SizeFor(const QString& text, const QFont& font)
{
    const QFontMetrics fm(font);
    return QSize(fm.horizontalAdvance(text) + 8, fm.height() + 4);
}

// A font and a text that SetText turns into exactly 120 x 20, if this
// machine's fonts have one.
bool FindText120x20(QFont& font, QString& text)
{
    for (int px = 6; px <= 30; ++px) {
        font = QFont();
        font.setPixelSize(px);
        const QFontMetrics fm(font);
        // 20 less the 4 that SizeFor adds.
        if (fm.height() != 16)
            continue;
        const QString fillers = QStringLiteral("0il.:1 mW");
        for (QChar base : QStringLiteral("0x1")) {
            QString t;
            // Builds the longest run of one character that still fits into 112, the width of 120
            // less 8.
            while (fm.horizontalAdvance(t + base) <= 112)
                t += base;
            // Each round tries every pair of fillers after the run, then shortens the run by one
            // character. Swapping up to three characters for two of other widths makes up the
            // remainder that the run leaves.
            for (int back = 0; back < 4 && !t.isEmpty(); ++back, t.chop(1))
                for (QChar a : fillers)
                    for (QChar b : fillers) {
                        const QString candidate = t + a + b;
                        if (fm.horizontalAdvance(candidate) == 112) {
                            text = candidate;
                            return true;
                        }
                    }
        }
    }
    // By now font holds the last size tried and text is unchanged, so the caller must use neither.
    return false;
}

} // namespace

// Every test gets its own popup, drives it through Show and Move, and reads the outcome from its
// geometry, visibility and title. Motions are events sent straight to the popup, so no real
// pointer is needed.
class ResultTipTest : public QObject {
    Q_OBJECT

private slots:
    // Create is a step of its own after construction, and a failure there keeps the test function
    // from running.
    void init()
    {
        m_tip = new CResultTip;
        QVERIFY(m_tip->Create());
    }
    void cleanup() { delete m_tip; }

    void startsHiddenAndEmpty()
    {
        QVERIFY(!m_tip->isVisible());
        QVERIFY(m_tip->size().isEmpty());
    }

    void placedAboveAndLeftOfThePointer_data()
    {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("topLeft");
        // The corner is the pointer plus (4, 4) less the size, with negative results raised to 0.
        // For a popup of 120 x 20, pointer (500, 300) gives (384, 284), while (10, 10) gives
        // (-106, -6) and so (0, 0).
        QTest::newRow("near the origin: clamped") << QPoint(10, 10) << QPoint(0, 0);
        QTest::newRow("clear of the edges") << QPoint(500, 300) << QPoint(384, 284);
        QTest::newRow("only x clamped") << QPoint(50, 300) << QPoint(0, 284);
        QTest::newRow("only y clamped") << QPoint(500, 3) << QPoint(384, 0);
    }
    void placedAboveAndLeftOfThePointer()
    {
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, topLeft);
        QFont font;
        QString text;
        if (FindText120x20(font, text)) {
            // The font comes first: with false it does not resize the popup, and SetText then
            // measures with it.
            m_tip->SetFont(font, false);
            m_tip->SetText(text);
        } else {
            qInfo("no font here measures a text to 120 x 20: sized by resize()");
            // ShowAt places the popup by its current size, so the placement can be tested without
            // any text.
            m_tip->resize(120, 20);
        }
        QCOMPARE(m_tip->size(), QSize(120, 20));
        m_tip->ShowAt(&pointer);
        QVERIFY(m_tip->isVisible());
        QCOMPARE(m_tip->geometry(), QRect(topLeft, QSize(120, 20)));
        // The popup reaches 4 pixels past the pointer to the right and below, so the pointer lies
        // inside it even where no edge clamps it.
        QVERIFY(m_tip->geometry().contains(pointer));
    }

    void placementUsesTheSizeOfTheText()
    {
        m_tip->SetText(QStringLiteral("2*3: 6"));
        const QSize size = m_tip->size();
        const QPoint pointer(400, 250);
        m_tip->ShowAt(&pointer);
        QCOMPARE(m_tip->geometry(), QRect(pointer + QPoint(4, 4) - QPoint(size.width(), size.height()), size));
        // A second placement while shown moves it.
        const QPoint again(600, 500);
        m_tip->ShowAt(&again);
        QCOMPARE(m_tip->pos(), again + QPoint(4, 4) - QPoint(size.width(), size.height()));
        QVERIFY(m_tip->isVisible());
    }

    void noPointNoShowing()
    {
        m_tip->SetText(QStringLiteral("x"));
        // The popup has a text here, so the missing point alone keeps it hidden.
        m_tip->ShowAt(nullptr);
        QVERIFY(!m_tip->isVisible());
    }

    void secondMotionHides()
    {
        Show();
        // While shown the popup is Qt's mouse grabber, so motions over other widgets of the
        // program come to it too. Hiding has to give the grab back, or those widgets would get no
        // mouse events.
        QCOMPARE(QWidget::mouseGrabber(), static_cast<QWidget*>(m_tip));
        Move();
        QVERIFY(m_tip->isVisible());
        Move();
        QVERIFY(!m_tip->isVisible());
        QVERIFY(QWidget::mouseGrabber() != m_tip);
    }

    void newPlacementRestartsTheCount()
    {
        Show();
        Move();
        // Showing again sets the count back to none. Had it gone on, the next motion would be the
        // second and hide the popup.
        Show();
        Move();
        QVERIFY(m_tip->isVisible());
        Move();
        QVERIFY(!m_tip->isVisible());
    }

    // Where no motion can come, the popup goes by itself, or at a click.
    void noMotionSessionHidesAfterAWhileOrAtAClick()
    {
        // Has to be set before the popup is shown, since the timer is armed on showing. It also
        // makes a click hide the popup, which pressesAndKeysDoNotHide shows is otherwise not so.
        m_tip->SetNoMotionSession(true);
        Show();
        QVERIFY(m_tip->IsHideTimerArmed());
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(m_tip->mapToGlobal(QPoint(3, 3))),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_tip, &press);
        QVERIFY(!m_tip->isVisible());
        QVERIFY(QWidget::mouseGrabber() != m_tip);

        QElapsedTimer clock;
        // Started before the popup is shown, so the measured time includes the whole delay and
        // cannot come out too short by itself.
        clock.start();
        Show();
        // The second on top of the longest delay is slack for a slow machine; the loop ends as
        // soon as the popup is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!m_tip->isVisible(), CResultTip::HIDE_DELAY_MAX_MS + 1000);
        // Never early, as a coarse timer may be by up to 5 %.
        QVERIFY2(clock.elapsed() >= CResultTip::HIDE_DELAY_MS, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(QWidget::mouseGrabber() != m_tip);
    }

    // The offscreen platform grants no pointer grab, as a desktop may not:
    // then the popup goes by itself too.
    void failedGrabArmsTheTimer()
    {
        Show();
        // SetNoMotionSession is not called here, so the refused grab alone has armed the timer.
        // Motions that do arrive still count, and hiding by them must disarm it, or it could fire
        // into a later showing.
        QVERIFY(m_tip->IsHideTimerArmed());
        Move();
        Move();
        QVERIFY(!m_tip->isVisible());
        QVERIFY(!m_tip->IsHideTimerArmed());
    }

    void longerTextsStayLonger_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("delay");
        QTest::newRow("short") << 8 << 4000;
        QTest::newRow("longer") << 90 << 6000;
        QTest::newRow("the longest the trigger shows") << 156 << 8000;
    }
    void longerTextsStayLonger()
    {
        QFETCH(int, bytes);
        QFETCH(int, delay);
        // The delay is worked out from the text's length in bytes alone, so it can be checked
        // without waiting: 8 bytes stay 4 seconds, 90 stay 6, 156 stay 8.
        QCOMPARE(CResultTip::HideDelayMs(bytes), delay);
    }

    void pressesAndKeysDoNotHide()
    {
        Show();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(m_tip->mapToGlobal(QPoint(3, 3))),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(m_tip, &press);
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(m_tip, &key);
        QVERIFY(m_tip->isVisible());
        // Had the press or the key been counted as a motion, this one would be the second and hide
        // the popup.
        Move();
        QVERIFY(m_tip->isVisible());   // still the first motion
    }

    void sizesToTextAndFont_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("byFont");   // else by a new text
        QTest::newRow("new text while hidden") << false << false;
        QTest::newRow("new text while shown") << true << false;
        QTest::newRow("new font while hidden") << false << true;
        QTest::newRow("new font while shown") << true << true;
    }
    void sizesToTextAndFont()
    {
        QFETCH(bool, shown);
        QFETCH(bool, byFont);
        const QString first = QStringLiteral("1+2: 3");
        m_tip->SetText(first);
        QCOMPARE(m_tip->size(), SizeFor(first, QFont()));   // the default font before any is chosen
        const QPoint pointer(500, 400);
        m_tip->ShowAt(&pointer);
        // The popup is hidden by two motions after a showing, not left unshown, so it has a
        // position that the change of text or font could disturb.
        if (!shown) {
            Move();
            Move();
            QVERIFY(!m_tip->isVisible());
        }
        const QPoint topLeft = m_tip->pos();

        QFont big;
        big.setPixelSize(30);
        const QString second = QStringLiteral("12345678*9: 111111102");
        QString text = first;
        QFont font;
        if (byFont) {
            // With true the popup is sized again at once for the text it has;
            // fontWithoutRedrawWaitsForTheNextText covers false.
            m_tip->SetFont(big, true);
            font = big;
        } else {
            m_tip->SetText(second);
            text = second;
        }
        // Guards the next check: were both sizes equal, a popup that did not resize would pass.
        QVERIFY(SizeFor(text, font) != SizeFor(first, QFont()));
        QCOMPARE(m_tip->size(), SizeFor(text, font));
        // The top left corner stays, so the popup grows to the right and downwards. It is not
        // placed at the pointer again until the next ShowAt.
        QCOMPARE(m_tip->pos(), topLeft);
        QCOMPARE(m_tip->isVisible(), shown);
        QCOMPARE(m_tip->windowTitle(), text);
    }

    void fontWithoutRedrawWaitsForTheNextText()
    {
        const QString text = QStringLiteral("7/2: 3");
        m_tip->SetText(text);
        const QSize before = m_tip->size();
        QFont big;
        big.setPixelSize(30);
        m_tip->SetFont(big, false);
        QCOMPARE(m_tip->size(), before);
        // The same text again: SetText must measure even when the text has not changed, or the new
        // font would not take effect.
        m_tip->SetText(text);
        QCOMPARE(m_tip->size(), SizeFor(text, big));
    }

    void titleAndAccessibleNameAreTheText()
    {
        const QString text = QString::fromUtf8("日本: Beg Factor");
        m_tip->SetText(text);
        QCOMPARE(m_tip->windowTitle(), text);
        QCOMPARE(m_tip->accessibleName(), text);
    }

    void shownWithoutActivation()
    {
        QVERIFY(m_tip->testAttribute(Qt::WA_ShowWithoutActivating));
        // The mask leaves the window type alone; hints such as staying on top are bits in the same
        // value.
        QCOMPARE(m_tip->windowFlags() & Qt::WindowType_Mask, Qt::ToolTip);
        QVERIFY(m_tip->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!m_tip->parentWidget());   // unowned
        Show();
        // Lets a pending activation arrive first; otherwise the checks could pass too early.
        QCoreApplication::processEvents();
        QVERIFY(QApplication::activeWindow() != m_tip);
        QVERIFY(!m_tip->isActiveWindow());
    }

    void paintsBorderWhiteBackgroundAndCentredText()
    {
        m_tip->SetText(QStringLiteral("HHHH"));
        const QPoint pointer(300, 300);
        m_tip->ShowAt(&pointer);
        // Without an alpha channel in use, pixels can be compared directly with qRgb values.
        const QImage image = m_tip->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), m_tip->size());
        QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(image.width() - 1, image.height() - 1)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(1, 1)), QColor(Qt::white));
        // Start values beyond either end: right stays -1 if no ink is found. The loops leave out
        // the border, which is not white and would count as text.
        int left = image.width(), right = -1;
        for (int y = 1; y < image.height() - 1; ++y)
            for (int x = 1; x < image.width() - 1; ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        QVERIFY2(right >= 0, "no text drawn");
        // Both gaps count the columns outside the ink, border included: with a width of 48 and ink
        // in columns 5 to 42, each is 5. The 2 allowed covers rounding and blank space beside the
        // glyphs.
        const int leftGap = left, rightGap = image.width() - 1 - right;
        QVERIFY2(qAbs(leftGap - rightGap) <= 2,
                 qPrintable(QStringLiteral("%1 against %2").arg(leftGap).arg(rightGap)));
    }

    void textPastTheReadBackLimitIsSizedWholeAndDrawnCut()
    {
        const QString text(300, QLatin1Char('H'));
        m_tip->SetText(text);
        // The size follows all 300 characters, although only 254 are drawn.
        QCOMPARE(m_tip->size(), SizeFor(text, QFont()));
        const QPoint pointer(3000, 300);
        m_tip->ShowAt(&pointer);
        const QImage image = m_tip->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int left = image.width(), right = -1;
        for (int y = 1; y < image.height() - 1; ++y)
            for (int x = 1; x < image.width() - 1; ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    left = qMin(left, x);
                    right = qMax(right, x);
                }
        // Braces, because with round brackets this line would declare a function.
        const QFontMetrics fm{ QFont() };
        const int drawn = right - left + 1;
        QVERIFY2(drawn <= fm.horizontalAdvance(QString(254, QLatin1Char('H'))), qPrintable(QString::number(drawn)));
        // The two bounds close in on 254 characters: no wider than their advance, and wider than
        // that of 253. The 3 makes up for ink being narrower than the advance, as the outer
        // letters have blank space at their sides.
        QVERIFY2(drawn > fm.horizontalAdvance(QString(253, QLatin1Char('H'))) - 3, qPrintable(QString::number(drawn)));
    }

    // Dropping the font caches under a shown popup lets go of every font
    // file (its font and the fallback for Japanese text) and changes nothing
    // it paints; a stream of new characters has the drop come by itself.
    void fontCachesGoAndThePopupPaintsTheSame()
    {
        const QString text = QStringLiteral("変数+1: エラー");
        m_tip->SetText(text);
        const QPoint pointer(400, 300);
        m_tip->ShowAt(&pointer);
        // Painting first loads the fonts; the count after it tells whether this machine maps them
        // as files at all.
        const QImage before = m_tip->grab().toImage();
        if (MappedFontFiles() == 0)
            QSKIP("the fonts are not files mapped into memory here");

        TrimFontCaches();
        QCOMPARE(MappedFontFiles(), 0);
        QCOMPARE(m_tip->grab().toImage(), before);
        // Painting has loaded the fonts again, so the equal picture was not drawn from something
        // the drop had left behind.
        QVERIFY(MappedFontFiles() > 0);

        for (char16_t c = 0x4e00; c < 0x4e00 + 300; ++c)
            NoteTextShown(QString(QChar(c)));
        // NoteTextShown does not drop the caches within the call; the drop comes later from the
        // event loop, which this wait keeps running.
        QTRY_COMPARE_WITH_TIMEOUT(MappedFontFiles(), 0, 5000);
        QCOMPARE(m_tip->grab().toImage(), before);
    }

    // 32 new characters bring the drop; one fewer leaves the fonts loaded.
    void fontCachesGoOnceEnoughNewCharactersCame_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("one short") << 31 << false;
        QTest::newRow("enough") << 32 << true;
    }
    void fontCachesGoOnceEnoughNewCharactersCame()
    {
        QFETCH(int, characters);
        QFETCH(bool, dropped);
        m_tip->SetText(QStringLiteral("変数+1: エラー"));
        const QPoint pointer(400, 300);
        m_tip->ShowAt(&pointer);
        // The order matters: the drop also unloads the fonts, so the painting after it has to load
        // them again before the new characters are counted.
        TrimFontCaches();   // counts from no character seen
        m_tip->grab();
        if (MappedFontFiles() == 0)
            QSKIP("the fonts are not files mapped into memory here");
        for (int k = 0; k < characters; ++k)
            NoteTextShown(QString(QChar(0x4e00 + k)));
        // The row that expects no drop needs this wait. The comparison below ends as soon as it
        // holds, and would otherwise pass before a drop had the time to come.
        QTest::qWait(1500);   // longer than the drop waits
        QTRY_COMPARE_WITH_TIMEOUT(MappedFontFiles() == 0, dropped, 5000);
        TrimFontCaches();   // the next test counts afresh
    }

private:
    // Counts lines of the process's memory map that name a font directory. One file can be mapped
    // in several pieces, so only zero against more than zero means anything. Where the map cannot
    // be read the result is 0, and the tests skip.
    static int MappedFontFiles()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return 0;
        return static_cast<int>(maps.readAll().count("/share/fonts/"));
    }
    void Show()
    {
        // The title mirrors the text, so a text the test has set is kept and the default goes only
        // into an empty popup.
        if (m_tip->windowTitle().isEmpty())
            m_tip->SetText(QStringLiteral("1+2: 3"));
        const QPoint pointer(500, 300);
        m_tip->ShowAt(&pointer);
    }
    void Move()
    {
        // The same point every time: what counts is the number of motion events, not the distance
        // moved.
        const QPoint local(2, 2);
        QMouseEvent move(QEvent::MouseMove, QPointF(local), QPointF(m_tip->mapToGlobal(local)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(m_tip, &move);
    }

    CResultTip* m_tip = nullptr;
};

QTEST_MAIN(ResultTipTest)
#include "ResultTipTest.moc"
