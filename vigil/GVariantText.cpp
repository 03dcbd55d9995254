/*
 * Turns GVariant text into strings and back. ParseGVariantStrings moves one index through the
 * text, and SkipBlanks and ParseString each leave it just past what they took. The whole text has
 * to be used up, so anything after the value makes the parse fail. GVariantStringList builds on
 * GVariantString, whose escapes ParseString can read.
 */
#include "GVariantText.h"

#include "Utf8Append.h"

#include <cstdio>

namespace {

void SkipBlanks(const std::string& text, std::size_t* at)
{
    while (*at < text.size() && (text[*at] == ' ' || text[*at] == '\t' || text[*at] == '\n'))
        ++*at;
}

// One quoted string at *at, either quote; GLib's escapes: \n and its kin,
// \uXXXX, \UXXXXXXXX, and a backslash before any other character keeps it.
bool ParseString(const std::string& text, std::size_t* at, std::string* value)
{
    // The caller has seen that *at is on a quote. *at moves only on success, to just after the
    // closing quote.
    const char quote = text[*at];
    value->clear();
    for (std::size_t i = *at + 1; i < text.size(); ++i) {
        char c = text[i];
        if (c == quote) {
            *at = i + 1;
            return true;
        }
        if (c != '\\') {
            *value += c;
            continue;
        }
        // A backslash that ends the text has nothing to escape, and the string is unclosed anyway.
        if (++i == text.size())
            return false;
        c = text[i];
        // The two strings run in parallel: n is at place 3 in plain, and place 3 in made is the
        // newline.
        const char* const plain = "abfnrtv";
        const char* const made = "\a\b\f\n\r\t\v";
        bool done = false;
        for (int k = 0; plain[k]; ++k)
            if (c == plain[k]) {
                *value += made[k];
                done = true;
            }
        if (done)
            continue;
        if (c == 'u' || c == 'U') {
            const std::size_t digits = c == 'u' ? 4 : 8;
            if (i + digits >= text.size())
                return false;
            unsigned long code = 0;
            for (std::size_t k = 1; k <= digits; ++k) {
                const int d = HexDigitValue(text[i + k]);
                if (d < 0)
                    return false;
                // For 00e9 the code goes 0, 0, 14, then 14 * 16 + 9 = 233.
                code = code * 16 + static_cast<unsigned long>(d);
            }
            // Eight digits can express numbers past the last Unicode code point, 10FFFF.
            if (code > 0x10FFFF)
                return false;
            AppendUtf8(code, value);
            // This leaves i on the last digit; the loop's own step moves past it.
            i += digits;
            continue;
        }
        *value += c;
    }
    return false;
}

} // namespace

bool ParseGVariantStrings(const std::string& text, std::vector<std::string>* strings)
{
    strings->clear();
    std::size_t at = 0;
    SkipBlanks(text, &at);
    // A type given before the value: "@as []" for the empty list.
    if (at < text.size() && text[at] == '@') {
        // The type ends at a space, so "@as" with nothing after it fails here.
        const std::size_t blank = text.find(' ', at);
        if (blank == std::string::npos)
            return false;
        const std::string type = text.substr(at + 1, blank - at - 1);
        if (type != "as" && type != "s")
            return false;
        at = blank;
        SkipBlanks(text, &at);
    }
    if (at == text.size())
        return false;
    std::string value;
    if (text[at] == '\'' || text[at] == '"') {
        // On a false return *strings may already hold the elements read before the fault, so it is
        // of use only after true.
        if (!ParseString(text, &at, &value))
            return false;
        strings->push_back(value);
    } else if (text[at] == '[') {
        ++at;
        SkipBlanks(text, &at);
        if (at < text.size() && text[at] == ']') {
            ++at;
        } else {
            for (;;) {
                SkipBlanks(text, &at);
                if (at == text.size() || (text[at] != '\'' && text[at] != '"') || !ParseString(text, &at, &value))
                    return false;
                strings->push_back(value);
                SkipBlanks(text, &at);
                if (at < text.size() && text[at] == ',') {
                    // After a comma another string must follow, so ['a',] is refused.
                    ++at;
                    continue;
                }
                if (at < text.size() && text[at] == ']') {
                    ++at;
                    break;
                }
                return false;
            }
        }
    } else {
        return false;
    }
    SkipBlanks(text, &at);
    return at == text.size();
}

std::string GVariantString(const std::string& text)
{
    std::string out = "'";
    for (const char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "'";
}

std::string GVariantStringList(const std::vector<std::string>& strings)
{
    // An empty list has no element to show its type, so the type is written out.
    if (strings.empty())
        return "@as []";
    std::string out = "[";
    for (std::size_t i = 0; i < strings.size(); ++i)
        out += (i ? ", " : "") + GVariantString(strings[i]);
    return out + "]";
}
