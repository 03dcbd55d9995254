#include "ResStrings.h"
#include "resource.h"

namespace {

struct StringEntry {
    int id;
    const char* text;
};

const StringEntry s_strings[] = {
    { IDS_ABOUT,   "Brisko v1.0  (c) Brisko developers. Free to use and share." },
    { IDS_CAPTION, "Calculator" },
    { IDS_CLIP_TOO_LONG, "# クリップボードのテキスト (%lld バイト) は長すぎるため表示しません。全体を計算しました。" },
};

} // namespace

const char* LoadResString(int id)
{
    for (const StringEntry& s : s_strings)
        if (s.id == id)
            return s.text;
    return "";
}
