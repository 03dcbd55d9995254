/*
 * Checks a table from C-string names to tagged CalcValue entries through storing, lookup, removal
 * and counting. Most tests build their own CVarTable, change it with SetAt, RemoveKey or
 * RemoveAll, then read it back through ExpectStored and ExpectAbsent, which rely on Lookup
 * returning 1 on a hit and 0 on a miss. The last test goes through SetVariable and RemoveVariable
 * instead, which share the global g_varTable, so it clears that table before and after its checks.
 */
#include "VarTable.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A value the table has never seen, to show a miss leaves the output alone.
CalcValue Sentinel()
{
    return CalcValue::Integer(-424242);
}

// The tag decides which payload is compared: d for CV_REAL, i for any other tag, so callers
// checking a real pass 0 for i and it is ignored. The ASSERT leaves only this helper on a miss;
// the calling test goes on.
void ExpectStored(const CVarTable& table, const char* name, int tag, int32_t i, double d = 0.0)
{
    SCOPED_TRACE(name);
    CalcValue v = Sentinel();
    ASSERT_EQ(table.Lookup(name, v), 1);
    EXPECT_EQ(v.tag, tag);
    if (tag == CV_REAL)
        EXPECT_EQ(v.d, d);
    else
        EXPECT_EQ(v.i, i);
}

// Checks the output as well as the return code: a miss that wrote to v would change the sentinel's
// tag or number.
void ExpectAbsent(const CVarTable& table, const char* name)
{
    SCOPED_TRACE(name);
    CalcValue v = Sentinel();
    EXPECT_EQ(table.Lookup(name, v), 0);
    EXPECT_EQ(v.tag, CV_INTEGER);
    EXPECT_EQ(v.i, -424242);
}

std::string Name(int k)
{
    return "v" + std::to_string(k);
}

} // namespace

TEST(VarTable, LookupOnANewTableFindsNothing)
{
    CVarTable table;
    ExpectAbsent(table, "x");
    ExpectAbsent(table, "");
    EXPECT_EQ(table.RemoveKey("x"), 0);
    EXPECT_EQ(table.GetCount(), 0);
}

TEST(VarTable, NamesDifferingInCaseAreDifferentVariables)
{
    CVarTable table;
    table.SetAt("x", CalcValue::Integer(1));
    table.SetAt("X", CalcValue::Integer(2));
    EXPECT_EQ(table.GetCount(), 2);
    ExpectStored(table, "x", CV_INTEGER, 1);
    ExpectStored(table, "X", CV_INTEGER, 2);
    EXPECT_EQ(table.RemoveKey("X"), 1);
    ExpectStored(table, "x", CV_INTEGER, 1);
    ExpectAbsent(table, "X");
}

TEST(VarTable, KeysMatchWholeNamesExactly)
{
    CVarTable table;
    table.SetAt("ab", CalcValue::Integer(1));
    ExpectAbsent(table, "a");
    ExpectAbsent(table, "abc");
    ExpectAbsent(table, "ab ");
    table.SetAt("\xE5\xA4\x89\xE6\x95\xB0", CalcValue::Integer(2));   // bytes above 0x7F
    ExpectStored(table, "\xE5\xA4\x89\xE6\x95\xB0", CV_INTEGER, 2);
    const std::string longName(300, 'z');
    table.SetAt(longName.c_str(), CalcValue::Integer(3));
    ExpectStored(table, longName.c_str(), CV_INTEGER, 3);
    // Differs from the stored 300-character name only in length, so a comparison that stopped at
    // the shorter name's end would wrongly match.
    ExpectAbsent(table, std::string(299, 'z').c_str());
}

TEST(VarTable, StoringUnderAnExistingNameReplacesTagAndPayload)
{
    CVarTable table;
    table.SetAt("x", CalcValue::Integer(3));
    table.SetAt("x", CalcValue::Real(2.5));
    EXPECT_EQ(table.GetCount(), 1);
    ExpectStored(table, "x", CV_REAL, 0, 2.5);
    table.SetAt("x", CalcValue::Boolean(true));
    EXPECT_EQ(table.GetCount(), 1);
    ExpectStored(table, "x", CV_BOOLEAN, 1);
}

TEST(VarTable, ValuelessEntriesAreStoredLikeAnyOther)
{
    CVarTable table;
    CalcValue none;
    none.tag = CV_NONE;
    none.d = 6.25;
    table.SetAt("n", none);
    CalcValue v = Sentinel();
    ASSERT_EQ(table.Lookup("n", v), 1);
    EXPECT_EQ(v.tag, CV_NONE);
    EXPECT_EQ(v.d, 6.25);   // the payload travels whole
}

TEST(VarTable, RemovingAnAbsentNameChangesNothing)
{
    CVarTable table;
    table.SetAt("a", CalcValue::Integer(1));
    EXPECT_EQ(table.RemoveKey("b"), 0);
    EXPECT_EQ(table.GetCount(), 1);
    ExpectStored(table, "a", CV_INTEGER, 1);
    EXPECT_EQ(table.RemoveKey("a"), 1);
    EXPECT_EQ(table.RemoveKey("a"), 0);
}

TEST(VarTable, RemovingTheOnlyEntryStartsAfresh)
{
    CVarTable table;
    table.SetAt("a", CalcValue::Integer(1));
    EXPECT_EQ(table.RemoveKey("a"), 1);
    EXPECT_EQ(table.GetCount(), 0);
    ExpectAbsent(table, "a");
    table.SetAt("b", CalcValue::Integer(2));
    EXPECT_EQ(table.GetCount(), 1);
    ExpectStored(table, "b", CV_INTEGER, 2);
    // Looked up again now that the table holds another entry, so a removed name that came back
    // with the next insertion would show.
    ExpectAbsent(table, "a");
    table.SetAt("a", CalcValue::Integer(3));
    ExpectStored(table, "a", CV_INTEGER, 3);
}

TEST(VarTable, ManyEntriesSurviveGrowthAndRemovals)
{
    CVarTable table;
    const int n = 5000;
    for (int k = 0; k < n; ++k)
        table.SetAt(Name(k).c_str(), CalcValue::Integer(k));
    EXPECT_EQ(table.GetCount(), n);
    for (int k = 0; k < n; k += 2)
        ASSERT_EQ(table.RemoveKey(Name(k).c_str()), 1) << k;
    EXPECT_EQ(table.GetCount(), n / 2);
    // Reinserting reuses freed places; nothing else may move or vanish.
    for (int k = 0; k < n; k += 4)
        table.SetAt(Name(k).c_str(), CalcValue::Integer(-k));
    // Three outcomes by index: 4 was removed and stored again as -4, 6 was removed and stays
    // absent, 7 was never touched and still holds 7.
    for (int k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        CalcValue v;
        const int found = table.Lookup(Name(k).c_str(), v);
        if (k % 4 == 0) {
            // Fatal, because v holds nothing worth comparing after a miss.
            ASSERT_EQ(found, 1);
            EXPECT_EQ(v.i, -k);
        } else if (k % 2 == 0) {
            EXPECT_EQ(found, 0);
        } else {
            ASSERT_EQ(found, 1);
            EXPECT_EQ(v.i, k);
        }
    }
    // 2500 odd names never removed plus 1250 multiples of four put back: 3750.
    EXPECT_EQ(table.GetCount(), n / 2 + n / 4);
}

TEST(VarTable, RemoveAllEmptiesTheTableForGood)
{
    CVarTable table;
    for (int k = 0; k < 40; ++k)
        table.SetAt(Name(k).c_str(), CalcValue::Integer(k));
    table.RemoveAll();
    EXPECT_EQ(table.GetCount(), 0);
    for (int k = 0; k < 40; ++k)
        ExpectAbsent(table, Name(k).c_str());
    // Clearing a table that is already empty must be harmless and leave it usable.
    table.RemoveAll();
    // A name from the cleared batch, stored with another tag, so the old integer 7 could not pass
    // for the new value.
    table.SetAt("v7", CalcValue::Real(0.5));
    ExpectStored(table, "v7", CV_REAL, 0, 0.5);
    EXPECT_EQ(table.GetCount(), 1);
}

TEST(VarTable, FreeFunctionsWorkOnTheProcessTable)
{
    // The table outlives each test in the process, and the count of 1 below holds only from an
    // empty start.
    g_varTable.RemoveAll();
    SetVariable("p", CalcValue::Integer(5));
    SetVariable("p", CalcValue::Real(1.5));
    ExpectStored(g_varTable, "p", CV_REAL, 0, 1.5);
    EXPECT_EQ(g_varTable.GetCount(), 1);
    EXPECT_EQ(RemoveVariable("p"), 1);
    EXPECT_EQ(RemoveVariable("p"), 0);
    ExpectAbsent(g_varTable, "p");
    g_varTable.RemoveAll();
}
