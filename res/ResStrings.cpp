/*
 * Finds fixed UTF-8 texts by id with a linear search of one table; the pointers handed out are to
 * literals, so nobody frees them.
 */
#include "ResStrings.h"
#include "resource.h"

#include "BriskoVersion.h"

namespace {

struct StringEntry {
    int id;
    const char* text;
};

// IDS_CLIP_TOO_LONG is a printf format, and its %lld needs a long long argument.
const StringEntry s_strings[] = {
    { IDS_ABOUT,   "Brisko v" BRISKO_DISPLAY_VERSION "  (c) Brisko developers. Free to use and share." },
    { IDS_CAPTION, "Calculator" },
    { IDS_NO_HELP, "ヘルプファイルが見つかりません。" },
    { IDS_HELP_SEARCHED, "次の場所を探しました:" },
    { IDS_NAME_WINDOW,  "Brisko 電卓" },
    { IDS_NAME_EXPR,    "式のエディタ" },
    { IDS_NAME_ANSWER,  "計算結果" },
    { IDS_NAME_TOOLBAR, "ツールバー" },
    { IDS_CLIP_TOO_LONG, "# テキスト (%lld バイト) は長すぎるため式のエディタに入れません。" },
    { IDS_CANNOT_START, "起動できません。" },
    { IDS_SEARCH_OPEN,  "式のエディタで開く" },
    { IDS_CLIP_EVALUATED, "全体を計算しました。" },
};

} // namespace

const char* LoadResString(int id)
{
    for (const StringEntry& s : s_strings)
        if (s.id == id)
            return s.text;
    // Not nullptr, so that a caller can convert the result unchecked.
    return "";
}
