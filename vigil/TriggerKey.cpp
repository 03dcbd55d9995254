/*
 * Turns the many spellings of a shortcut into one TriggerKey, a set of KM_ bits and a key name,
 * and writes that value out again in each desktop's notation. Text is cut at "+" or read through
 * its "<...>" marks, modifier words become bits, and the rest goes through CanonicalKeyName, so
 * that "Page_Up" and "pgup" both end as "Prior". ParseTriggerKey refuses what it does not know,
 * while the readers of other programs' text can keep foreign names, which is enough for SameKey to
 * compare them. The parsers fill their result only on success.
 */
#include "TriggerKey.h"

#include <cstring>
#include <vector>

namespace {

struct NamedKey {
    const char* name;      // the keysym name every desktop here reads
    const char* aliases;   // other spellings, lower case, separated by blanks
};

const NamedKey s_namedKeys[] = {
    { "Return", "enter" },       { "space", "" },          { "Tab", "" },
    { "Escape", "esc" },         { "BackSpace", "" },      { "Delete", "del" },
    { "Insert", "ins" },         { "Home", "" },           { "End", "" },
    { "Prior", "page_up pageup pgup" },                    { "Next", "page_down pagedown pgdn" },
    { "Up", "" },                { "Down", "" },           { "Left", "" },
    { "Right", "" },             { "Print", "" },          { "Pause", "" },
    { "Scroll_Lock", "" },       { "Menu", "" },           { "minus", "" },
    { "equal", "" },             { "plus", "" },           { "comma", "" },
    { "period", "" },            { "slash", "" },          { "backslash", "" },
    { "semicolon", "" },         { "apostrophe", "" },     { "grave", "" },
    { "bracketleft", "" },       { "bracketright", "" },   { "KP_Enter", "" },
    { "KP_Add", "" },            { "KP_Subtract", "" },    { "KP_Multiply", "" },
    { "KP_Divide", "" },         { "KP_Decimal", "" },
};

const unsigned MAX_FUNCTION_KEY = 35;   // X has keysyms up to F35
const std::size_t MAX_XF86_NAME = 40;   // the longest XF86 keysym names are about 30

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Each stretch up to the next blank is compared as a whole, length first, so "page" does not match
// "page_up". An empty list never enters the loop and matches nothing.
bool InWords(const std::string& word, const char* words)
{
    const std::size_t n = word.size();
    for (const char* p = words; *p;) {
        const char* end = std::strchr(p, ' ');
        const std::size_t length = end ? static_cast<std::size_t>(end - p) : std::strlen(p);
        if (length == n && word.compare(0, n, p, length) == 0)
            return true;
        if (!end)
            break;
        p = end + 1;
    }
    return false;
}

// The keysym name of one of the keys we bind, spelled as X spells it;
// false for any other name.
bool CanonicalKeyName(const std::string& raw, std::string* name)
{
    // Both forms are needed: lower finds the key whatever its case, while raw still has an XF86
    // name's letters as they were typed.
    const std::string lower = Lower(raw);
    if (raw.size() == 1 && (IsLetter(raw[0]) || IsDigit(raw[0]))) {
        *name = lower;
        return true;
    }
    // Function keys are told by their shape: "f12" gives n = 1, then 1 * 10 + 2 = 12, and the name
    // "F12". With two digits at most, n cannot overflow. "f05" is kept out by its leading zero,
    // and a lone "f" was already taken as a letter.
    if (lower.size() >= 2 && lower.size() <= 3 && lower[0] == 'f' && lower[1] != '0') {
        unsigned n = 0;
        for (std::size_t i = 1; i < lower.size(); ++i) {
            // Returning here skips the table, which loses nothing as long as no name or alias in
            // it starts with f and has two or three characters.
            if (!IsDigit(lower[i]))
                return false;
            n = n * 10 + static_cast<unsigned>(lower[i] - '0');
        }
        if (n < 1 || n > MAX_FUNCTION_KEY)
            return false;
        *name = "F" + std::to_string(n);
        return true;
    }
    if (lower.size() == 4 && lower.compare(0, 3, "kp_") == 0 && IsDigit(lower[3])) {
        *name = "KP_" + lower.substr(3);
        return true;
    }
    // The limit counts the prefix too, and a bare "XF86" is no key. The check of each character
    // keeps quotes, blanks and separators out of the commands the name is later written into.
    if (lower.size() > 4 && lower.size() <= MAX_XF86_NAME && lower.compare(0, 4, "xf86") == 0) {
        for (std::size_t i = 4; i < raw.size(); ++i)
            if (!IsLetter(raw[i]) && !IsDigit(raw[i]) && raw[i] != '_')
                return false;
        // The rest keeps its case: XF86Calculator, XF86AudioPlay.
        *name = "XF86" + raw.substr(4);
        return true;
    }
    // "PgUp" is "pgup" here, differs from "prior" but stands among that row's aliases, so the name
    // becomes "Prior".
    for (const NamedKey& key : s_namedKeys)
        if (lower == Lower(key.name) || InWords(lower, key.aliases)) {
            *name = key.name;
            return true;
        }
    return false;
}

// There is at least one part, even for an empty text, so callers may use parts.back() unchecked.
// Separators side by side or at the end give empty parts: "Ctrl++" becomes "Ctrl", "" and "".
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end == std::string::npos ? std::string::npos : end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

// The KM_ bit of a modifier name as Brisko's users, sway and i3 write it,
// KM_OTHER for one of X's others, 0 for none.
unsigned ModifierBit(const std::string& raw)
{
    // KM_OTHER and 0 are kept apart because ReadSwayKey, when not strict, accepts the first and
    // refuses the second.
    const std::string name = Lower(raw);
    if (name == "shift")
        return KM_SHIFT;
    if (name == "ctrl" || name == "control")
        return KM_CTRL;
    if (name == "alt" || name == "mod1")
        return KM_ALT;
    if (name == "super" || name == "mod4" || name == "win" || name == "logo")
        return KM_SUPER;
    if (name == "lock" || name == "caps" || name == "mod2" || name == "mod3" || name == "mod5" || name == "meta"
        || name == "hyper")
        return KM_OTHER;
    return 0;
}

// The key name as read from another program's text: ours when it is one
// of ours, else as written.
std::string ForeignName(const std::string& raw)
{
    std::string name;
    return CanonicalKeyName(raw, &name) ? name : raw;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Modifiers in one order everywhere: Ctrl, Alt, Shift, Super.
std::string Modifiers(unsigned mods, const char* ctrl, const char* alt, const char* shift, const char* super)
{
    // KM_OTHER has no text here, so a key carrying it would be written as a different key. Whoever
    // reads a key to put it into a command must refuse that bit first, as ParseTriggerKey and the
    // strict ReadSwayKey do.
    std::string text;
    if (mods & KM_CTRL)
        text += ctrl;
    if (mods & KM_ALT)
        text += alt;
    if (mods & KM_SHIFT)
        text += shift;
    if (mods & KM_SUPER)
        text += super;
    return text;
}

} // namespace

int ParseTriggerKey(const char* text, TriggerKey* key)
{
    // The text must not be null, since a std::string is made from it. The plus key has to be
    // spelled "plus": in "Ctrl++" the middle part is empty and counts as an unknown modifier.
    const std::vector<std::string> parts = Split(text, '+');
    TriggerKey parsed;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const unsigned bit = ModifierBit(parts[i]);
        if (bit == 0 || bit == KM_OTHER)
            return -1;
        // A repeated modifier does no harm: "ctrl+control+k" has the same bits as "ctrl+k".
        parsed.mods |= bit;
    }
    if (!CanonicalKeyName(parts.back(), &parsed.name))
        return -1;
    *key = parsed;
    return 0;
}

std::string GnomeAccelerator(const TriggerKey& key)
{
    return Modifiers(key.mods, "<Control>", "<Alt>", "<Shift>", "<Super>") + key.name;
}

std::string SwayKey(const TriggerKey& key)
{
    return Modifiers(key.mods, "Ctrl+", "Mod1+", "Shift+", "Mod4+") + key.name;
}

std::string HyprlandKey(const TriggerKey& key)
{
    std::string mods = Modifiers(key.mods, "CTRL ", "ALT ", "SHIFT ", "SUPER ");
    // Each modifier brings its own blank, and the last one must go before the comma: "CTRL ALT,
    // K". Without modifiers the first field stays empty: ", F10".
    if (!mods.empty())
        mods.pop_back();
    // Hyprland's own examples write letters in capitals.
    return mods + ", " + (key.name.size() == 1 ? Upper(key.name) : key.name);
}

std::string CommonKey(const TriggerKey& key)
{
    const std::string name = key.name.size() == 1 ? Upper(key.name) : key.name;
    return Modifiers(key.mods, "Ctrl+", "Alt+", "Shift+", "Super+") + name;
}

bool ReadGnomeAccelerator(const std::string& text, TriggerKey* key)
{
    TriggerKey read;
    std::size_t at = 0;
    while (at < text.size() && text[at] == '<') {
        // In "<Primary><Alt>F10" the first mark ends at 8, so the name is the 7 characters from 1
        // and the next round starts at 9.
        const std::size_t end = text.find('>', at);
        if (end == std::string::npos)
            return false;
        const std::string name = Lower(text.substr(at + 1, end - at - 1));
        if (name == "primary" || name == "control" || name == "ctrl" || name == "ctl")
            read.mods |= KM_CTRL;
        else if (name == "shift" || name == "shft")
            read.mods |= KM_SHIFT;
        else if (name == "alt" || name == "mod1")
            read.mods |= KM_ALT;
        else if (name == "super" || name == "mod4")
            read.mods |= KM_SUPER;
        else if (name != "release")   // on release: still that key
            read.mods |= KM_OTHER;
        at = end + 1;
    }
    // True for an empty text as well as for modifiers with no key after them.
    if (at == text.size())
        return false;
    read.name = ForeignName(text.substr(at));
    *key = read;
    return true;
}

bool ReadSwayKey(const std::string& text, bool strict, TriggerKey* key)
{
    const std::vector<std::string> parts = Split(text, '+');
    TriggerKey read;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const unsigned bit = ModifierBit(parts[i]);
        if (bit == 0 || (strict && bit == KM_OTHER))
            return false;
        read.mods |= bit;
    }
    if (parts.back().empty())
        return false;
    if (!CanonicalKeyName(parts.back(), &read.name)) {
        // CanonicalKeyName leaves the name alone when it fails, so the foreign spelling can be put
        // there instead.
        if (strict)
            return false;
        read.name = parts.back();
    }
    *key = read;
    return true;
}

bool SameKey(const TriggerKey& a, const TriggerKey& b)
{
    // The bits must agree as a whole, so KM_OTHER on one side is enough to tell two keys apart.
    // Lower matters for foreign names and the tail of XF86 names, which keep the case they were
    // written in.
    return a.mods == b.mods && Lower(a.name) == Lower(b.name);
}
