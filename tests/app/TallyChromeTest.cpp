// The main window's own chrome: presses on the pin button and the caption,
// hiding when another program becomes active, and what a paint leaves.

#include "Chrome.h"
#include "TallyDlg.h"
#include "resource.h"

#include <QAction>
#include "WindowTestMain.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

class TallyChromeTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dlg = new CTallyDlg;
        QVERIFY(m_dlg->Create());
        QCoreApplication::processEvents();
    }
    void cleanup() { delete m_dlg; }

    // Client points, pressed as widget points (client + F).
    void pressesOnTheCaption_data()
    {
        QTest::addColumn<QPoint>("client");
        QTest::addColumn<bool>("toggles");
        QTest::newRow("pin's first pixel") << QPoint(1, 1) << true;
        QTest::newRow("pin's last pixel") << QPoint(16, 16) << true;
        QTest::newRow("caption origin") << QPoint(0, 0) << false;
        QTest::newRow("caption right of the pin") << QPoint(100, 8) << false;
        QTest::newRow("caption's bottom line") << QPoint(5, 18) << false;
    }
    void pressesOnTheCaption()
    {
        QFETCH(QPoint, client);
        QFETCH(bool, toggles);
        const QPoint at = client + QPoint(m_dlg->FrameWidth(), m_dlg->FrameWidth());
        const QPoint pos = m_dlg->pos();
        for (int expected : { toggles ? 1 : 0, 0 }) {
            QTest::mouseClick(m_dlg, Qt::LeftButton, Qt::NoModifier, at);
            QCOMPARE(m_dlg->m_bPinned, expected);
            QVERIFY(m_dlg->isVisible());
            QCOMPARE(m_dlg->pos(), pos);   // a press without motion moves nothing
        }
    }

    void pinnedByTheCaptionShowsInTheMenuAndTheBitmap()
    {
        const QPoint pin(5, 5);
        QTest::mouseClick(m_dlg, Qt::LeftButton, Qt::NoModifier, pin);
        QCOMPARE(m_dlg->m_bPinned, 1);
        QScopedPointer<QMenu> tray(m_dlg->LoadPopupMenu(0));
        bool checked = false;
        for (const QAction* a : tray->actions())
            if (a->data().toInt() == ID_PIN)
                checked = a->isChecked();
        QVERIFY(checked);
        // Bitmap 130 has black where 129 is silver, at its pixel (5, 2).
        QImage image = m_dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(QColor(image.pixel(5 + 5, 5 + 2)), QColor(Qt::black));
        QCOMPARE(QColor(image.pixel(5, 5)), QColor(Qt::black));
        QTest::mouseClick(m_dlg, Qt::LeftButton, Qt::NoModifier, pin);
        image = m_dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(QColor(image.pixel(5 + 5, 5 + 2)), QColor(192, 192, 192));
    }

    // What reaches the screen, not a fresh rendering: the offscreen
    // platform grabs the window's backing store.
    void pinCommandRepaintsThePinButton()
    {
        m_dlg->m_bAppActive = 1;   // unpinning an active window keeps it shown
        QCoreApplication::processEvents();
        QCOMPARE(QColor(OnScreen().pixel(5 + 5, 5 + 2)), QColor(192, 192, 192));
        for (int pinned : { 1, 0 }) {
            m_dlg->OnCommand(ID_PIN);
            QCOMPARE(m_dlg->m_bPinned, pinned);
            QCoreApplication::processEvents();
            const QImage screen = OnScreen();
            QVERIFY(!screen.isNull());
            // Bitmap 130 has black where 129 is silver, at its pixel (5, 2).
            QCOMPARE(QColor(screen.pixel(5 + 5, 5 + 2)), pinned ? QColor(Qt::black) : QColor(192, 192, 192));
        }
    }

    void pinPressRepaintsThePinButton()
    {
        QCoreApplication::processEvents();
        QTest::mouseClick(m_dlg, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCoreApplication::processEvents();
        QCOMPARE(QColor(OnScreen().pixel(5 + 5, 5 + 2)), QColor(Qt::black));
        QTest::mouseClick(m_dlg, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCoreApplication::processEvents();
        QCOMPARE(QColor(OnScreen().pixel(5 + 5, 5 + 2)), QColor(192, 192, 192));
    }

    void anotherProgramActive_data()
    {
        QTest::addColumn<bool>("pinned");
        QTest::newRow("unpinned: minimised, no tray here") << false;
        QTest::newRow("pinned: stays") << true;
    }
    void anotherProgramActive()
    {
        QFETCH(bool, pinned);
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(m_dlg->m_bAppActive, 1);
        if (pinned)
            m_dlg->OnCommand(ID_PIN);
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        QCoreApplication::processEvents();
        QCOMPARE(m_dlg->m_bAppActive, 0);
        QCOMPARE(m_dlg->isVisible() && !m_dlg->isMinimized(), pinned);
        if (pinned) {
            // The next paint shows the inactive caption.
            const QImage image = m_dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QCOMPARE(image.pixel(m_dlg->width() - 6, 6), GetSysColor(COLOR_INACTIVECAPTION).rgb());
        }
    }

    void captionColoursFollowTheActiveFlag()
    {
        QVERIFY(GetSysColor(COLOR_ACTIVECAPTION) != GetSysColor(COLOR_INACTIVECAPTION));
        for (int active : { 1, 0 }) {
            m_dlg->m_bAppActive = active;
            const QImage image = m_dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QColor caption = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
            QCOMPARE(image.pixel(m_dlg->width() - 6, 6), caption.rgb());
            QCOMPARE(image.pixel(m_dlg->width() - 6, 4 + 18), GetSysColor(COLOR_WINDOWFRAME).rgb());   // caption's bottom line
        }
    }

    void toolbarLiesUnderTheCaptionBar()
    {
        m_dlg->m_toolBar.move(50, 50);
        m_dlg->grab();
        const int f = m_dlg->FrameWidth();
        QCOMPARE(m_dlg->m_toolBar.pos(), QPoint(f, f + 19));
    }

private:
    QImage OnScreen() const
    {
        QScreen* screen = m_dlg->screen();
        const QPixmap shot = screen ? screen->grabWindow(m_dlg->winId()) : QPixmap();
        return shot.toImage().convertToFormat(QImage::Format_RGB32);
    }

    CTallyDlg* m_dlg = nullptr;
};

BRISKO_WINDOW_TEST_MAIN(TallyChromeTest)

#include "TallyChromeTest.moc"
