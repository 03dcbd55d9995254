#include "ResStrings.h"
#include "resource.h"

#include "BriskoVersion.h"

namespace {

struct StringEntry {
    int id;
    const char* text;
};

const StringEntry s_strings[] = {
    { IDS_ABOUT,   "Brisko v" BRISKO_DISPLAY_VERSION "  (c) Brisko developers. Free to use and share." },
    { IDS_CAPTION, "Calculator" },
};

} // namespace

const char* LoadResString(int id)
{
    for (const StringEntry& s : s_strings)
        if (s.id == id)
            return s.text;
    return "";
}
