/*
 * Checks a set of codes from 0 to 255 by listing its contents and comparing them with expected
 * vectors. The listing asks about every code, so a stray member fails a test just as a missing one
 * does. Construction, AddList and WithList take the same arguments: a count and that many codes,
 * or -1 and the two inclusive ends of a range.
 */
#include "TokenSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The result is ascending and free of duplicates, whatever order the codes were added in, so
// expected lists must be ascending too.
std::vector<int> Members(const TokenSet& s)
{
    std::vector<int> m;
    for (int code = 0; code < 256; ++code)
        if (s.Contains(code))
            m.push_back(code);
    return m;
}

// Both ends are included; hi below lo gives an empty list.
std::vector<int> Range(int lo, int hi)
{
    std::vector<int> m;
    for (int code = lo; code <= hi; ++code)
        m.push_back(code);
    return m;
}

} // namespace

TEST(TokenSet, MemberListFormBuildsExactlyItsMembers)
{
    struct Case { const char* name; TokenSet set; std::vector<int> members; };
    // With count 0 the 5 is ignored. As a count, -1 announces a range, but as a member it is code
    // 255, because members are reduced to their low eight bits: 256 becomes 0 and 257 becomes 1.
    const Case cases[] = {
        { "count 0",          TokenSet(0, 5),            {} },
        { "list 39, 41",      TokenSet(2, 39, 41),       { 39, 41 } },
        { "relational seven", TokenSet(7, 12, 13, 16, 17, 14, 15, 18), Range(12, 18) },
        { "range 5..5",       TokenSet(-1, 5, 5),        { 5 } },
        { "range 10..5",      TokenSet(-1, 10, 5),       {} },
        { "range 250..255",   TokenSet(-1, 250, 255),    Range(250, 255) },
        { "range 0..255",     TokenSet(-1, 0, 255),      Range(0, 255) },
        { "range 30..33",     TokenSet(-1, 30, 33),      Range(30, 33) },   // across two words
        { "256 and 257",      TokenSet(2, 256, 257),     { 0, 1 } },
        { "-1 is 255",        TokenSet(1, -1),           { 255 } },
        { "range 256..257",   TokenSet(-1, 256, 257),    { 0, 1 } },
        { "one per word",     TokenSet(8, 0, 32, 64, 96, 128, 160, 192, 255),
                              { 0, 32, 64, 96, 128, 160, 192, 255 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Members(c.set), c.members);
    }
}

TEST(TokenSet, ContainsTakesTheLowEightBits)
{
    const TokenSet s(2, 39, 41);
    EXPECT_EQ(s.Contains(41), 1);
    EXPECT_EQ(s.Contains(40), 0);
    EXPECT_EQ(s.Contains(39 + 256), 1);
    // 41 - 512 is -471, whose low eight bits are again 41.
    EXPECT_EQ(s.Contains(41 - 512), 1);
    EXPECT_EQ(TokenSet(1, 0).Contains(256), 1);
}

TEST(TokenSet, AddListChangesThisSetAndWithListLeavesItAlone)
{
    TokenSet s(1, 3);
    const TokenSet grown = s.WithList(2, 7, 9);
    EXPECT_EQ(Members(s), (std::vector<int>{ 3 }));
    EXPECT_EQ(Members(grown), (std::vector<int>{ 3, 7, 9 }));

    TokenSet& same = s.AddList(-1, 100, 102);
    EXPECT_EQ(&same, &s);
    EXPECT_EQ(Members(s), (std::vector<int>{ 3, 100, 101, 102 }));
    // Checked again after s has changed, to show that the two sets share no storage.
    EXPECT_EQ(Members(grown), (std::vector<int>{ 3, 7, 9 }));

    s.AddList(0, 200);
    EXPECT_EQ(Members(s), (std::vector<int>{ 3, 100, 101, 102 }));
}

TEST(TokenSet, UnionAddsTheOtherSetsMembers)
{
    TokenSet s(2, 1, 200);
    const TokenSet empty(0, 0);
    s.Union(empty);
    EXPECT_EQ(Members(s), (std::vector<int>{ 1, 200 }));

    // 1 is in both sets, 2 and 255 are new, and 200 is only in s and must survive.
    const TokenSet other(3, 1, 2, 255);
    TokenSet& same = s.Union(other);
    EXPECT_EQ(&same, &s);
    EXPECT_EQ(Members(s), (std::vector<int>{ 1, 2, 200, 255 }));
    EXPECT_EQ(Members(other), (std::vector<int>{ 1, 2, 255 }));
}

TEST(TokenSet, CopiesAreIndependent)
{
    const TokenSet original(2, 10, 20);
    TokenSet copy(original);
    EXPECT_EQ(Members(copy), Members(original));
    copy.AddList(1, 30);
    EXPECT_EQ(Members(original), (std::vector<int>{ 10, 20 }));

    // The parameter is a copy, so 40 is added to that copy and the original stays without it.
    auto addByValue = [](TokenSet s) { s.AddList(1, 40); return s.Contains(40); };
    EXPECT_EQ(addByValue(original), 1);
    EXPECT_EQ(original.Contains(40), 0);
}
