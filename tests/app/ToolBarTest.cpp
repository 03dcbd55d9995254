// The toolbar as the main window fills and uses it: toolbar resource 128 and
// bitmap 128, resources of the tests' own, tooltips, pressed states, clicks.

#include "LoadToolBarResource.h"
#include "MainToolBar.h"
#include "ResBitmap.h"
#include "resource.h"
#include "toolbar128.h"

#include <QAccessible>
#include <QAction>
#include <QHash>
#include <QHelpEvent>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QStyle>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Resource 128's buttons by position, with the image each must show.
struct ButtonCase {
    int nCommand;
    int index;
    int nImage;
};
const ButtonCase s_buttons128[] = {
    { ID_QUIT, 0, 0 },           { ID_ERASE, 1, 1 },         { ID_CALC_LINE, 2, 2 },
    { ID_CALC_ALL, 3, 3 },       { ID_SHOW_VARS, 5, 4 },     { ID_CLEAR_VARS, 6, 5 },
    { ID_AUTO_DEFINE, 8, 6 },    { ID_USE_VARIABLES, 9, 7 }, { ID_ASK_ON_DEFINE, 10, 8 },
    { ID_CLIP_INPUT, 12, 9 },    { ID_CLIP_OUTPUT, 13, 10 }, { ID_APP_ABOUT, 14, 11 },
};
const int s_separators128[] = { 4, 7, 11 };

// A shown window holding a created toolbar, as the main window has it.
struct Fixture {
    QWidget window;
    CMainToolBar toolBar;

    Fixture()
    {
        window.resize(400, 100);
        toolBar.Create(&window, IDC_TOOLBAR);
        window.show();
    }
};

// What a button of the strip must show: its 20x12 slice, the face colour
// see-through.
QImage ExpectedImage(int nImage)
{
    QImage strip = LoadResBitmap(IDB_TOOLBAR);
    strip.setColor(7, qRgba(0, 0, 0, 0));
    return strip.convertToFormat(QImage::Format_ARGB32).copy(nImage * 20, 0, 20, 12);
}

QImage Shown(const QToolButton* button, QIcon::Mode mode = QIcon::Normal)
{
    return button->icon().pixmap(QSize(20, 12), mode).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Contrast as the accessibility guidelines define it, from sRGB.
double Contrast(QRgb a, QRgb b)
{
    auto lin = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    auto lum = [&](QRgb c) { return 0.2126 * lin(qRed(c)) + 0.7152 * lin(qGreen(c)) + 0.0722 * lin(qBlue(c)); };
    const double x = lum(a) + 0.05, y = lum(b) + 0.05;
    return qMax(x, y) / qMin(x, y);
}

// Where a button drew its picture: the offset at which every opaque pixel
// of the picture is in the grab. (-1, -1) when nowhere.
QPoint FindPicture(const QImage& grab, const QImage& picture)
{
    for (int dy = 0; dy + picture.height() <= grab.height(); ++dy)
        for (int dx = 0; dx + picture.width() <= grab.width(); ++dx) {
            bool bAll = true;
            for (int y = 0; y < picture.height() && bAll; ++y)
                for (int x = 0; x < picture.width() && bAll; ++x)
                    if (qAlpha(picture.pixel(x, y)) != 0)
                        bAll = grab.pixel(dx + x, dy + y) == (picture.pixel(x, y) | 0xFF000000u);
            if (bAll)
                return QPoint(dx, dy);
        }
    return QPoint(-1, -1);
}

// The weakest edge of a picture as drawn: the lowest contrast between a
// pixel of the picture and a pixel of the face beside it (the see-through
// pixels and those around the picture). Where it is, in *pAt.
double WeakestEdge(const QImage& grab, const QImage& picture, QPoint at, QPoint* pAt)
{
    double weakest = 21;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) == 0)
                continue;
            for (QPoint n : { QPoint(x - 1, y), QPoint(x + 1, y), QPoint(x, y - 1), QPoint(x, y + 1) }) {
                if (picture.rect().contains(n) && qAlpha(picture.pixel(n)) != 0)
                    continue;
                const double ratio = Contrast(grab.pixel(at + QPoint(x, y)), grab.pixel(at + n));
                if (ratio < weakest) {
                    weakest = ratio;
                    *pAt = QPoint(x, y);
                }
            }
        }
    return weakest;
}

// The strongest contrast of any pixel of a picture against a face.
double Strongest(const QImage& picture, const QColor& face)
{
    double strongest = 1;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(picture.pixel(x, y)) != 0)
                strongest = qMax(strongest, Contrast(picture.pixel(x, y), face.rgb()));
    return strongest;
}

} // namespace

class ToolBarTest : public QObject {
    Q_OBJECT
private slots:
    void resource128GivesTwelveButtonsAndThreeSeparators();
    void buttonsShowTheirSlicesOfTheStrip();
    void separatorsAreEightPixelGaps();
    void resourceWords_data();
    void resourceWords();
    void tooltipProviderIsAskedWithTheCommandId();
    void accessibleNamesComeFromTheProvider();
    void pressedStateChangesOnlyWhenTold();
    void clickCallsTheHandlerWithTheCommand();
    void bitmapSizeAndItemsRefusedOutOfOrder();
    void namesFromTheNameProviderOverTheTooltips();
    void attachedActionHoldsTheCheckState_data();
    void attachedActionHoldsTheCheckState();
    void screenReadersGetPushButtonsAndToggles();
    void picturesStandOutOnEveryFace_data();
    void picturesStandOutOnEveryFace();
};

void ToolBarTest::resource128GivesTwelveButtonsAndThreeSeparators()
{
    Fixture f;
    QVERIFY(LoadToolBarResource(f.toolBar, IDR_TOOLBAR));
    QCOMPARE(f.toolBar.GetButtonCount(), 15);
    for (const ButtonCase& c : s_buttons128) {
        const QByteArray trace = QByteArray::number(c.nCommand);
        QVERIFY2(f.toolBar.CommandToIndex(c.nCommand) == c.index, trace);
        QVERIFY2(f.toolBar.ImageOfButton(c.index) == c.nImage, trace);
        QVERIFY2(f.toolBar.ButtonAt(c.index), trace);
    }
    for (int index : s_separators128) {
        QVERIFY(!f.toolBar.ButtonAt(index));
        QCOMPARE(f.toolBar.ImageOfButton(index), -1);
    }
    QCOMPARE(f.toolBar.ImageOfButton(f.toolBar.CommandToIndex(ID_APP_ABOUT)), 11);
    QCOMPARE(f.toolBar.CommandToIndex(ID_PIN), -1);   // a command with no button
    QCOMPARE(f.toolBar.ImageOfButton(15), -1);
    QVERIFY(!f.toolBar.PressButton(ID_PIN, true));
    QVERIFY(!LoadToolBarResource(f.toolBar, IDR_TOOLBAR));   // every command is there already
    QCOMPARE(f.toolBar.GetButtonCount(), 15);
    QVERIFY(!LoadToolBarResource(f.toolBar, 999));
}

void ToolBarTest::buttonsShowTheirSlicesOfTheStrip()
{
    Fixture f;
    QVERIFY(LoadToolBarResource(f.toolBar, IDR_TOOLBAR));
    const QImage strip = LoadResBitmap(IDB_TOOLBAR);
    QCOMPARE(strip.size(), QSize(240, 12));
    QCOMPARE(strip.colorCount(), 16);
    for (const ButtonCase& c : s_buttons128) {
        const QToolButton* button = f.toolBar.ButtonAt(c.index);
        QVERIFY(button);
        QCOMPARE(button->iconSize(), QSize(20, 12));
        QCOMPARE(button->text(), QString());
        QVERIFY2(Shown(button) == ExpectedImage(c.nImage), QByteArray::number(c.nCommand));
    }
    // Twelve different pictures.
    for (int i = 0; i < 12; ++i)
        for (int j = i + 1; j < 12; ++j)
            QVERIFY(ExpectedImage(i) != ExpectedImage(j));
}

void ToolBarTest::separatorsAreEightPixelGaps()
{
    Fixture f;
    QVERIFY(LoadToolBarResource(f.toolBar, IDR_TOOLBAR));
    QCoreApplication::processEvents();
    const QRect b0 = f.toolBar.ButtonAt(0)->geometry();
    const QRect b1 = f.toolBar.ButtonAt(1)->geometry();
    const int spacing = b1.left() - b0.right() - 1;
    for (int index : s_separators128) {
        const QRect before = f.toolBar.ButtonAt(index - 1)->geometry();
        const QRect after = f.toolBar.ButtonAt(index + 1)->geometry();
        QCOMPARE(after.left() - before.right() - 1, 8 + 2 * spacing);
        QCOMPARE(after.size(), b0.size());   // all buttons the same default size
    }
    // The toolbar is as large as its buttons need: nothing lays it out.
    QCOMPARE(b0.topLeft(), QPoint(0, 0));
    QCOMPARE(f.toolBar.size(), QSize(f.toolBar.ButtonAt(14)->geometry().right() + 1, b0.height()));
}

void ToolBarTest::resourceWords_data()
{
    QTest::addColumn<QList<int>>("words");
    QTest::addColumn<int>("bitmap");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QList<int>>("commands");   // what the toolbar holds afterwards, 0 a separator

    QTest::newRow("version 2 is read all the same")
        << QList<int>{ 2, 20, 12, 3, 500, 0, 501 } << IDB_TOOLBAR << true << QList<int>{ 500, 0, 501 };
    QTest::newRow("version 0 and separators only")
        << QList<int>{ 0, 20, 12, 2, 0, 0 } << IDB_TOOLBAR << true << QList<int>{ 0, 0 };
    QTest::newRow("duplicate command stops, earlier items stay")
        << QList<int>{ 1, 20, 12, 4, 500, 0, 500, 501 } << IDB_TOOLBAR << false << QList<int>{ 500, 0 };
    QTest::newRow("count beyond the words given")
        << QList<int>{ 1, 20, 12, 5, 500, 501 } << IDB_TOOLBAR << false << QList<int>{ 500, 501 };
    QTest::newRow("header cut short")
        << QList<int>{ 1, 20, 12 } << IDB_TOOLBAR << false << QList<int>{};
    QTest::newRow("more buttons than the strip has images")
        << QList<int>{ 1, 20, 12, 13, 500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512 }
        << IDB_TOOLBAR << false
        << QList<int>{ 500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512 };
    QTest::newRow("images taller than the strip")
        << QList<int>{ 1, 20, 13, 1, 500 } << IDB_TOOLBAR << false << QList<int>{ 500 };
    QTest::newRow("no such bitmap")
        << QList<int>{ 1, 20, 12, 1, 500 } << 999 << false << QList<int>{ 500 };
}

void ToolBarTest::resourceWords()
{
    QFETCH(QList<int>, words);
    QFETCH(int, bitmap);
    QFETCH(bool, loaded);
    QFETCH(QList<int>, commands);
    std::vector<uint16_t> data(words.begin(), words.end());

    Fixture f;
    QCOMPARE(LoadToolBarResource(f.toolBar, data.data(), int(data.size()), bitmap), loaded);
    QCOMPARE(f.toolBar.GetButtonCount(), int(commands.size()));
    int nImage = 0;
    for (int i = 0; i < commands.size(); ++i) {
        if (commands[i] == 0) {
            QVERIFY(!f.toolBar.ButtonAt(i));
            continue;
        }
        QCOMPARE(f.toolBar.CommandToIndex(commands[i]), i);
        QCOMPARE(f.toolBar.ImageOfButton(i), nImage++);
        QCOMPARE(f.toolBar.ButtonAt(i)->icon().isNull(), !loaded);
    }
}

void ToolBarTest::tooltipProviderIsAskedWithTheCommandId()
{
    Fixture f;
    QVERIFY(LoadToolBarResource(f.toolBar, IDR_TOOLBAR));
    QList<int> asked;
    // Answers by position, as the main window does; the test's own text
    // shows that the button holds none of its own.
    f.toolBar.SetToolTipProvider([&](int nID) {
        asked.append(nID);
        return nID == ID_ERASE ? QString() : QStringLiteral("tip %1").arg(f.toolBar.CommandToIndex(nID));
    });
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));

    for (const ButtonCase& c : s_buttons128) {
        QToolButton* button = f.toolBar.ButtonAt(c.index);
        asked.clear();
        const QPoint pos = button->rect().center();
        QHelpEvent event(QEvent::ToolTip, pos, button->mapToGlobal(pos));
        QVERIFY(QApplication::sendEvent(button, &event));
        QCOMPARE(asked, QList<int>{ c.nCommand });
        if (c.nCommand == ID_ERASE) {
            QTRY_VERIFY(!QToolTip::isVisible());   // an empty answer takes the tip away
        } else {
            QVERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), QStringLiteral("tip %1").arg(c.index));
        }
        QVERIFY(button->toolTip().isEmpty());
    }
}

void ToolBarTest::accessibleNamesComeFromTheProvider()
{
    Fixture f;
    QVERIFY(LoadToolBarResource(f.toolBar, IDR_TOOLBAR));
    // Set after filling, as the main window does.
    f.toolBar.SetToolTipProvider([&](int nID) {
        const int index = f.toolBar.CommandToIndex(nID);
        return index < TOOLTIP_COUNT ? QString::fromUtf8(g_toolTipText[index]) : QStringLiteral("extra");
    });
    for (const ButtonCase& c : s_buttons128)
        QCOMPARE(f.toolBar.ButtonAt(c.index)->accessibleName(), QString::fromUtf8(g_toolTipText[c.index]));
    QCOMPARE(f.toolBar.ButtonAt(9)->accessibleName(), QString::fromUtf8("変数を使う"));
    QCOMPARE(f.toolBar.ButtonAt(12)->accessibleName(), QString::fromUtf8("ｸﾘｯﾌﾟﾎﾞｰﾄﾞから入力"));
    for (int index : s_separators128)
        QCOMPARE(g_toolTipText[index], "");

    // A button added while a provider is set is named at once.
    QVERIFY(f.toolBar.AddButton(600, 0) == 15);
    QCOMPARE(f.toolBar.ButtonAt(15)->accessibleName(), QStringLiteral("extra"));
}

void ToolBarTest::pressedStateChangesOnlyWhenTold()
{
    Fixture f;
    QVERIFY(LoadToolBarResource(f.toolBar, IDR_TOOLBAR));
    QList<int> commands;
    f.toolBar.SetCommandHandler([&](int nID) { commands.append(nID); });
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QToolButton* button = f.toolBar.ButtonAt(f.toolBar.CommandToIndex(ID_USE_VARIABLES));
    const QImage released = button->grab().toImage();

    QVERIFY(f.toolBar.PressButton(ID_USE_VARIABLES, true));
    QVERIFY(f.toolBar.IsButtonPressed(ID_USE_VARIABLES));
    QVERIFY(!f.toolBar.IsButtonPressed(ID_AUTO_DEFINE));
    QVERIFY(button->grab().toImage() != released);   // it looks pressed

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(commands, QList<int>{ ID_USE_VARIABLES });
    QVERIFY(f.toolBar.IsButtonPressed(ID_USE_VARIABLES));   // the click alone changes nothing

    QVERIFY(f.toolBar.PressButton(ID_USE_VARIABLES, false));
    QVERIFY(!f.toolBar.IsButtonPressed(ID_USE_VARIABLES));
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(!f.toolBar.IsButtonPressed(ID_USE_VARIABLES));
    QCOMPARE(button->grab().toImage(), released);
    QCOMPARE(commands.size(), 2);
}

void ToolBarTest::clickCallsTheHandlerWithTheCommand()
{
    Fixture f;
    QVERIFY(LoadToolBarResource(f.toolBar, IDR_TOOLBAR));
    QList<int> commands;
    f.toolBar.SetCommandHandler([&](int nID) { commands.append(nID); });
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QList<int> expected;
    for (const ButtonCase& c : s_buttons128) {
        QTest::mouseClick(f.toolBar.ButtonAt(c.index), Qt::LeftButton);
        expected.append(c.nCommand);
    }
    QCOMPARE(commands, expected);
}

void ToolBarTest::bitmapSizeAndItemsRefusedOutOfOrder()
{
    CMainToolBar loose;   // not created yet
    QCOMPARE(loose.AddButton(500, 0), -1);
    QCOMPARE(loose.AddSeparator(8), -1);
    QVERIFY(!loose.Create(nullptr, IDC_TOOLBAR));

    Fixture f;
    QVERIFY(!f.toolBar.Create(&f.window, IDC_TOOLBAR));   // once only
    QCOMPARE(f.toolBar.AddButton(0, 0), -1);              // 0 is the separators' id
    QCOMPARE(f.toolBar.AddButton(0x10000, 0), -1);
    QCOMPARE(f.toolBar.AddButton(500, -1), -1);
    QCOMPARE(f.toolBar.AddButton(500, 0), 0);
    QCOMPARE(f.toolBar.AddButton(500, 1), -1);
    QVERIFY(!f.toolBar.SetBitmapSize(QSize(0, 12)));
    QVERIFY(f.toolBar.SetBitmapSize(QSize(20, 12)));
    QCOMPARE(f.toolBar.AddBitmap(12, IDB_TOOLBAR), 0);
    QCOMPARE(f.toolBar.AddBitmap(1, IDB_TOOLBAR), 12);   // appended after the first twelve
    QVERIFY(!f.toolBar.SetBitmapSize(QSize(16, 15)));    // images are cut already
    QCOMPARE(f.toolBar.AddBitmap(13, IDB_TOOLBAR), -1);  // wider than the strip
    QCOMPARE(f.toolBar.GetButtonCount(), 1);
}

void ToolBarTest::namesFromTheNameProviderOverTheTooltips()
{
    Fixture f;
    QVERIFY(LoadToolBarResource(f.toolBar, IDR_TOOLBAR));
    f.toolBar.SetToolTipProvider([](int nID) { return QStringLiteral("tip %1 (F5)").arg(nID); });
    QCOMPARE(f.toolBar.ButtonAt(1)->accessibleName(), QStringLiteral("tip %1 (F5)").arg(ID_ERASE));
    f.toolBar.SetNameProvider([](int nID) { return QStringLiteral("name %1").arg(nID); });
    for (const ButtonCase& c : s_buttons128)
        QCOMPARE(f.toolBar.ButtonAt(c.index)->accessibleName(), QStringLiteral("name %1").arg(c.nCommand));
    QVERIFY(f.toolBar.AddButton(600, 0) == 15);
    QCOMPARE(f.toolBar.ButtonAt(15)->accessibleName(), QStringLiteral("name 600"));
}

void ToolBarTest::attachedActionHoldsTheCheckState_data()
{
    QTest::addColumn<bool>("checkable");
    QTest::newRow("an option") << true;
    QTest::newRow("a command") << false;
}

// The button clicks its action and nothing else; it is pressed exactly while
// a checkable action is checked, however the action changed.
void ToolBarTest::attachedActionHoldsTheCheckState()
{
    QFETCH(bool, checkable);
    Fixture f;
    QVERIFY(LoadToolBarResource(f.toolBar, IDR_TOOLBAR));
    QList<int> commands;
    f.toolBar.SetCommandHandler([&](int nID) { commands.append(nID); });
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QAction action(QStringLiteral("action"));
    action.setCheckable(checkable);
    QVERIFY(f.toolBar.AttachAction(ID_USE_VARIABLES, &action));
    QVERIFY(!f.toolBar.AttachAction(ID_PIN, &action));   // no button
    QCOMPARE(f.toolBar.ActionOf(ID_USE_VARIABLES), &action);
    QVERIFY(!f.toolBar.ActionOf(ID_ERASE));
    QToolButton* button = f.toolBar.ButtonAt(f.toolBar.CommandToIndex(ID_USE_VARIABLES));
    QCOMPARE(button->isCheckable(), checkable);
    QSignalSpy triggered(&action, &QAction::triggered);

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(triggered.size(), 1);
    QVERIFY(commands.isEmpty());   // the action's, not the handler's
    QCOMPARE(f.toolBar.IsButtonPressed(ID_USE_VARIABLES), checkable);   // a checkable action checks itself
    action.setChecked(false);
    QVERIFY(!f.toolBar.IsButtonPressed(ID_USE_VARIABLES));
    action.setChecked(true);
    QCOMPARE(f.toolBar.IsButtonPressed(ID_USE_VARIABLES), checkable);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(triggered.size(), 2);
    QVERIFY(!f.toolBar.IsButtonPressed(ID_USE_VARIABLES));
    // A button without an action still goes to the handler.
    QTest::mouseClick(f.toolBar.ButtonAt(f.toolBar.CommandToIndex(ID_ERASE)), Qt::LeftButton);
    QCOMPARE(commands, QList<int>{ ID_ERASE });
}

void ToolBarTest::screenReadersGetPushButtonsAndToggles()
{
    Fixture f;
    QVERIFY(LoadToolBarResource(f.toolBar, IDR_TOOLBAR));
    QList<int> commands;
    f.toolBar.SetCommandHandler([&](int nID) { commands.append(nID); });
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    // Filled from the resource, every button is a push button.
    for (const ButtonCase& c : s_buttons128) {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(f.toolBar.ButtonAt(c.index));
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->actionInterface()->actionNames(), QStringList{ QAccessibleActionInterface::pressAction() });
    }
    // Pressing one by accessibility is a click; it stays up.
    QToolButton* erase = f.toolBar.ButtonAt(1);
    QAccessible::queryAccessibleInterface(erase)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTRY_COMPARE(commands, QList<int>{ ID_ERASE });
    QVERIFY(!erase->isChecked() && !erase->isDown());

    // An option's button is a toggle; "toggle" runs the action once, which
    // alone sets the state.
    QAction option(QStringLiteral("option"));
    option.setCheckable(true);
    option.setShortcut(QKeySequence(Qt::Key_F7));
    f.toolBar.AttachAction(ID_USE_VARIABLES, &option);
    QSignalSpy triggered(&option, &QAction::triggered);
    QAccessibleInterface* toggle = QAccessible::queryAccessibleInterface(f.toolBar.ButtonAt(9));
    QCOMPARE(toggle->role(), QAccessible::CheckBox);
    QCOMPARE(toggle->text(QAccessible::Accelerator), QStringLiteral("F7"));
    QVERIFY(toggle->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(triggered.size(), 1);
    QVERIFY(option.isChecked());
    QVERIFY(toggle->state().checked);
    toggle->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QCOMPARE(triggered.size(), 2);
    QVERIFY(!toggle->state().checked);
    QVERIFY(!f.toolBar.IsButtonPressed(ID_USE_VARIABLES));
}

void ToolBarTest::picturesStandOutOnEveryFace_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("asDrawn");
    QTest::newRow("Qt's default light palette") << QApplication::style()->standardPalette() << true;
    QTest::newRow("silver, the face the images were drawn for") << QPalette(QColor(192, 192, 192)) << true;
    QTest::newRow("mid-grey #808080") << QPalette(QColor(0x80, 0x80, 0x80)) << false;
    QTest::newRow("dark #2b2b2b") << QPalette(QColor(0x2b, 0x2b, 0x2b)) << false;
    QTest::newRow("dark blue #1e2a44") << QPalette(QColor(0x1e, 0x2a, 0x44)) << false;
}

// On a light face every picture is its slice of the strip, pixel for
// pixel. On a darker one the edge of every picture, as the button draws
// it plain and pressed, stands out from the face by 3:1 or more, with its
// shape and its colours told apart as in the strip. The palette changes
// under the running toolbar, from a dark one to the row's, as a desktop's
// theme does.
void ToolBarTest::picturesStandOutOnEveryFace()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, asDrawn);
    const QPalette before = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
    Fixture f;
    QVERIFY(LoadToolBarResource(f.toolBar, IDR_TOOLBAR));
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QApplication::setPalette(QPalette(QColor(0x20, 0x20, 0x20)));
    QCoreApplication::processEvents();
    QApplication::setPalette(palette);
    QCoreApplication::processEvents();

    for (const ButtonCase& c : s_buttons128) {
        const QByteArray trace = QByteArray::number(c.nCommand);
        QToolButton* button = f.toolBar.ButtonAt(c.index);
        const QImage drawn = ExpectedImage(c.nImage);
        const QImage shown = Shown(button);
        if (asDrawn) {
            QVERIFY2(shown == drawn, trace);
        } else {
            // The same pixels see-through, and one shown colour for each
            // colour of the strip.
            QHash<QRgb, QRgb> recoloured;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb from = drawn.pixel(x, y), to = shown.pixel(x, y);
                    QVERIFY2((qAlpha(from) == 0) == (qAlpha(to) == 0), trace);
                    if (qAlpha(from) != 0)
                        QVERIFY2(recoloured.value(from, to) == to, trace);
                    recoloured.insert(from, to);
                }
            // No two colours of the strip became one.
            QVERIFY2(QSet<QRgb>(recoloured.cbegin(), recoloured.cend()).size() == recoloured.size(), trace);
        }

        // Pressed or not, and dimmed when disabled.
        const QImage plain = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        f.toolBar.PressButton(c.nCommand, true);
        const QImage pressed = button->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QVERIFY2(pressed != plain, trace);
        const QColor face = palette.color(QPalette::Window);
        QVERIFY2(Strongest(Shown(button, QIcon::Disabled), face) < Strongest(shown, face), trace);
        if (asDrawn)
            continue;
        for (bool bPressed : { false, true }) {
            const QImage& grab = bPressed ? pressed : plain;
            const QPoint at = FindPicture(grab, shown);
            QVERIFY2(at.x() >= 0, trace);
            QPoint weakAt;
            const double weakest = WeakestEdge(grab, shown, at, &weakAt);
            QVERIFY2(weakest >= 3.0, qPrintable(QStringLiteral("%1%2: %3:1 at (%4, %5)")
                                                    .arg(c.nCommand).arg(bPressed ? " pressed" : "")
                                                    .arg(weakest).arg(weakAt.x()).arg(weakAt.y())));
        }
    }
}

QTEST_MAIN(ToolBarTest)
#include "ToolBarTest.moc"
