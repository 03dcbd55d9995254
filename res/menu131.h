#pragma once

// Menu 131: three popups used by their position. An item with id 0 is a
// separator.
struct MenuItem {
    int nID;
    const char* text;
};

struct MenuPopup {
    const char* name;   // the resource's own label, never shown
    const MenuItem* items;
    int count;
};

const int MENU_POPUP_SYSTRAY = 0;
const int MENU_POPUP_POPUP = 1;
const int MENU_POPUP_MAIN = 2;

// The popup at position of menu id, or nullptr when there is none.
const MenuPopup* FindMenuPopup(int id, int position);
