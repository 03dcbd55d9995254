/*
 * Pins, character for character, the texts the engine makes for numbers, answers, list values,
 * error codes and the popup's one-line display. Small wrappers give each formatter a stack buffer
 * and hand back a std::string, so the tables can compare with plain literals. The line tests that
 * take whole expressions run EvaluateText first and so depend on the evaluator's answer too; the
 * others pass a ready value, flag and code straight to the formatter.
 */
#include "CalcError.h"
#include "CalcText.h"
#include "EvalHelper.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

std::string Real12(double d)
{
    char buffer[RESULT_TEXT_SIZE];
    FormatReal12(d, buffer, sizeof buffer);
    // The return builds a std::string from the bytes up to the terminator, so nothing refers to
    // the local array afterwards.
    return buffer;
}

std::string Real20(double d)
{
    char buffer[RESULT_TEXT_SIZE];
    FormatReal20(d, buffer, sizeof buffer);
    return buffer;
}

std::string Answer(int ok, const CalcValue& value, int code)
{
    char buffer[RESULT_TEXT_SIZE];
    FormatAnswerText(ok, value, code, buffer, sizeof buffer);
    return buffer;
}

std::string ListValue(const CalcValue& value)
{
    char buffer[RESULT_TEXT_SIZE];
    FormatListValue(value, buffer, sizeof buffer);
    return buffer;
}

// Takes the outcome apart from the expression, so a text can be paired with a result that
// evaluating it would not give.
std::string Instant(const std::string& expr, int ok, const CalcValue& value, int code)
{
    char display[DISPLAY_TEXT_SIZE];
    FormatInstantText(expr.c_str(), ok, value, code, display, sizeof display);
    return display;
}

// The popup's line for a text, evaluated as the instant evaluation does.
std::string InstantFor(const std::string& expr)
{
    const EvalOutcome out = EvaluateText(expr);
    return Instant(expr, out.ok, out.value, out.code);
}

// Sets tag and payload directly, for pairs such as a boolean tag holding 2 or a CV_NONE value with
// a number in it.
CalcValue Payload(int tag, int32_t i)
{
    CalcValue v;
    v.tag = tag;
    v.i = i;
    return v;
}

class Text : public FreshEngineState {};

} // namespace

TEST_F(Text, ErrorCodesHaveTheirFixedTexts)
{
    // The index is the error code, so the order matters: entry 6 is the text of code 6. Surplus
    // texts would not compile, but missing ones would silently become null pointers.
    const char* const texts[CE_COUNT] = {
        "No Error", "Undefined Error", "Too Long Digits", "Bad Scaling", "Internal Error",
        "Undefined Operator", "Division By Zero", "Beg Factor", "Unsupported Extension",
        "Beg Left Parenthesis", "Beg Boolean Type", "Syntax Error", "Beg Value Type",
        "Beg Integer Type", "Beg Real Type", "Beg Semicolon", "Nest Too Deep",
        "Illegal Variable", "Illegal Function Call",
    };
    // Stops here if the number of codes changes, before the loop meets null entries and before 19
    // is taken below as the first code without a text.
    ASSERT_EQ(CE_COUNT, 19);
    for (int code = 0; code < CE_COUNT; ++code) {
        SCOPED_TRACE(code);
        ASSERT_NE(CalcErrorText(code), nullptr);
        EXPECT_STREQ(CalcErrorText(code), texts[code]);
    }
    // The first codes past the end, then values far out on both sides, so that a bounds check
    // missing either side is noticed.
    const int without[] = { 19, 20, 1000, -1, INT32_MIN, INT32_MAX };
    for (int code : without) {
        SCOPED_TRACE(code);
        EXPECT_EQ(CalcErrorText(code), nullptr);
    }
}

TEST_F(Text, Real12HasTwelveDigitsAndAThreeDigitExponent)
{
    struct Case { double value; const char* text; };
    // Plain notation serves decimal exponents from -4 to 11, chosen after rounding to twelve
    // digits: 1e11 is written out and 1e12 is not, 0.0001 is and 0.00001 is not. Trailing zeros
    // and a bare point are dropped. The fractions .125 and .375 are exact in binary, so they are
    // true ties: .12 keeps its even 2, .37 goes up to .38.
    const Case cases[] = {
        { 2.5,              "2.5" },
        { 1 / 3.0,          "0.333333333333" },
        { 6.0,              "6" },
        { 1e11,             "100000000000" },
        { 123456789012.0,   "123456789012" },
        { 1e12,             "1e+012" },
        { 1234567890123.0,  "1.23456789012e+012" },
        { 999999999999.5,   "1e+012" },            // rounding carries into the exponent
        { 1.5e-7,           "1.5e-007" },
        { 0.0001,           "0.0001" },
        { 0.00001,          "1e-005" },
        { 1e100,            "1e+100" },
        { 1e-300,           "1e-300" },
        { -2.5,             "-2.5" },
        { -0.0,             "-0" },
        { 0.0,              "0" },
        { 1234567890.125,   "1234567890.12" },     // ties go to even
        { 1234567890.375,   "1234567890.38" },
        { DBL_MAX,          "1.79769313486e+308" },
        { 5e-324,           "4.94065645841e-324" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Real12(c.value), c.text);
    }
}

TEST_F(Text, Real20KeepsSeventeenDigitsAndTheDecimalPoint)
{
    struct Case { double value; const char* text; };
    // Unlike the twelve-digit form, the point stays even with nothing after it, and the exponent
    // form begins below 0.1 and at 1e20: 0.1 is plain, 0.05 is not. Longer whole numbers are
    // rounded at the seventeenth digit and filled with zeros: 1152921504606846976 has nineteen
    // digits, becomes 11529215046068470 and gets two zeros.
    const Case cases[] = {
        { 3.0,        "3." },
        { 0.5,        "0.5" },
        { 0.1,        "0.10000000000000001" },
        { 100.0,      "100." },
        { 1e20,       "1.e+020" },
        { 0.012,      "1.2e-002" },
        { -0.0,       "-0." },
        { 0.0,        "0." },
        { -2.5,       "-2.5" },
        { 1 / 3.0,    "0.33333333333333331" },
        { 0.15,       "0.14999999999999999" },
        { 0.05,       "5.0000000000000003e-002" },
        { 123.456,    "123.456" },
        { 1e-5,       "1.0000000000000001e-005" },
        { 1e19,       "10000000000000000000." },
        { 12345678901234567890.0, "12345678901234567000." },   // zeros past the 17th digit
        { 99999999999999983616.0, "99999999999999984000." },   // the largest below 1e20
        { 1152921504606846976.0,  "1152921504606847000." },
        { 1e100,      "1.e+100" },
        { DBL_MAX,    "1.7976931348623157e+308" },
        { 5e-324,     "4.9406564584124654e-324" },
        { -1e-10,     "-1.e-010" },
        { 1125899906842624.25, "1125899906842624.2" },   // exact ties go to even
        { 1125899906842624.75, "1125899906842624.8" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Real20(c.value), c.text);
    }
}

TEST_F(Text, AnswerTextShowsTheResultOrTheErrorsText)
{
    struct Case { const char* name; int ok; CalcValue value; int code; const char* text; };
    // A nonzero ok shows the value and ignores the code, as the 4 with code 3 proves; with ok 0
    // the code alone picks the text, and one without a text gives "unknown error". A CV_NONE value
    // prints its integer payload, and a boolean is true for a payload of 2 as well as 1.
    const Case cases[] = {
        { "integer",        1, CalcValue::Integer(42),        0, "42" },
        { "most negative",  1, CalcValue::Integer(INT32_MIN), 0, "-2147483648" },
        { "real",           1, CalcValue::Real(3.5),          0, "3.5" },
        { "real 12 digits", 1, CalcValue::Real(1e12),         0, "1e+012" },
        { "true",           1, CalcValue::Boolean(true),      0, "true" },
        { "false",          1, CalcValue::Boolean(false),     0, "false" },
        { "boolean 2",      1, Payload(CV_BOOLEAN, 2),        0, "true" },
        { "none",           1, Payload(CV_NONE, -7),          0, "-7" },
        { "swallowed code", 1, CalcValue::Integer(4),         3, "4" },
        { "division",       0, CalcValue(),                   6, "Division By Zero" },
        { "code 0",         0, CalcValue(),                   0, "No Error" },
        { "code 18",        0, CalcValue(),                   18, "Illegal Function Call" },
        { "code 19",        0, CalcValue(),                   19, "unknown error" },
        { "code 25",        0, CalcValue(),                   25, "unknown error" },
        { "negative code",  0, CalcValue(),                   -1, "unknown error" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Answer(c.ok, c.value, c.code), c.text);
    }
}

TEST_F(Text, ListValueUsesTheTwentyDigitFormForReals)
{
    EXPECT_EQ(ListValue(CalcValue::Real(3.0)), "3.");
    EXPECT_EQ(ListValue(CalcValue::Real(2.5)), "2.5");
    EXPECT_EQ(ListValue(CalcValue::Real(0.1)), "0.10000000000000001");
    // No point here, which is what tells an integer 3 from the real 3.0 in the list.
    EXPECT_EQ(ListValue(CalcValue::Integer(3)), "3");
    EXPECT_EQ(ListValue(CalcValue::Integer(-12)), "-12");
    EXPECT_EQ(ListValue(CalcValue::Boolean(true)), "true");
    EXPECT_EQ(ListValue(CalcValue::Boolean(false)), "false");
    EXPECT_EQ(ListValue(Payload(CV_NONE, 5)), "5");
}

TEST_F(Text, ReplaceUnprintableBlanksControlBytesOnly)
{
    struct Case { std::string in; std::string out; };
    // One blank replaces one byte, so the length stays the same. Where char is signed, bytes from
    // 0x80 are negative, and a plain comparison with the blank would wipe out Japanese text.
    const Case cases[] = {
        { "2*3\r\n",             "2*3  " },
        { "a\tb\x01\x1f\x7f",    "a b   " },
        { " !~az09",             " !~az09" },
        { "\xE3\x81\x82\x80\xFF", "\xE3\x81\x82\x80\xFF" },   // bytes from 0x80 are kept
        { "",                    "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string buffer = c.in;
        // The edit is made in place on a copy of the case's text. For the empty string this points
        // at the terminator, where the function has to stop at once.
        ReplaceUnprintable(&buffer[0]);
        EXPECT_EQ(buffer, c.out);
    }
    std::string all;
    // Starts at 1 because a zero byte would end the string; 1 to 31 gives the 0x1F blanks expected
    // below.
    for (int b = 1; b < 0x20; ++b)
        all += static_cast<char>(b);
    ReplaceUnprintable(&all[0]);
    EXPECT_EQ(all, std::string(0x1F, ' '));
}

TEST_F(Text, InstantLineJoinsTheExpressionAndItsResult)
{
    struct Case { std::string expr; std::string line; };
    // A code without a text reads "unknown" here, not "unknown error" as in the answer text. Each
    // line break byte becomes its own blank, so "\r\n" leaves two before the colon.
    const Case cases[] = {
        { "1+2",           "1+2: 3" },
        { "2*3\r\n",       "2*3  : 6" },
        { "7/2.0",         "7/2.0: 3.5" },
        { "1<2",           "1<2: true" },
        { "1/0",           "1/0: Division By Zero" },
        { "error(30)",     "error(30): unknown" },
        { "error(-1)",     "error(-1): unknown" },
        { "error(0)",      "error(0): No Error" },
        { "",              ": Beg Factor" },
        { "1e12",          "1e12: 1e+012" },
        { "x",             "x: Illegal Variable" },
        { "\xE3\x81\x82",  "\xE3\x81\x82: Beg Factor" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(InstantFor(c.expr), c.line);
    }
}

TEST_F(Text, InstantLineCutsLongExpressionsAtFiftyBytes)
{
    // Fifty bytes is the longest expression shown uncut. The second number is the last byte, so
    // the syntax error also shows that the text was read to its end.
    const std::string fifty = "1" + std::string(48, ' ') + "2";   // two numbers in a row
    ASSERT_EQ(fifty.size(), 50u);
    EXPECT_EQ(InstantFor(fifty), fifty + ": Syntax Error");

    // The 2 is byte 51: it is missing from the display but still counts in the result, since only
    // the shown text is cut.
    const std::string sum51 = "1" + std::string(47, ' ') + "+ 2";
    ASSERT_EQ(sum51.size(), 51u);
    EXPECT_EQ(InstantFor(sum51), sum51.substr(0, 50) + "... : 3");

    std::string exactly(50, ' ');
    exactly[0] = '9';
    EXPECT_EQ(InstantFor(exactly), exactly + ": 9");
    // One trailing blank is enough to pass the limit, although the value stays 9.
    std::string oneMore = exactly + " ";
    EXPECT_EQ(InstantFor(oneMore), exactly + "... : 9");

    // The cut is made before the line breaks become blanks.
    std::string withBreak = "4" + std::string(48, ' ') + "\n\n";
    // The 4 and its 48 blanks fill 49 bytes, so the first break is byte 50 and shows as the 49th
    // blank; the second is cut off.
    ASSERT_EQ(withBreak.size(), 51u);
    EXPECT_EQ(InstantFor(withBreak), "4" + std::string(49, ' ') + "... : 4");
}

TEST_F(Text, InstantCutNeverSplitsAUtf8Sequence)
{
    const std::string a = "\xE3\x81\x82";   // three bytes
    struct Case { const char* name; std::string expr; size_t shown; };
    // The field shown is the number of bytes kept. With 48 ones the sequence fills offsets 48 to
    // 50, so a cut at 50 would leave two of its bytes, and it moves back to 48. With 47 ones the
    // sequence ends exactly at the limit and stays. Continuation bytes without a lead byte are no
    // character to protect, so all 50 are kept.
    const Case cases[] = {
        { "sequence ends at 50",      std::string(47, '1') + a + "+",  50 },
        { "sequence across 50",       std::string(48, '1') + a,        48 },
        { "sequence starts at 50",    std::string(50, '1') + a,        50 },
        { "two-byte across 50",       std::string(49, '1') + "\xC3\xA9", 49 },
        { "four-byte across 50",      std::string(47, '1') + "\xF0\x9F\x98\x80", 47 },
        { "stray continuation bytes", std::string(45, '1') + std::string(10, '\x80'), 50 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A shorter text would not be cut, and the dots expected below would be wrong.
        ASSERT_GT(c.expr.size(), 50u);
        // The result is supplied, because these texts are chosen for their bytes and need not
        // evaluate.
        EXPECT_EQ(Instant(c.expr, 1, CalcValue::Integer(1), 0), c.expr.substr(0, c.shown) + "... : 1");
    }
}

TEST_F(Text, InstantLineKeepsResultTextWhole)
{
    // The display buffer needs room for the result behind the expression; comparing whole lines
    // catches a lost last character. Here x is only a label and is not evaluated.
    EXPECT_EQ(Instant("x", 1, CalcValue::Real(DBL_MAX), 0), "x: 1.79769313486e+308");
    EXPECT_EQ(Instant("x", 1, CalcValue::Integer(INT32_MIN), 0), "x: -2147483648");
    EXPECT_EQ(Instant("x", 0, CalcValue(), CE_ILLEGAL_FUNCTION_CALL), "x: Illegal Function Call");
}
