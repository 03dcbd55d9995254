#include "TallyDlg.h"

#include "CommandEvent.h"
#include "menu131.h"
#include "resource.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>

QAction* CTallyDlg::MakeAction(QMenu* menu, int nID, const char* text)
{
    QAction* action = menu->addAction(QString::fromUtf8(text));
    action->setData(nID);
    connect(action, &QAction::triggered, this, [this, nID] { OnCommand(nID); });
    return action;
}

QMenu* CTallyDlg::LoadPopupMenu(int nPosition)
{
    const MenuPopup* popup = FindMenuPopup(IDR_MENU, nPosition);
    if (!popup)
        return nullptr;
    auto* menu = new QMenu(this);
    for (int n = 0; n < popup->count; ++n) {
        const MenuItem& item = popup->items[n];
        if (item.nID == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = MakeAction(menu, item.nID, item.text);
        // Every popup gets both marks; one without the item is unaffected.
        if (item.nID == ID_PIN) {
            action->setCheckable(true);
            action->setChecked(m_bPinned != 0);
        } else if (item.nID == ID_ALLOW_RETURN && m_pEditor) {
            action->setCheckable(true);
            action->setChecked(m_bWantReturn);
        }
    }
    return menu;
}

void CTallyDlg::ShowPopupMenu(int nPosition)
{
    QMenu* menu = LoadPopupMenu(nPosition);
    if (!menu)
        return;
    menu->exec(QCursor::pos());
    delete menu;
}

void CTallyDlg::OnTrayNotify(int nMouseMsg)
{
    switch (nMouseMsg & 0xF) {
    case CTrayIcon::LBUTTON_DOWN:
        OnClipInput();
        break;
    case CTrayIcon::LBUTTON_DBLCLK:
        PostCommand(this, ID_SHOW);
        break;
    case CTrayIcon::RBUTTON_DOWN:
        ShowPopupMenu(MENU_POPUP_SYSTRAY);
        break;
    default:
        break;
    }
}

void CTallyDlg::OnRButtonDown(int, const QPoint&)
{
    ShowPopupMenu(MENU_POPUP_POPUP);
}

void CTallyDlg::OnMenu() { ShowPopupMenu(MENU_POPUP_MAIN); }
