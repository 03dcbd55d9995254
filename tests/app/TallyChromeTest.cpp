// The main window's own chrome: presses on the pin button and the caption,
// hiding when another program becomes active, and what a paint leaves.

// Mouse events go through the window, as the desktop's do: Qt then finds
// the child under the pointer and makes double clicks itself.
#define QTEST_QPA_MOUSE_HANDLING

#include "Chrome.h"
#include "TallyDlg.h"
#include "resource.h"

#include <QAccessible>
#include <QAction>
#include "WindowTestMain.h"
#include "WindowUser.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSet>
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
        const QPoint at = client + ChromeClientRect(m_dlg->size()).topLeft();
        const QPoint pos = m_dlg->pos();
        for (int expected : { toggles ? 1 : 0, 0 }) {
            QTest::mouseClick(m_dlg, Qt::LeftButton, Qt::NoModifier, at);
            QCOMPARE(PinShown(m_dlg), expected);
            QVERIFY(m_dlg->isVisible());
            QCOMPARE(m_dlg->pos(), pos);   // a press without motion moves nothing
        }
    }

    // Qt turns the second press of a quick pair into a double click, which
    // QWidget would hand to the press handler again.
    void doubleClickOnThePinTogglesOnce_data()
    {
        QTest::addColumn<int>("doubleClicks");
        QTest::addColumn<int>("pinned");
        QTest::newRow("one double click pins") << 1 << 1;
        QTest::newRow("a second one unpins") << 2 << 0;
    }
    void doubleClickOnThePinTogglesOnce()
    {
        QFETCH(int, doubleClicks);
        QFETCH(int, pinned);
        const QPoint pin(5, 5);
        for (int n = 0; n < doubleClicks; ++n) {
            QTest::mouseDClick(m_dlg, Qt::LeftButton, Qt::NoModifier, pin);
            QTest::qWait(500);   // two double clicks, not one quadruple click
        }
        QCOMPARE(PinShown(m_dlg), pinned);
        QCoreApplication::processEvents();
        QCOMPARE(QColor(OnScreen().pixel(5 + 5, 5 + 2)), pinned ? QColor(Qt::black) : QColor(192, 192, 192));
    }

    void pinnedByTheCaptionShowsInTheMenuAndTheBitmap()
    {
        const QPoint pin(5, 5);
        QTest::mouseClick(m_dlg, Qt::LeftButton, Qt::NoModifier, pin);
        const ShownPopup tray = OpenPopup([this] { ClickTray(m_dlg, QSystemTrayIcon::Context); });
        QVERIFY(tray.actions.contains(ID_PIN));
        QVERIFY(tray.checked.contains(ID_PIN));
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
        emit qApp->applicationStateChanged(Qt::ApplicationActive);   // unpinning an active window keeps it shown
        QCoreApplication::processEvents();
        QCOMPARE(QColor(OnScreen().pixel(5 + 5, 5 + 2)), QColor(192, 192, 192));
        for (int pinned : { 1, 0 }) {
            m_dlg->OnCommand(ID_PIN);
            QCOMPARE(ActionOf(m_dlg, ID_PIN)->isChecked(), pinned != 0);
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

    // Screen readers find the painted pin as a check box lying over it,
    // checked while pinned whoever pins it; their press and toggle press
    // the painted button. (That each change is told, the desktop test
    // sees: the offscreen platform has no accessibility to tell.)
    void pinReachesScreenReadersAsACheckBox_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("a click on the pin") << 0;
        QTest::newRow("press over accessibility") << 1;
        QTest::newRow("toggle over accessibility") << 2;
    }
    void pinReachesScreenReadersAsACheckBox()
    {
        QFETCH(int, how);
        emit qApp->applicationStateChanged(Qt::ApplicationActive);   // unpinning an active window keeps it shown
        QAccessibleInterface* pin = PinForScreenReaders();
        QVERIFY(pin);
        QCOMPARE(pin->role(), QAccessible::CheckBox);
        QCOMPARE(pin->text(QAccessible::Name), QString::fromUtf8("ピン"));
        QCOMPARE(pin->text(QAccessible::Accelerator), QStringLiteral("Ctrl+Shift+P"));
        QCOMPARE(pin->parent()->object(), m_dlg);
        QCOMPARE(pin->rect(), QRect(m_dlg->mapToGlobal(QPoint(5, 5)), QSize(16, 16)));
        QVERIFY(pin->state().checkable);
        for (int pinned : { 1, 0 }) {
            if (how == 0)
                QTest::mouseClick(m_dlg, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            else
                pin->actionInterface()->doAction(how == 1 ? QAccessibleActionInterface::pressAction()
                                                          : QAccessibleActionInterface::toggleAction());
            QCOMPARE(bool(pin->state().checked), bool(pinned));
            QCoreApplication::processEvents();
            // Bitmap 130 has black where 129 is silver, at its pixel (5, 2).
            QCOMPARE(QColor(OnScreen().pixel(5 + 5, 5 + 2)), pinned ? QColor(Qt::black) : QColor(192, 192, 192));
        }
        QVERIFY(m_dlg->isVisible() && !m_dlg->isMinimized());
    }

    // It paints nothing of its own: the window shows the same without it.
    void pinForScreenReadersLeavesThePixels()
    {
        const QImage with = m_dlg->grab().toImage();
        QAccessibleInterface* pin = PinForScreenReaders();
        QVERIFY(pin && pin->object()->isWidgetType());
        static_cast<QWidget*>(pin->object())->hide();
        QCOMPARE(m_dlg->grab().toImage(), with);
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
        QCOMPARE(CaptionPixel(), GetSysColor(COLOR_ACTIVECAPTION).rgb());
        if (pinned)
            m_dlg->OnCommand(ID_PIN);
        emit qApp->applicationStateChanged(Qt::ApplicationInactive);
        QCoreApplication::processEvents();
        QCOMPARE(m_dlg->isVisible() && !m_dlg->isMinimized(), pinned);
        if (pinned)
            QCOMPARE(CaptionPixel(), GetSysColor(COLOR_INACTIVECAPTION).rgb());   // the next paint
    }

    // Pinned, so that an inactive window stays shown.
    void captionColoursFollowTheActiveFlag()
    {
        QVERIFY(GetSysColor(COLOR_ACTIVECAPTION) != GetSysColor(COLOR_INACTIVECAPTION));
        m_dlg->OnCommand(ID_PIN);
        for (int active : { 1, 0 }) {
            emit qApp->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
            const QImage image = m_dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QColor caption = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
            QCOMPARE(image.pixel(m_dlg->width() - 6, 6), caption.rgb());
            QCOMPARE(image.pixel(m_dlg->width() - 6, 4 + 18), GetSysColor(COLOR_WINDOWFRAME).rgb());   // caption's bottom line
        }
    }

    // What reaches the screen after the activation changes, with nothing
    // else asking for a paint.
    void activationRepaintsTheCaption()
    {
        m_dlg->OnCommand(ID_PIN);   // stays shown while inactive
        QCoreApplication::processEvents();
        for (bool active : { true, false, true }) {
            emit qApp->applicationStateChanged(active ? Qt::ApplicationActive : Qt::ApplicationInactive);
            QCoreApplication::processEvents();
            const QColor caption = GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
            QCOMPARE(QColor(OnScreen().pixel(m_dlg->width() - 6, 6)).name(), caption.name());
        }
    }

    // Below the first size the controls are cut off at the client area;
    // every pixel of the F-wide band is still the chrome's own.
    void bandStaysChromeAtEverySize_data()
    {
        QTest::addColumn<QSize>("shrink");
        QTest::newRow("first size") << QSize(0, 0);
        QTest::newRow("narrower and lower, as 314x160") << QSize(60, 27);
        QTest::newRow("narrower only") << QSize(90, 0);
        QTest::newRow("lower only") << QSize(0, 60);
        QTest::newRow("far smaller than any control") << QSize(300, 120);
        QTest::newRow("as small as it goes") << QSize(1000, 1000);
    }
    void bandStaysChromeAtEverySize()
    {
        QFETCH(QSize, shrink);
        m_dlg->resize((m_dlg->size() - shrink).expandedTo(QSize(1, 1)));
        QCoreApplication::processEvents();
        const QImage image = OnScreen();
        QCOMPARE(image.size(), m_dlg->size());
        const QSet<QRgb> chrome = { GetSysColor(COLOR_WINDOWFRAME).rgb(), GetSysColor(COLOR_ACTIVEBORDER).rgb(),
                                    GetSysColor(COLOR_INACTIVEBORDER).rgb(), qRgb(0, 0, 0) };
        const int f = GetChromeMetrics().F.width();
        const QRect inside = image.rect().adjusted(f, f, -f, -f);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!inside.contains(x, y) && !chrome.contains(image.pixel(x, y)))
                    QFAIL(qPrintable(QStringLiteral("band pixel (%1, %2) of %3x%4 is %5")
                                         .arg(x).arg(y).arg(image.width()).arg(image.height())
                                         .arg(QColor(image.pixel(x, y)).name())));
        // The controls go on to the client area's edge: cut, not moved.
        const QWidget* editor = m_dlg->Editor();
        if (shrink.width() > 10)
            QVERIFY(editor->geometry().right() >= inside.right());
    }

    // A press on the right band where the editor and the buttons would
    // reach widens the window (by hand here: no window manager).
    void rightBandResizesBelowTheFirstSize_data()
    {
        QTest::addColumn<bool>("editorRow");
        QTest::newRow("beside the buttons") << false;
        QTest::newRow("beside the editor") << true;
    }
    void rightBandResizesBelowTheFirstSize()
    {
        QFETCH(bool, editorRow);
        const QSize first = m_dlg->size();
        m_dlg->resize(first - QSize(60, 27));
        QCoreApplication::processEvents();
        const QSize small = m_dlg->size();
        const QWidget* row = editorRow ? static_cast<QWidget*>(m_dlg->Editor()) : m_dlg->AnswerField();
        const QPoint band(small.width() - 2, row->geometry().center().y());
        QTest::mousePress(m_dlg, Qt::LeftButton, Qt::NoModifier, band);
        QTest::mouseMove(m_dlg, band + QPoint(20, 0));
        QTest::mouseRelease(m_dlg, Qt::LeftButton, Qt::NoModifier, band + QPoint(20, 0));
        QCOMPARE(m_dlg->size(), small + QSize(20, 0));
    }

    void toolbarLiesUnderTheCaptionBar()
    {
        CMainToolBar* toolBar = ToolBarOf(m_dlg);
        toolBar->move(50, 50);
        m_dlg->grab();
        const int f = GetChromeMetrics().F.width();
        QCOMPARE(toolBar->pos(), QPoint(f, f + 19));
    }

private:
    // What a screen reader finds at the painted pin button's centre.
    QAccessibleInterface* PinForScreenReaders() const
    {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_dlg);
        const QPoint centre = m_dlg->mapToGlobal(QPoint(5 + 8, 5 + 8));
        return window ? window->childAt(centre.x(), centre.y()) : nullptr;
    }

    // The caption bar's colour, right of its text, as a paint now gives it.
    QRgb CaptionPixel() const
    {
        const QImage image = m_dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
        return image.pixel(m_dlg->width() - 6, 6);
    }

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
