#include "TallyDlg.h"

#include "Chrome.h"
#include "CommandEvent.h"
#include "DialogBuilder.h"
#include "DialogTemplate.h"
#include "PinAccessible.h"
#include "ResStrings.h"
#include "Session.h"
#include "accelerators.h"
#include "menu131.h"
#include "resource.h"
#include "toolbar128.h"

#include <QAction>
#include <QCursor>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyleOptionMenuItem>

namespace {

// The commands that are options: their actions are checkable.
const int s_optionCommands[] = { ID_PIN, ID_AUTO_DEFINE, ID_USE_VARIABLES, ID_ASK_ON_DEFINE, ID_ALLOW_RETURN };

// A popup whose checkable items show a mark only while checked: styles
// such as Fusion draw an empty box for an unchecked one.
class CPopupMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override
    {
        QMenu::initStyleOption(option, action);
        if (option->checkType == QStyleOptionMenuItem::NonExclusive && !option->checked)
            option->checkType = QStyleOptionMenuItem::NotCheckable;
    }
};

const char* MenuText(int nID)
{
    for (int position = 0; const MenuPopup* popup = FindMenuPopup(IDR_MENU, position); ++position)
        for (int n = 0; n < popup->count; ++n)
            if (popup->items[n].nID == nID)
                return popup->items[n].text;
    return nullptr;
}

// The command of toolbar 128's item at index, 0 for a separator.
int ToolBarCommand(int index)
{
    const uint16_t* words = nullptr;
    int count = 0;
    if (!FindToolBarResource(IDR_TOOLBAR, &words, &count) || 4 + index >= count)
        return 0;
    return words[4 + index];
}

const char* ToolBarText(int nID)
{
    const uint16_t* words = nullptr;
    int count = 0;
    if (!FindToolBarResource(IDR_TOOLBAR, &words, &count))
        return nullptr;
    for (int i = 4; i < count && i - 4 < TOOLTIP_COUNT; ++i)
        if (words[i] == nID)
            return g_toolTipText[i - 4];
    return nullptr;
}

const char* ButtonText(int nID)
{
    const DialogTemplate* t = FindDialogTemplate(IDD_TALLY);
    for (int n = 0; t && n < t->count; ++n)
        if (t->items[n].id == nID)
            return t->items[n].text;
    return nullptr;
}

} // namespace

QAction* CTallyDlg::MakeAction(int nID, const char* text)
{
    QAction* action = new QAction(QString::fromUtf8(text), this);
    action->setData(nID);
    connect(action, &QAction::triggered, this, [this, nID] { OnCommand(nID); });
    return action;
}

// One action per command that has a menu item, a toolbar button or keys.
// The window holds them all, so their keys work wherever its focus is.
void CTallyDlg::CreateActions()
{
    QList<int> commands;
    for (int position = 0; const MenuPopup* popup = FindMenuPopup(IDR_MENU, position); ++position)
        for (int n = 0; n < popup->count; ++n)
            commands << popup->items[n].nID;
    for (int i = 0; i < TOOLTIP_COUNT; ++i)
        commands << ToolBarCommand(i);
    for (int n = 0; n < g_acceleratorCount; ++n)
        commands << g_accelerators[n].nID;
    for (int nID : commands) {
        if (nID == 0)
            continue;
        const Accelerator* keys = FindAccelerator(nID);
        const char* text = MenuText(nID);
        if (!text)
            text = ToolBarText(nID);
        if (!text && keys)
            text = ButtonText(nID);
        if (!text || m_actions.contains(nID))
            continue;
        QAction* action = MakeAction(nID, text);
        for (int option : s_optionCommands)
            if (option == nID)
                action->setCheckable(true);
        if (keys)
            action->setShortcut(QKeySequence::fromString(QString::fromLatin1(keys->keys), QKeySequence::PortableText));
        addAction(action);
        m_actions.insert(nID, action);
        m_toolBar.AttachAction(nID, action);
    }
}

void CTallyDlg::CheckAction(int nID, bool bChecked)
{
    if (QAction* action = Action(nID))
        action->setChecked(bChecked);
}

// Names in Japanese for screen readers where a control shows none itself,
// and the toolbar's by its texts without the keys of the tooltips.
void CTallyDlg::NameControls()
{
    setAccessibleName(QString::fromUtf8(LoadResString(IDS_NAME_WINDOW)));
    m_pEditor->setAccessibleName(QString::fromUtf8(LoadResString(IDS_NAME_EXPR)));
    m_pAnswer->setAccessibleName(QString::fromUtf8(LoadResString(IDS_NAME_ANSWER)));
    if (auto* label = qobject_cast<QLabel*>(GetDlgItem(this, IDC_STATIC))) {
        label->setAccessibleName(QString::fromUtf8(LoadResString(IDS_NAME_ANSWER)));
        label->setBuddy(m_pAnswer);
    }
    m_pDefaultButton->setAccessibleName(QString::fromUtf8(ToolBarText(ID_CALC_ALL)));
    m_toolBar.setAccessibleName(QString::fromUtf8(LoadResString(IDS_NAME_TOOLBAR)));
    m_toolBar.SetNameProvider([](int nID) {
        const char* text = ToolBarText(nID);
        return text ? QString::fromUtf8(text) : QString();
    });
    // The pin button is painted: screen readers find it as a widget over it,
    // and pressing that presses the button where the caption's hit test has it.
    const uint32_t style = FindDialogTemplate(IDD_TALLY)->style | WS_CAPTION | WS_SYSMENU;
    m_pPinAccessible = new CPinAccessible(this, PinButtonRect(style, &m_bmpUnpinned), Action(ID_PIN),
        [this] { return m_bPinned != 0; },
        [this](const QPoint& at) { OnLButtonDown(0, at - ClientRect().topLeft()); });
}

QMenu* CTallyDlg::LoadPopupMenu(int nPosition)
{
    const MenuPopup* popup = FindMenuPopup(IDR_MENU, nPosition);
    if (!popup)
        return nullptr;
    // The caption bar's pin button sets the flag alone: the marks are taken
    // from the flags each time, as every popup would check them.
    CheckAction(ID_PIN, m_bPinned != 0);
    if (m_pEditor)
        CheckAction(ID_ALLOW_RETURN, m_bWantReturn);
    auto* menu = new CPopupMenu(this);
    for (int n = 0; n < popup->count; ++n) {
        const MenuItem& item = popup->items[n];
        if (item.nID == 0)
            menu->addSeparator();
        else if (QAction* action = Action(item.nID))
            menu->addAction(action);
    }
    return menu;
}

void CTallyDlg::ShowPopupMenu(int nPosition)
{
    QMenu* menu = LoadPopupMenu(nPosition);
    if (!menu)
        return;
    // The tray's popup comes from a click on the desktop's panel: in a
    // Wayland session the X pointer position is stale there, so it shows at
    // the centre of the screen, as the instant popup does. Clicks on our own
    // window report a current position.
    QPoint point = QCursor::pos();
    if (nPosition == 0 && IsWaylandSession()) {
        QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        if (screen)
            point = CentredTopLeft(screen->geometry(), menu->sizeHint());
    }
    // The "ﾒﾆｭｰ" popup opened by its keys drops from the button, as a click
    // there shows it: the pointer may be anywhere then, or, in a Wayland
    // session, where it last left our windows.
    const QWidget* button = GetDlgItem(this, ID_MENU);
    if (nPosition == MENU_POPUP_MAIN && button && button->isVisible()
        && !button->rect().contains(button->mapFromGlobal(point)))
        point = button->mapToGlobal(QPoint(0, button->height()));
    menu->exec(point);
    delete menu;
}

void CTallyDlg::OnTrayNotify(CTrayIcon::Click click)
{
    switch (click) {
    case CTrayIcon::Click::LeftPress:
        OnClipInput();
        break;
    case CTrayIcon::Click::LeftDoubleClick:
        PostCommand(this, ID_SHOW);
        break;
    case CTrayIcon::Click::RightPress:
        ShowPopupMenu(MENU_POPUP_SYSTRAY);
        break;
    case CTrayIcon::Click::MiddlePress:
        break;
    }
}

void CTallyDlg::OnRButtonDown(int, const QPoint&)
{
    ShowPopupMenu(MENU_POPUP_POPUP);
}

void CTallyDlg::OnMenu() { ShowPopupMenu(MENU_POPUP_MAIN); }
