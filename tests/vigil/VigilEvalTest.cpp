// The eval answer's line: what the window program says and brisko-search
// reads back, value for value.
#include "VigilEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// Sends calculator values through VigilEvalAnswer, which writes one text line, and
// VigilParseEvalAnswer, which reads it back. SameValue judges the result by tag first and then by
// the member that the tag selects. Failures and malformed lines must give no value.
bool SameValue(const CalcValue& a, const CalcValue& b)
{
    if (a.tag != b.tag)
        return false;
    // A real comes back bit for bit: -0.0 and every NaN included.
    return a.tag == CV_REAL ? std::memcmp(&a.d, &b.d, sizeof a.d) == 0 : a.i == b.i;
}

} // namespace

TEST(EvalAnswer, EveryValueComesBackWhole)
{
    CalcValue none;
    // SameValue compares i for every tag except CV_REAL, so this value needs a definite one.
    none.i = 0;
    const CalcValue values[] = {
        CalcValue::Integer(0),
        CalcValue::Integer(-2147483647 - 1),
        CalcValue::Integer(2147483647),
        CalcValue::Real(110.00000000000001),
        CalcValue::Real(-0.0),
        CalcValue::Real(std::numeric_limits<double>::denorm_min()),
        CalcValue::Real(-std::numeric_limits<double>::infinity()),
        CalcValue::Real(std::nan("")),
        CalcValue::Boolean(true),
        CalcValue::Boolean(false),
        none,
    };
    for (const CalcValue& v : values) {
        const std::string line = VigilEvalAnswer(1, v, 0);
        SCOPED_TRACE(line);
        // Starts from a value that is not in the table, so a parser that reports success without
        // storing anything is caught.
        CalcValue back = CalcValue::Integer(12345);
        ASSERT_TRUE(VigilParseEvalAnswer(line.data(), line.size(), &back));
        EXPECT_TRUE(SameValue(back, v));
    }
}

TEST(EvalAnswer, FailureCarriesItsCodeAndNoValue)
{
    struct Case { int code; const char* line; };
    const Case cases[] = {
        { 17, "error 17" },
        { 0, "error 0" },     // error(0) fails with code 0
        { -5, "error -5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The 3 must not show up in the line: on failure only the code is written.
        const std::string line = VigilEvalAnswer(0, CalcValue::Integer(3), c.code);
        EXPECT_EQ(line, c.line);
        CalcValue v;
        EXPECT_FALSE(VigilParseEvalAnswer(line.data(), line.size(), &v));
    }
}

TEST(EvalAnswer, MalformedLinesGiveNoValue)
{
    // Integers just past either end of the 32-bit range are refused, not wrapped. The reals have
    // 15 digits, an upper case digit and 17 digits, so only 16 lower case hex digits will do.
    const char* const lines[] = {
        "", "busy", "value", "value 1", "value 1 ", "value 1 12x", "value 1 2147483648", "value 1 -2147483649",
        "value 1 99999999999", "value 2 4058c0000000000", "value 2 4058C00000000000", "value 2 4058c000000000000",
        "value 3 2", "value 4 1", "value 11 1", "value  1 1", "Value 1 1", "value 1 -",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        CalcValue v = CalcValue::Integer(7);
        EXPECT_FALSE(VigilParseEvalAnswer(line, std::strlen(line), &v));
        EXPECT_TRUE(SameValue(v, CalcValue::Integer(7)));   // untouched
    }
}
