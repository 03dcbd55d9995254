/*
 * Checks how a cut at byte n moves back so that it does not split a character, and which single
 * bytes count as continuations.
 */
#include "Utf8Cut.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Utf8Cut, BacksOffToTheStartOfTheCharacterHoldingTheCutByte)
{
    // "日" is E6 97 A5, "é" C3 A9, "😀" F0 9F 98 80.
    struct Case { const char* name; std::string text; size_t n; size_t cut; };
    // n is the offset of the first byte left out. In "ab" plus three bytes, n = 4 falls on the
    // character's last byte and moves back to 2, while n = 5 is already past it. If no lead byte
    // turns up within three steps back, or before the start, the cut stays at n.
    const Case cases[] = {
        { "ascii",                       "abcdef",                   3, 3 },
        { "at the end",                  "abc",                      3, 3 },
        { "nothing kept",                "abc",                      0, 0 },
        { "before a character",          "ab\xE6\x97\xA5",           2, 2 },
        { "inside three, one in",        "ab\xE6\x97\xA5",           3, 2 },
        { "inside three, two in",        "ab\xE6\x97\xA5",           4, 2 },
        { "after three",                 "ab\xE6\x97\xA5z",          5, 5 },
        { "inside two",                  "a\xC3\xA9",                2, 1 },
        { "inside four, three in",       "a\xF0\x9F\x98\x80",        4, 1 },
        { "inside four at the start",    "\xF0\x9F\x98\x80",         2, 0 },
        { "four continuations: no UTF-8", "a\x80\x80\x80\x80",       4, 4 },
        { "continuations from the start", "\x80\x80z",               1, 1 },
        { "a lone lead byte",            "a\xE6z",                   1, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8Cut(c.text.c_str(), c.n), c.cut);
    }
}

TEST(Utf8Cut, OnlyContinuationBytesContinue)
{
    struct Case { char byte; bool continues; };
    // Continuation bytes run from 0x80 to 0xBF; 0x7F and 0xC0 are the neighbours just outside.
    const Case cases[] = {
        { 'a', false }, { '\x7F', false }, { '\x80', true }, { '\xBF', true },
        { '\xC0', false }, { '\xE6', false }, { '\xFF', false }, { '\0', false },
    };
    for (const Case& c : cases) {
        // Through unsigned char, so the trace shows 128 and not -128 for 0x80 where char is
        // signed.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte)));
        EXPECT_EQ(Utf8Continues(c.byte), c.continues);
    }
}

} // namespace
