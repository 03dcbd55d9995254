/*
 * Serves toolbar 128 from two parallel tables, the resource words and the tooltip texts. Four
 * header words come first, so the item at word i has its text at i - 4; an item added to one table
 * needs its entry in the other, and the count 15 in the header has to follow.
 */
#include "toolbar128.h"
#include "resource.h"

namespace {

// Four groups: the text, the variables, the options, the clipboard and the
// version text.
const uint16_t s_toolbar128[] = {
    1, 20, 12, 15,
    ID_QUIT, ID_ERASE, ID_CALC_LINE, ID_CALC_ALL,
    0,
    ID_SHOW_VARS, ID_CLEAR_VARS,
    0,
    ID_AUTO_DEFINE, ID_USE_VARIABLES, ID_ASK_ON_DEFINE,
    0,
    ID_CLIP_INPUT, ID_CLIP_OUTPUT, ID_APP_ABOUT,
};

struct ToolBarEntry {
    int id;
    const uint16_t* words;
    int count;
};

const ToolBarEntry s_toolBars[] = {
    { IDR_TOOLBAR, s_toolbar128, int(sizeof s_toolbar128 / sizeof s_toolbar128[0]) },
};

} // namespace

const char* const g_toolTipText[TOOLTIP_COUNT] = {
    "終了", "消去", "現在行を計算", "全部計算",
    "",
    "変数ﾃｰﾌﾞﾙを表示", "変数をｸﾘｱ",
    "",
    "自動的に変数を定義", "変数を使う", "変数の定義時に入力",
    "",
    "ｸﾘｯﾌﾟﾎﾞｰﾄﾞから入力", "結果をｸﾘｯﾌﾟﾎﾞｰﾄﾞに出力", "インフォメーション",
};

const char* ToolTipTextOf(int nID)
{
    // ID_ERASE is word 5 and gets text 1. An nID of 0 stops at the first separator, word 8, and
    // gets its empty text, not nullptr.
    for (int i = 4; i < int(sizeof s_toolbar128 / sizeof s_toolbar128[0]) && i - 4 < TOOLTIP_COUNT; ++i)
        if (s_toolbar128[i] == nID)
            return g_toolTipText[i - 4];
    return nullptr;
}

bool FindToolBarResource(int id, const uint16_t** words, int* count)
{
    for (const ToolBarEntry& t : s_toolBars)
        if (t.id == id) {
            *words = t.words;
            *count = t.count;
            return true;
        }
    // The two outputs are left as they were.
    return false;
}
