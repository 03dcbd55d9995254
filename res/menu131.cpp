/*
 * Keeps the popups of menu 131 as constant tables, reached by menu id and position; the names play
 * no part in the search.
 */
#include "menu131.h"
#include "resource.h"

namespace {

// In the order they show.
const MenuItem s_sysTray[] = {
    { ID_SHOW, "表示(&V)" }, { ID_PIN, "ピン(&P)" }, { ID_FONT, "ﾌｫﾝﾄ(&F)..." },
    { 0, nullptr },          { ID_QUIT, "終了(&Q)" },
};

const MenuItem s_popup[] = {
    { ID_QUIT, "終了(&Q)" },
};

const MenuItem s_main[] = {
    { ID_HELP_CONTENTS, "ヘルプ(&H)" }, { 0, nullptr },
    { ID_ALLOW_RETURN, "改行の許可(&R)" }, { ID_FONT, "ﾌｫﾝﾄ(&F)..." }, { 0, nullptr },
    { ID_QUIT, "終了(&Q)" },
};

// The order must match MENU_POPUP_SYSTRAY, MENU_POPUP_POPUP and MENU_POPUP_MAIN (0, 1, 2), as the
// position is the index.
const MenuPopup s_menu131[] = {
    { "SysTray", s_sysTray, sizeof s_sysTray / sizeof s_sysTray[0] },
    { "Popup",   s_popup,   sizeof s_popup / sizeof s_popup[0] },
    { "Main",    s_main,    sizeof s_main / sizeof s_main[0] },
};

} // namespace

const MenuPopup* FindMenuPopup(int id, int position)
{
    const int count = static_cast<int>(sizeof s_menu131 / sizeof s_menu131[0]);
    // With three popups, position 3 is already refused.
    if (id != IDR_MENU || position < 0 || position >= count)
        return nullptr;
    return &s_menu131[position];
}
