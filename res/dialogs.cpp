/*
 * Holds the dialog layouts as constant tables and finds one by its id. Each template points to its
 * own item array and takes the count with sizeof, so a new control needs only a new row.
 */
#include "DialogTemplate.h"
#include "resource.h"

namespace {

const char* const s_dialogFont = "ＭＳ Ｐゴシック";

// The main window; the items in tab order.
const DialogItem s_items102[] = {
    { IDC_EXPR,    "EDIT",   "",       3,  50, 200, 31, 0x50A10084 },
    { IDC_ANSWER,  "EDIT",   "",       25, 31, 122, 14, 0x50810080 },
    { ID_CALC_ALL, "BUTTON", "＝",     151, 31, 19, 11, 0x50010001 },
    { IDOK,        "BUTTON", "終了",   186, 31, 17, 11, 0x50010000 },
    { IDC_STATIC,  "STATIC", "Ans.",   3,  31, 14, 12, 0x50020000 },
    { ID_MENU,     "BUTTON", "ﾒﾆｭｰ",   169, 31, 17, 11, 0x50010000 },
};

// The list leaves 2 units free on each side: 2 + 186 + 2 = 190 and 2 + 62 + 2 = 66, the template's
// size.
const DialogItem s_items132[] = {
    { IDC_VARLIST, "SysListView32", "List3", 2, 2, 186, 62, 0x50810021 },
};

const DialogItem s_items133[] = {
    { IDC_VALUE, "EDIT",   "",       7,   7, 102, 15, 0x50810080 },
    { IDOK,      "BUTTON", "OK",     114, 7, 27,  15, 0x50010001 },
    { IDCANCEL,  "BUTTON", "ｷｬﾝｾﾙ",  147, 7, 26,  15, 0x50010000 },
};

// The styles tell the frames apart: 0x80CC0040 has WS_CAPTION, WS_SYSMENU and WS_THICKFRAME,
// 0x80C800C0 lacks WS_THICKFRAME, and 0x80040040 has only that one of the three.
const DialogTemplate s_templates[] = {
    { IDD_TALLY, nullptr, 0, 0, 206, 84, 0x80040040, WS_EX_APPWINDOW, s_dialogFont, 9,
      s_items102, sizeof s_items102 / sizeof s_items102[0] },
    { IDD_VARLIST, "定数リスト", 0, 0, 190, 66, 0x80CC0040, 0, s_dialogFont, 9,
      s_items132, sizeof s_items132 / sizeof s_items132[0] },
    { IDD_INPUT, "入力", 0, 0, 179, 29, 0x80C800C0, 0, s_dialogFont, 9,
      s_items133, sizeof s_items133 / sizeof s_items133[0] },
};

} // namespace

const DialogTemplate* FindDialogTemplate(int id)
{
    for (const DialogTemplate& t : s_templates)
        if (t.id == id)
            return &t;
    return nullptr;
}
