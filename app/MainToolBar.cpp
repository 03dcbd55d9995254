#include "MainToolBar.h"

#include "Chrome.h"
#include "ResBitmap.h"
#include "ToolBarPicture.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QToolButton>
#include <QToolTip>
#include <QtMath>

namespace {

// Pressed only when told: a click reports the command and leaves the state
// alone, so the option buttons follow their options, not the mouse.
class CToolBarButton : public QToolButton {
public:
    using QToolButton::QToolButton;

    QStyleOptionToolButton StyleOption() const
    {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        return option;
    }

    QPointer<QAction> m_pAction;   // the command's action, once attached

protected:
    void nextCheckState() override {}
};

// What a screen reader gets: a push button for a command, a check box for
// an option, and "press" and "toggle" both a click, so the command alone
// decides the state. Qt's own makes any checkable button a check box and
// lets "toggle" flip it behind the command's back.
class CToolBarButtonAccessible : public QAccessibleWidget {
public:
    explicit CToolBarButtonAccessible(CToolBarButton* button) : QAccessibleWidget(button, QAccessible::Button) {}

    QAccessible::Role role() const override
    {
        return Button()->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = Button()->isCheckable();
        state.checked = Button()->isChecked();
        state.pressed = Button()->isDown();
        return state;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Accelerator)
            return Keys().join(QStringLiteral(", "));
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (Button()->isEnabled()) {
            if (Button()->isCheckable())
                names << toggleAction();
            names << pressAction();
        }
        return names;
    }

    void doAction(const QString& name) override
    {
        if (!Button()->isEnabled())
            return;
        if (name == pressAction() || name == toggleAction())
            Button()->click();
        else
            QAccessibleWidget::doAction(name);
    }

    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() || name == toggleAction() ? Keys() : QStringList();
    }

private:
    CToolBarButton* Button() const { return static_cast<CToolBarButton*>(widget()); }

    QStringList Keys() const
    {
        QStringList keys;
        if (Button()->m_pAction)
            for (const QKeySequence& key : Button()->m_pAction->shortcuts())
                keys << key.toString(QKeySequence::NativeText);
        return keys;
    }
};

QAccessibleInterface* ToolBarButtonAccessibleFactory(const QString&, QObject* object)
{
    if (auto* button = dynamic_cast<CToolBarButton*>(object))
        return new CToolBarButtonAccessible(button);
    // A toolbar to screen readers, as Qt's own would be.
    if (auto* toolBar = qobject_cast<CMainToolBar*>(object))
        return new QAccessibleWidget(toolBar, QAccessible::ToolBar);
    return nullptr;
}

// A gap of a given width with the style's separator line in its middle.
class CToolBarSeparator : public QWidget {
public:
    CToolBarSeparator(int width, QWidget* parent) : QWidget(parent)
    {
        setFixedWidth(width);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    }

protected:
    void paintEvent(QPaintEvent*) override { OnPaint(); }

private:
    void OnPaint()
    {
        QPainter painter(this);
        QStyleOption option;
        option.initFrom(this);
        option.state |= QStyle::State_Horizontal;
        style()->drawPrimitive(QStyle::PE_IndicatorToolBarSeparator, &option, &painter, this);
    }
};

// The platform's toolbar images are 16 by 15 until told otherwise.
const QSize DEFAULT_BITMAP_SIZE(16, 15);
const int SILVER = 7;   // the button face in the strips
// The images were drawn for a silver face (0.53); on faces this light
// their dark outlines read as they are.
const double LIGHT_FACE = 0.5;
const char* const DLG_CTRL_ID_PROPERTY = "dlgCtrlId";   // as the dialog builder marks its controls
const int MAX_SCALE = 4;   // the largest whole scale factor with copies of its own

// Pixel pictures scaled smoothly go blurred on a high-density screen: the
// icon carries copies enlarged pixel by pixel for whole scale factors, up to
// nScales. A null disabled picture leaves that one to the style.
QIcon CrispIcon(const QImage& image, const QImage& disabled, int nScales)
{
    QIcon icon;
    for (int scale = 1; scale <= nScales; ++scale)
        for (QIcon::Mode mode : { QIcon::Normal, QIcon::Disabled }) {
            const QImage& from = mode == QIcon::Normal ? image : disabled;
            if (from.isNull())
                continue;
            QPixmap big = QPixmap::fromImage(
                from.scaled(from.size() * scale, Qt::IgnoreAspectRatio, Qt::FastTransformation));
            big.setDevicePixelRatio(scale);
            icon.addPixmap(big, mode);
        }
    return icon;
}

} // namespace

CMainToolBar::CMainToolBar()
    : m_bitmapSize(DEFAULT_BITMAP_SIZE),
      m_bCreated(false)
{
    // As a QToolBar: the buttons' face role, hover for the style.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setBackgroundRole(QPalette::Button);
    setAttribute(Qt::WA_Hover);
    static bool s_bFactoryInstalled = false;
    if (!s_bFactoryInstalled) {
        QAccessible::installFactory(ToolBarButtonAccessibleFactory);
        s_bFactoryInstalled = true;
    }
}

CMainToolBar::~CMainToolBar() = default;

bool CMainToolBar::Create(QWidget* parent, int nID)
{
    if (m_bCreated || !parent)
        return false;
    setParent(parent);
    setProperty(DLG_CTRL_ID_PROPERTY, nID);
    setObjectName(QStringLiteral("ctrl%1").arg(nID));
    setGeometry(0, 0, 0, 0);
    show();
    m_bCreated = true;
    return true;
}

// One button per command: the commands find their button by its id.
int CMainToolBar::AddButton(int nCommand, int nImage)
{
    if (!m_bCreated || nCommand <= 0 || nCommand > 0xFFFF || nImage < 0 || FindButton(nCommand))
        return -1;
    auto* button = new CToolBarButton(this);
    button->setAutoRaise(true);
    // Tab reaches it, a click leaves the focus where it was (in the editor).
    button->setFocusPolicy(Qt::TabFocus);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIconSize(m_bitmapSize);
    button->setFixedSize(ButtonSize());
    button->installEventFilter(this);
    connect(button, &QToolButton::clicked, this, [this, nCommand] { OnButtonClicked(nCommand); });
    button->show();
    m_items.append(Item{ nCommand, nImage, button });
    if (nImage < m_icons.size())
        button->setIcon(m_icons[nImage]);
    if (m_nameText || m_toolTipText)
        button->setAccessibleName(m_nameText ? m_nameText(nCommand) : m_toolTipText(nCommand));
    FitToContents();
    return int(m_items.size()) - 1;
}

int CMainToolBar::AddSeparator(int width)
{
    if (!m_bCreated || width < 0)
        return -1;
    auto* separator = new CToolBarSeparator(width, this);
    separator->show();
    m_items.append(Item{ 0, -1, separator });
    FitToContents();
    return int(m_items.size()) - 1;
}

// Images already cut keep their size, so the size can only change before.
bool CMainToolBar::SetBitmapSize(QSize size)
{
    if (size.isEmpty() || !m_images.isEmpty())
        return false;
    m_bitmapSize = size;
    for (const Item& item : m_items)
        if (auto* button = qobject_cast<QToolButton*>(item.pWidget); button && item.nCommand) {
            button->setIconSize(size);
            button->setFixedSize(ButtonSize());
        }
    FitToContents();
    return true;
}

int CMainToolBar::AddBitmap(int nImages, int nBitmapID)
{
    QImage strip = LoadResBitmap(nBitmapID);
    const int w = m_bitmapSize.width();
    const int h = m_bitmapSize.height();
    if (strip.isNull() || nImages < 0 || strip.width() < nImages * w || strip.height() < h)
        return -1;
    // The face colour becomes see-through, so hovered and pressed faces of
    // the style show behind the picture as the plain face does.
    if (strip.format() == QImage::Format_Indexed8 && strip.colorCount() > SILVER)
        strip.setColor(SILVER, qRgba(0, 0, 0, 0));
    strip = strip.convertToFormat(QImage::Format_ARGB32);
    const int nFirst = int(m_images.size());
    for (int i = 0; i < nImages; ++i)
        m_images.append(strip.copy(i * w, 0, w, h));
    UpdateImages();
    return nFirst;
}

int CMainToolBar::CommandToIndex(int nCommand) const
{
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].nCommand == nCommand)
            return i;
    return -1;
}

int CMainToolBar::GetButtonCount() const
{
    return int(m_items.size());
}

bool CMainToolBar::PressButton(int nCommand, bool bPress)
{
    const Item* item = FindButton(nCommand);
    if (!item)
        return false;
    auto* button = static_cast<QToolButton*>(item->pWidget);
    if (bPress)
        button->setCheckable(true);
    button->setChecked(bPress);
    return true;
}

bool CMainToolBar::IsButtonPressed(int nCommand) const
{
    const Item* item = FindButton(nCommand);
    return item && static_cast<QToolButton*>(item->pWidget)->isChecked();
}

int CMainToolBar::ImageOfButton(int index) const
{
    if (index < 0 || index >= m_items.size())
        return -1;
    return m_items[index].nImage;
}

QToolButton* CMainToolBar::ButtonAt(int index) const
{
    if (index < 0 || index >= m_items.size() || m_items[index].nCommand == 0)
        return nullptr;
    return static_cast<QToolButton*>(m_items[index].pWidget);
}

void CMainToolBar::SetCommandHandler(std::function<void(int nID)> handler)
{
    m_onCommand = std::move(handler);
}

void CMainToolBar::SetToolTipProvider(std::function<QString(int nID)> provider)
{
    m_toolTipText = std::move(provider);
    UpdateAccessibleNames();
}

void CMainToolBar::SetNameProvider(std::function<QString(int nID)> provider)
{
    m_nameText = std::move(provider);
    UpdateAccessibleNames();
}

bool CMainToolBar::AttachAction(int nCommand, QAction* action)
{
    const Item* item = FindButton(nCommand);
    if (!item || !action)
        return false;
    auto* button = static_cast<CToolBarButton*>(item->pWidget);
    if (button->m_pAction)
        disconnect(button->m_pAction, nullptr, this, nullptr);
    button->m_pAction = action;
    button->setCheckable(action->isCheckable());
    button->setChecked(action->isChecked());
    connect(action, &QAction::toggled, this, [this, nCommand](bool bChecked) { PressButton(nCommand, bChecked); });
    return true;
}

QAction* CMainToolBar::ActionOf(int nCommand) const
{
    const Item* item = FindButton(nCommand);
    return item ? static_cast<CToolBarButton*>(item->pWidget)->m_pAction.data() : nullptr;
}

bool CMainToolBar::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::ToolTip)
        for (const Item& item : m_items)
            if (item.nCommand && item.pWidget == watched)
                return OnNeedText(item.nCommand, static_cast<QHelpEvent*>(e)->globalPos(), item.pWidget);
    return QWidget::eventFilter(watched, e);
}

void CMainToolBar::paintEvent(QPaintEvent*)
{
    OnPaint();
    // What a QToolBar outside a main window has the style draw.
    QPainter painter(this);
    QStyleOptionToolBar option;
    option.initFrom(this);
    option.state |= QStyle::State_Horizontal;
    option.lineWidth = style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, this);
    option.features = QStyleOptionToolBar::None;
    option.toolBarArea = Qt::NoToolBarArea;
    style()->drawControl(QStyle::CE_ToolBar, &option, &painter, this);
}

// Moved to a screen of higher density, or that screen's density raised:
// the buttons, painted after the toolbar, get their copies first.
void CMainToolBar::OnPaint()
{
    if (!m_images.isEmpty() && ScalesWanted() > m_nScales)
        UpdateImages();
}

void CMainToolBar::changeEvent(QEvent* e)
{
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        OnSysColorChange();
}

void CMainToolBar::OnButtonClicked(int nCommand)
{
    if (QAction* action = ActionOf(nCommand))
        action->trigger();
    else if (m_onCommand)
        m_onCommand(nCommand);
}

// The text is asked for each time, never stored in the button: the window
// answers by position, and an empty answer shows no tip at all.
bool CMainToolBar::OnNeedText(int nCommand, const QPoint& globalPos, QWidget* button)
{
    const QString text = m_toolTipText ? m_toolTipText(nCommand) : QString();
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(globalPos, text, button);
    return true;
}

// A desktop that turns dark under the running program changes the faces
// the images sit on.
void CMainToolBar::OnSysColorChange()
{
    UpdateImages();
}

// An icon shows the copy whose scale is nearest the screen's pixel ratio:
// no copy beyond the next whole factor is ever the nearest.
int CMainToolBar::ScalesWanted() const
{
    return qBound(1, qCeil(devicePixelRatio()), MAX_SCALE);
}

// On a dark face the images' dark outlines vanish: there they are made to
// read against every face a button shows, pressed ones included. Light
// faces (the toolbar's behind a plain button, a raised button's) keep them
// as drawn.
void CMainToolBar::UpdateImages()
{
    m_icons.clear();
    m_nScales = ScalesWanted();
    const QPalette& pal = palette();
    const bool bLight = RelativeLuminance(pal.color(QPalette::Window)) >= LIGHT_FACE
                        && RelativeLuminance(pal.color(QPalette::Button)) >= LIGHT_FACE;
    QColor darkest, lightest;
    const bool bAsDrawn = bLight || !GetFaceRange(&darkest, &lightest);
    // The style's own greying keeps a light picture as light as it was,
    // which on a dark face looks no weaker than the picture itself.
    for (const QImage& image : m_images) {
        if (bAsDrawn) {
            m_icons.append(CrispIcon(image, QImage(), m_nScales));
        } else {
            const QImage readable = ReadablePicture(image, darkest, lightest);
            m_icons.append(CrispIcon(readable, DimmedPicture(readable, pal.color(QPalette::Window)), m_nScales));
        }
    }
    for (const Item& item : m_items) {
        if (!item.nCommand)
            continue;
        auto* button = static_cast<QToolButton*>(item.pWidget);
        button->setIcon(item.nImage < m_icons.size() ? m_icons[item.nImage] : QIcon());
    }
}

// The darkest and the lightest of what the style paints where the image
// goes, on a button plain, under the mouse, held down and pressed in, over
// the toolbar's own background. False without a button to ask about.
bool CMainToolBar::GetFaceRange(QColor* pDarkest, QColor* pLightest) const
{
    const CToolBarButton* button = nullptr;
    for (const Item& item : m_items)
        if (item.nCommand && !button)
            button = static_cast<const CToolBarButton*>(item.pWidget);
    if (!button)
        return false;
    QStyleOptionToolButton option = button->StyleOption();
    option.palette = palette();   // the buttons learn of a change after the toolbar
    option.icon = QIcon();
    option.text.clear();
    option.rect = QRect(QPoint(0, 0), ButtonSize());
    option.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken | QStyle::State_On | QStyle::State_Raised
                      | QStyle::State_HasFocus);
    const QStyle::State plain = option.state;
    const QStyle::State states[] = {
        plain | QStyle::State_Raised,
        plain | QStyle::State_Raised | QStyle::State_MouseOver,
        plain | QStyle::State_Sunken,
        plain | QStyle::State_On,
    };
    QRect place(QPoint(0, 0), m_bitmapSize);
    place.moveCenter(option.rect.center());
    place.adjust(-1, -1, 1, 1);   // where a style shifts a pressed image to
    place &= option.rect;
    double dark = 2, light = -1;
    for (QStyle::State state : states) {
        option.state = state;
        option.activeSubControls = state & QStyle::State_Sunken ? QStyle::SC_ToolButton : QStyle::SC_None;
        QImage face(option.rect.size(), QImage::Format_RGB32);
        face.fill(palette().color(backgroundRole()));
        QPainter painter(&face);
        style()->drawComplexControl(QStyle::CC_ToolButton, &option, &painter, button);
        painter.end();
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x) {
                const QColor c = QColor::fromRgb(face.pixel(x, y));
                const double l = RelativeLuminance(c);
                if (l < dark) {
                    dark = l;
                    *pDarkest = c;
                }
                if (l > light) {
                    light = l;
                    *pLightest = c;
                }
            }
    }
    return true;
}

void CMainToolBar::UpdateAccessibleNames()
{
    for (const Item& item : m_items)
        if (item.nCommand)
            item.pWidget->setAccessibleName(m_nameText      ? m_nameText(item.nCommand)
                                            : m_toolTipText ? m_toolTipText(item.nCommand)
                                                            : QString());
}

// Nothing lays the toolbar out inside the window; it keeps the size its
// buttons need and is only moved.
// The classic toolbar button: the image and seven pixels each way, so that
// twelve buttons fit the window as it was laid out.
QSize CMainToolBar::ButtonSize() const
{
    return m_bitmapSize + QSize(7, 7);
}

void CMainToolBar::FitToContents()
{
    LayOut();
    if (m_bCreated)
        resize(sizeHint());
}

QSize CMainToolBar::sizeHint() const
{
    int width = 0, height = 0;
    for (const Item& item : m_items) {
        width += item.pWidget->width();
        if (item.nCommand)
            height = qMax(height, item.pWidget->height());
    }
    return QSize(width, height);
}

// Separators take the row's height, the buttons their fixed size.
void CMainToolBar::LayOut()
{
    const int height = sizeHint().height();
    int x = 0;
    for (const Item& item : m_items) {
        if (item.nCommand)
            item.pWidget->move(x, 0);
        else
            item.pWidget->setGeometry(x, 0, item.pWidget->width(), height);
        x += item.pWidget->width();
    }
}

const CMainToolBar::Item* CMainToolBar::FindButton(int nCommand) const
{
    if (nCommand == 0)
        return nullptr;
    for (const Item& item : m_items)
        if (item.nCommand == nCommand)
            return &item;
    return nullptr;
}
