/*
 * Evaluates short texts and compares tag, payload, error code and position with tables of expected
 * outcomes. Most tests run a whole text through EvaluateText, so scanning, parsing and arithmetic
 * are checked together; others build a CCalcParser and call its operations on hand-made values.
 * The fixture empties the shared variable table around each test, so a name stored by one text
 * lives on for later texts of the same test. Positions count characters read, including the one
 * read ahead.
 */
#include "CalcParser.h"
#include "EvalHelper.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

class Parser : public FreshEngineState {};

std::string Repeat(const std::string& piece, int n)
{
    std::string s;
    for (int k = 0; k < n; ++k)
        s += piece;
    return s;
}

// The first piece stands outside the loop, so separators fall between pieces: "a", "; " and 3 give
// "a; a; a". A count below 1 still yields one piece.
std::string Join(const std::string& piece, const std::string& separator, int n)
{
    std::string s = piece;
    for (int k = 1; k < n; ++k)
        s += separator + piece;
    return s;
}

std::string Nested(const std::string& open, const std::string& inner, const std::string& close, int n)
{
    return Repeat(open, n) + inner + Repeat(close, n);
}

// The ok checks come first because two failing texts could otherwise agree by accident.
// ASSERT_TRUE returns from this helper alone, so the caller's loop goes on to the next pair.
void ExpectSameResult(const std::string& text, const std::string& parenthesised)
{
    SCOPED_TRACE(text + "  vs  " + parenthesised);
    const EvalOutcome a = EvaluateText(text);
    const EvalOutcome b = EvaluateText(parenthesised);
    ASSERT_TRUE(a.ok) << "error " << a.code;
    ASSERT_TRUE(b.ok) << "error " << b.code;
    EXPECT_EQ(a.value.tag, b.value.tag);
    if (a.value.tag == CV_REAL)
        EXPECT_EQ(Bits(a.value.d), Bits(b.value.d));
    else
        EXPECT_EQ(a.value.i, b.value.i);
}

} // namespace

TEST_F(Parser, PrecedenceAndAssociativityMatchTheParenthesisedForm)
{
    struct Case { const char* text; const char* parenthesised; };
    // Many pairs tell two groupings apart by value: 8 - 2 - 1 is 5 from the left but 7 from the
    // right, and 2 * 7 % 4 is 2 where 2 * (7 % 4) would be 6. A leading sign covers the first
    // term, so -2 * 3 + 10 is 4 and not -16.
    const Case cases[] = {
        { "1 + 2 * 3",          "1 + (2 * 3)" },
        { "2 * 3 + 1",          "(2 * 3) + 1" },
        { "8 - 2 - 1",          "(8 - 2) - 1" },
        { "1 - 2 + 3",          "(1 - 2) + 3" },
        { "100 / 10 / 5",       "(100 / 10) / 5" },
        { "7 / 2 * 2",          "(7 / 2) * 2" },
        { "2 * 7 % 4",          "(2 * 7) % 4" },
        { "17 % 5 * 3",         "(17 % 5) * 3" },
        { "-2 + 3",             "(-2) + 3" },
        { "-2 * 3 + 10",        "(-(2 * 3)) + 10" },
        { "-7 / 2 - 1",         "(-(7 / 2)) - 1" },
        { "1 + 2 < 4",          "(1 + 2) < 4" },
        { "2 * 3 = 6",          "(2 * 3) = 6" },
        { "(1=1) | (1=2) & (1=2)", "(1=1) | ((1=2) & (1=2))" },
        { "(1=2) & (1=2) | (1=1)", "((1=2) & (1=2)) | (1=1)" },
        { "!(1=2) & (1=2)",     "(!(1=2)) & (1=2)" },
        { "1.5 + 2 * 0.25",     "1.5 + (2 * 0.25)" },
    };
    for (const Case& c : cases)
        ExpectSameResult(c.text, c.parenthesised);
}

TEST_F(Parser, ArithmeticFollowsTheOperandTypes)
{
    struct Case { const char* text; int tag; int32_t i; double d; };
    // Integer results wrap to 32 bits: 65536 * 32768 is 2^31 and comes out as INT32_MIN. Division
    // truncates toward zero and a remainder takes the sign of the left operand, so 7 % (-2) is 1.
    // INT32_MIN divided by -1 needs care, since the quotient 2^31 does not fit and the plain C++
    // operation is undefined. Negative right operands are parenthesised because a text like 2 * -3
    // is refused.
    const Case cases[] = {
        { "1 + 2 * 3",         CV_INTEGER, 7, 0 },
        { "(1 + 2) * 3",       CV_INTEGER, 9, 0 },
        { "-(2 + 3)",          CV_INTEGER, -5, 0 },
        { "7 / 2",             CV_INTEGER, 3, 0 },
        { "-7 / 2",            CV_INTEGER, -3, 0 },
        { "-7 % 2",            CV_INTEGER, -1, 0 },
        { "7 % (-2)",          CV_INTEGER, 1, 0 },
        { "65536 * 32768",     CV_INTEGER, INT32_MIN, 0 },
        { "65536 * 65536",     CV_INTEGER, 0, 0 },
        { "0x7FFFFFFF + 1",    CV_INTEGER, INT32_MIN, 0 },
        { "0x80000000 - 1",    CV_INTEGER, INT32_MAX, 0 },
        { "-0x80000000",       CV_INTEGER, INT32_MIN, 0 },
        { "0x80000000 / (-1)", CV_INTEGER, INT32_MIN, 0 },
        { "0x80000000 % (-1)", CV_INTEGER, 0, 0 },
        { "7 / 2.0",           CV_REAL, 0, 3.5 },
        { "2.5 + 1",           CV_REAL, 0, 3.5 },
        { "1 + 2.5",           CV_REAL, 0, 3.5 },
        { "(1 = 1) + 1",       CV_REAL, 0, 2.0 },
        { "(1 = 1) + (1 = 1)", CV_REAL, 0, 2.0 },   // booleans promote like integers
        { "(1 = 2) - 1",       CV_REAL, 0, -1.0 },
        { "2 * (1 < 2)",       CV_REAL, 0, 2.0 },
        { "-0.0",              CV_REAL, 0, -0.0 },
        { "-(2.5)",            CV_REAL, 0, -2.5 },
        { "1e308 * 10",        CV_REAL, 0, HUGE_VAL },   // overflow is no error
        { "-2147483648",       CV_REAL, 0, -2147483648.0 },   // ten digits make a real
        { "(1<2) / (1<2)",     CV_REAL, 0, 1.0 },
        { "-(1 < 2)",          CV_BOOLEAN, 1, 0 },       // a sign leaves a boolean alone
        { "-(1 > 2)",          CV_BOOLEAN, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectValue(EvaluateText(c.text), c.tag, c.i, c.d);
    }
}

TEST_F(Parser, ComparisonsGiveBooleans)
{
    struct Case { const char* text; bool value; };
    // "=" compares exactly, while "==" allows a tolerance scaled by the left operand: 1e10 against
    // 1e10 + 1 differs by a ratio of 1e-10 and passes, + 2 does not. A left operand of zero gets a
    // small absolute tolerance, accepting 1e-11 but not 1e-10. Swapping sides can therefore change
    // the answer, as the pair with 0.0 and 1e-11 shows.
    const Case cases[] = {
        { "1 < 2", true },   { "2 < 1", false },  { "2 <= 2", true },  { "3 > 2", true },
        { "2 >= 3", false }, { "1 <> 2", true },  { "1 != 1", false }, { "1 = 1", true },
        { "1 == 1", true },  { "1 = 1.0", true }, { "1 < 1.5", true },
        { "0x80000000 < 0", true },              // signed
        { "(1 < 2) > (2 < 1)", true },           // false is below true
        { "(1 < 2) = 1", true },                 // boolean and integer meet as reals
        { "0.1 + 0.2 = 0.3", false },
        { "0.1 + 0.2 == 0.3", true },
        { "0.0 == 1e-11", true },
        { "1e-11 == 0.0", false },
        { "0.0 == 1e-10", false },
        { "1.0 == 1.0000000001", true },
        { "1.0 == 1.0000000003", false },
        { "1e10 == 1e10 + 1", true },
        { "1e10 == 1e10 + 2", false },
        { "1 == 1.00000000001", true },          // an integer left operand promotes
        { "-1.0 == -1.00000000001", true },
        { "(1 < 2) == (2 < 3)", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectBoolean(EvaluateText(c.text), c.value);
    }
}

// sqrt(-1) yields a NaN and no error; the last case makes one from infinity minus infinity. "<="
// and ">=" have to be tested directly: computed as the negation of ">" or "<", they would turn
// true here.
TEST_F(Parser, ComparisonsWithNaNAreFalseButInequality)
{
    struct Case { const char* text; bool value; };
    const Case cases[] = {
        { "sqrt(-1) = sqrt(-1)",  false },
        { "sqrt(-1) == sqrt(-1)", false },
        { "sqrt(-1) != sqrt(-1)", true },
        { "sqrt(-1) <> 0",        true },
        { "sqrt(-1) < 1",         false },
        { "sqrt(-1) <= 1",        false },
        { "sqrt(-1) > 1",         false },
        { "sqrt(-1) >= 1",        false },
        { "1 < sqrt(-1)",         false },
        { "0 == sqrt(-1)",        false },
        { "1e308*10 - 1e308*10 = 0", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectBoolean(EvaluateText(c.text), c.value);
    }
}

TEST_F(Parser, LogicalOperatorsTakeBooleansOnly)
{
    struct Case { const char* text; bool value; };
    const Case cases[] = {
        { "(1 < 2) & (2 < 3)", true },
        { "(1 < 2) & (2 > 3)", false },
        { "(1 > 2) | (2 < 3)", true },
        { "(1 > 2) | (2 > 3)", false },
        { "!(1 = 2)",          true },
        { "!!(1 = 1)",         true },
        { "!!!(1 = 1)",        false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectBoolean(EvaluateText(c.text), c.value);
    }
}

// Semicolons and commas both separate statements, and one may trail at the end. A backslash stops
// evaluation after a complete statement; right after a separator it is an error instead, as the
// error table shows. A comment hides text up to the line feed, so "; 4" on the next line still
// counts.
TEST_F(Parser, StatementsYieldTheLastValue)
{
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {
        { "1; 2, 3",                   3 },
        { "1;",                        1 },
        { "1,",                        1 },
        { "1;\n",                      1 },
        { "1 + 2 \\ anything at all",  3 },
        { "1 \\ (",                    1 },   // never read past the backslash
        { "1 + 2 # note\n; 4 # end",   4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectInteger(EvaluateText(c.text), c.value);
    }
}

TEST_F(Parser, ErrorsCarryTheirCodeAndPosition)
{
    struct Case { const char* text; int code; int position; };
    // The position is that of the character read ahead when the error is noticed. In "1; 1/0; 2"
    // the divisor is the sixth character, but the division is applied after the semicolon behind
    // it has been scanned, so 8 is reported. CE_BEG_LEFT_PARENTHESIS marks a place where a closing
    // parenthesis was needed: in "sin(1, 2)" that is the comma, the sixth character, giving 7.
    // Operand types are tested after the right operand has been read.
    const Case cases[] = {
        { "",                  CE_BEG_FACTOR, 1 },
        { "   # c",            CE_BEG_FACTOR, 7 },
        { "1 +",               CE_BEG_FACTOR, 4 },
        { "1 + )",             CE_BEG_FACTOR, 6 },
        { "--1",               CE_BEG_FACTOR, 3 },
        { "1 + -2",            CE_BEG_FACTOR, 6 },
        { "2 * -3",            CE_BEG_FACTOR, 6 },
        { "1;;2",              CE_BEG_FACTOR, 4 },
        { "1; \\",             CE_BEG_FACTOR, 5 },
        { "[1]",               CE_BEG_FACTOR, 2 },
        { "1e+",               CE_BEG_FACTOR, 4 },   // the scanner's Bad Scaling is replaced
        { "2 + 1e",            CE_BEG_FACTOR, 7 },
        { "1 2",               CE_SYNTAX_ERROR, 4 },
        { "1 2 + 3",           CE_SYNTAX_ERROR, 4 },
        { "2(3)",              CE_SYNTAX_ERROR, 3 },
        { "~1",                CE_SYNTAX_ERROR, 2 },
        { "1 < 2 < 3",         CE_SYNTAX_ERROR, 8 },
        { "1 = 1 = 1",         CE_SYNTAX_ERROR, 8 },
        { "2 > 1 = (1 = 1)",   CE_SYNTAX_ERROR, 8 },
        { "1 ^ 2",             CE_SYNTAX_ERROR, 4 },
        { "1 :",               CE_SYNTAX_ERROR, 4 },
        { "1..5",              CE_SYNTAX_ERROR, 4 },
        { "1 `",               CE_SYNTAX_ERROR, 4 },
        { "(1 + 2",            CE_BEG_LEFT_PARENTHESIS, 7 },
        { "sin(1, 2)",         CE_BEG_LEFT_PARENTHESIS, 7 },
        { "(1 < 2 < 3)",       CE_BEG_LEFT_PARENTHESIS, 9 },
        { "(1; 2)",            CE_BEG_LEFT_PARENTHESIS, 4 },
        { "!1",                CE_BEG_BOOLEAN_TYPE, 3 },
        { "1 & 2",             CE_BEG_BOOLEAN_TYPE, 6 },
        { "(1<2) | 1",         CE_BEG_BOOLEAN_TYPE, 10 },
        { "1 | (1<2)",         CE_BEG_BOOLEAN_TYPE, 10 },
        { "!1.5",              CE_BEG_BOOLEAN_TYPE, 5 },
        { "1.5 % 2",           CE_BEG_INTEGER_TYPE, 8 },
        { "2 % 1.5",           CE_BEG_INTEGER_TYPE, 8 },
        { "(1<2) % 2",         CE_BEG_INTEGER_TYPE, 10 },
        { "1 / 0",             CE_DIVISION_BY_ZERO, 6 },
        { "1 % 0",             CE_DIVISION_BY_ZERO, 6 },
        { "1.5 / 0.0",         CE_DIVISION_BY_ZERO, 10 },
        { "1.5 / (-0.0)",      CE_DIVISION_BY_ZERO, 13 },
        { "1 / 0.0",           CE_DIVISION_BY_ZERO, 8 },
        { "1; 1/0; 2",         CE_DIVISION_BY_ZERO, 8 },
        { "x 5",               CE_ILLEGAL_VARIABLE, 4 },   // resolved before the follow test
        { "x y",               CE_SYNTAX_ERROR, 4 },       // two names: nothing looked up
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ExpectFailure(EvaluateText(c.text), c.code, c.position);
    }
}

// Behind x the scanner meets "1e", records CE_BAD_SCALING and delivers the end of the text, which
// the parser accepts as a normal finish. Success must therefore be judged by the return value, not
// by the code.
TEST_F(Parser, SwallowedScanErrorStaysInTheStateAfterSuccess)
{
    SetVariable("x", CalcValue::Integer(4));
    const EvalOutcome out = EvaluateText("x 1e", WithVariables());
    ExpectInteger(out, 4);
    EXPECT_EQ(out.code, CE_BAD_SCALING);
}

// What may follow an operand depends on its surroundings: "-b | c" is refused at the top level but
// accepted in parentheses, where the sign leaves b true. "x := 1 < 2 < 3" passes although the bare
// double comparison is a syntax error; true meets 3 as reals, 1.0 < 3.0. The grouping 1 < (2 < 3)
// would give false.
TEST_F(Parser, FollowSetsInsideParenthesesInheritTheComparisons)
{
    SetVariable("b", CalcValue::Boolean(true));
    SetVariable("c", CalcValue::Boolean(false));
    ExpectBoolean(EvaluateText("b | c", WithVariables()), true);
    ExpectBoolean(EvaluateText("(-b | c)", WithVariables()), true);
    ExpectBoolean(EvaluateText("x := 1 < 2 < 3", WithVariables()), true);
    ExpectFailure(EvaluateText("-b | c", WithVariables()), CE_SYNTAX_ERROR, 5);
    ExpectFailure(EvaluateText("c | -b", WithVariables()), CE_BEG_FACTOR, 6);
}

// A function's parenthesis costs one level like a plain one, so thirteen parentheses around cos(0)
// reach the limit. An excess is noticed once the token after the fifteenth opener is scanned: 15
// openers, the "1" and one character read ahead make 17; with "sin(" it is 60 + 1 + 1 = 62.
TEST_F(Parser, FourteenLevelsNestAndTheFifteenthFails)
{
    ExpectInteger(EvaluateText(Nested("(", "1", ")", 14)), 1);
    ExpectFailure(EvaluateText(Nested("(", "1", ")", 15)), CE_NEST_TOO_DEEP, 17);

    ExpectReal(EvaluateText(Nested("sin(", "0", ")", 14)), 0.0);
    ExpectFailure(EvaluateText(Nested("sin(", "0", ")", 15)), CE_NEST_TOO_DEEP, 62);

    ExpectReal(EvaluateText(Nested("(", "cos(0)", ")", 13)), 1.0);
    ExpectFailure(EvaluateText(Nested("(", "cos(0)", ")", 14)), CE_NEST_TOO_DEEP, 20);

    // Each statement starts again at level one.
    const std::string deep = Nested("(", "2", ")", 14);
    ExpectInteger(EvaluateText(deep + ";" + deep + ";" + deep), 2);
}

// The value at the far right must be known before a name can receive it, so the right-hand sides
// nest. Fourteen pass; the added "w := " makes fifteen and fails before w is stored. Lookup
// answers 1 for a known name, 0 for an unknown one.
TEST_F(Parser, AssignmentRightHandSidesCountAsLevels)
{
    std::string chain14, chain15;
    for (int k = 0; k < 14; ++k)
        chain14 += "v" + std::to_string(k) + " := ";
    chain15 = chain14 + "w := ";
    ExpectInteger(EvaluateText(chain14 + "1", WithVariables()), 1);
    const EvalOutcome out = EvaluateText(chain15 + "1", WithVariables());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.code, CE_NEST_TOO_DEEP);
    CalcValue v;
    EXPECT_EQ(g_varTable.Lookup("v0", v), 1);   // from the first, successful text
    EXPECT_EQ(g_varTable.Lookup("w", v), 0);
}

// An even run of "!" gives the operand back, so the expected value follows from the parity of
// MAX_NOT_DEPTH and stays right when that limit changes.
TEST_F(Parser, RunsOfNotAreBounded)
{
    static_assert(MAX_NOT_DEPTH >= 256, "runs of at least 256 must be accepted");
    const bool even = MAX_NOT_DEPTH % 2 == 0;
    ExpectBoolean(EvaluateText(Repeat("!", MAX_NOT_DEPTH) + "(1 = 1)"), even);
    const EvalOutcome over = EvaluateText(Repeat("!", MAX_NOT_DEPTH + 1) + "(1 = 1)");
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.code, CE_NEST_TOO_DEEP);
}

TEST_F(Parser, EveryLevelIsLeftWhenItsConstructEnds)
{
    // A depth that is never given back would reach a limit within each text.
    struct Case { std::string text; bool value; };
    // "!((((1=1))))" has four parenthesis levels open at once, well within the limit, but 300 such
    // pieces open 1200 in total.
    const Case cases[] = {
        { Join("!(1=1)", " & ", 300), false },
        { Join("!(1=1)", "; ", 300), false },
        { Join("!(1 = 2)", " | ", 300), true },
        { Join("!((((1=1))))", " & ", 300), false },
        { Join("!!(sin(0) = 0)", " & ", 300), true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        ExpectBoolean(EvaluateText(c.text), c.value);
    }
}

// Recursion that followed the input would go ten million levels deep and exhaust the stack, so
// both limits must stop the parser early. In the long name the second piece ends at character 254
// and one more is read ahead, hence 255.
TEST_F(Parser, HugeRunsOfOpenersFailWithoutCrashing)
{
    const std::string tenMegabytes(10 * 1024 * 1024, '(');
    EXPECT_EQ(EvaluateText(tenMegabytes).code, CE_NEST_TOO_DEEP);
    const std::string nots(10 * 1024 * 1024, '!');
    EXPECT_EQ(EvaluateText(nots).code, CE_NEST_TOO_DEEP);
    // A megabyte-long name arrives in pieces of 127: two names in a row.
    ExpectFailure(EvaluateText(std::string(1 << 20, 'a')), CE_SYNTAX_ERROR, 255);

    // Byte b stands at position b + 1, which puts "!" at 34 and the double quote at 35; one
    // character read ahead makes 36. The size is passed along with the data, so the leading zero
    // byte does not end the text.
    std::string everyByte;
    for (int b = 0; b < 256; ++b)
        everyByte += static_cast<char>(b);
    // Blanks up to "!", then the double quote cannot begin a factor.
    ExpectFailure(EvaluateText(everyByte), CE_BEG_FACTOR, 36);
}

// The plain CCalcParser fails on a name through its return value alone and leaves CE_NO_ERROR, so
// a caller that looked at the code would take this for success.
TEST_F(Parser, BaseParserRefusesEveryIdentifierWithoutACode)
{
    const std::string text = "x";
    CCharReader reader(text.data(), text.size());
    CCalcParser parser(&reader);
    CalcValue v;
    EXPECT_LT(parser.Evaluate(v), 0);
    EXPECT_EQ(parser.GetErrorCode(), CE_NO_ERROR);
}

TEST_F(Parser, OperationsRejectUnknownCodes)
{
    const std::string text;
    CCharReader reader(text.data(), text.size());
    CCalcParser parser(&reader);
    CalcValue a = CalcValue::Integer(1), b = CalcValue::Integer(2);
    const int unary[] = { 0, 6, -1, 30 };
    for (int code : unary) {
        SCOPED_TRACE(code);
        EXPECT_LT(parser.ApplyUnary(code, a), 0);
        EXPECT_EQ(parser.GetErrorCode(), CE_UNDEFINED_OPERATOR);
    }
    const int binary[] = { 0, 5, 31, -7 };
    for (int code : binary) {
        SCOPED_TRACE(code);
        EXPECT_LT(parser.ApplyBinary(code, a, b, 0), 0);
        EXPECT_EQ(parser.GetErrorCode(), CE_UNDEFINED_OPERATOR);
    }
}

// The left operand must keep its tag and bits, so nothing may be written to it before the divisor
// is tested. -0.0 compares equal to 0.0 and counts as zero too.
TEST_F(Parser, DivisionByZeroLeavesTheLeftOperand)
{
    const std::string text;
    CCharReader reader(text.data(), text.size());
    CCalcParser parser(&reader);
    struct Case { int op; CalcValue left; CalcValue right; };
    const Case cases[] = {
        { OP_INT_DIV,  CalcValue::Integer(7), CalcValue::Integer(0) },
        { OP_INT_MOD,  CalcValue::Integer(7), CalcValue::Integer(0) },
        { OP_REAL_DIV, CalcValue::Real(7.5),  CalcValue::Real(0.0) },
        { OP_REAL_DIV, CalcValue::Real(7.5),  CalcValue::Real(-0.0) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        CalcValue left = c.left, right = c.right;
        EXPECT_LT(parser.ApplyBinary(c.op, left, right, 0), 0);
        EXPECT_EQ(parser.GetErrorCode(), CE_DIVISION_BY_ZERO);
        EXPECT_EQ(left.tag, c.left.tag);
        EXPECT_EQ(Bits(left.d), Bits(c.left.d));
    }
}

// For OP_TO_REAL the last argument picks the side: 1 converts the left operand and 0 the right.
// The other side must stay untouched, even when it is a boolean.
TEST_F(Parser, ToRealConvertsTheSideItIsTold)
{
    const std::string text;
    CCharReader reader(text.data(), text.size());
    CCalcParser parser(&reader);

    CalcValue left = CalcValue::Integer(3), right = CalcValue::Boolean(true);
    EXPECT_GE(parser.ApplyBinary(OP_TO_REAL, left, right, 1), 0);
    EXPECT_EQ(left.tag, CV_REAL);
    EXPECT_EQ(left.d, 3.0);
    EXPECT_EQ(right.tag, CV_BOOLEAN);

    EXPECT_GE(parser.ApplyBinary(OP_TO_REAL, left, right, 0), 0);
    EXPECT_EQ(right.tag, CV_REAL);
    EXPECT_EQ(right.d, 1.0);
    EXPECT_EQ(left.d, 3.0);
}

TEST_F(Parser, PromoteRetagsANoneLeftOperandAndLeavesANoneRight)
{
    // Every caller passes the left operand's own tag as the common tag.
    const std::string text;
    CCharReader reader(text.data(), text.size());
    CCalcParser parser(&reader);

    // A left operand tagged CV_NONE is treated as a real already: the tag changes, d keeps 1.5,
    // and the integer 2 becomes 2.0 to match.
    CalcValue left, right = CalcValue::Integer(2);
    left.tag = CV_NONE;
    left.d = 1.5;
    parser.Promote(left, right, left.tag);
    EXPECT_EQ(left.tag, CV_REAL);
    EXPECT_EQ(left.d, 1.5);
    EXPECT_EQ(right.tag, CV_REAL);
    EXPECT_EQ(right.d, 2.0);

    // On the right CV_NONE survives although the left 4 becomes 4.0, so the missing value can
    // still be recognised afterwards.
    CalcValue l2 = CalcValue::Integer(4), r2;
    r2.tag = CV_NONE;
    parser.Promote(l2, r2, l2.tag);
    EXPECT_EQ(l2.tag, CV_REAL);
    EXPECT_EQ(l2.d, 4.0);
    EXPECT_EQ(r2.tag, CV_NONE);

    // Equal tags do not stop the conversion of booleans, in keeping with (1 = 1) + (1 = 1) giving
    // the real 2.0; two integers stay integers.
    CalcValue b1 = CalcValue::Boolean(true), b2 = CalcValue::Boolean(false);
    parser.Promote(b1, b2, b1.tag);
    EXPECT_EQ(b1.tag, CV_REAL);
    EXPECT_EQ(b1.d, 1.0);
    EXPECT_EQ(b2.tag, CV_REAL);
    EXPECT_EQ(b2.d, 0.0);

    CalcValue i1 = CalcValue::Integer(4), i2 = CalcValue::Integer(5);
    parser.Promote(i1, i2, i1.tag);
    EXPECT_EQ(i1.tag, CV_INTEGER);
    EXPECT_EQ(i1.i, 4);
    EXPECT_EQ(i2.tag, CV_INTEGER);
}

// The first text defines y without a value, and the later texts find it in the table. The left
// operand can become a real but y keeps CV_NONE, so the comparison is refused. The positions are
// the text lengths plus one: 5 + 1 and 11 + 1.
TEST_F(Parser, ComparisonWithAValuelessRightOperandFails)
{
    // With no hook, a variable defined by being read keeps CV_NONE.
    const EvalOutcome none = EvaluateText("y", WithVariables(1));
    ASSERT_TRUE(none.ok);
    EXPECT_EQ(none.value.tag, CV_NONE);
    ExpectFailure(EvaluateText("1 < y", WithVariables(1)), CE_BEG_REAL_TYPE, 6);
    ExpectFailure(EvaluateText("(1 < 2) = y", WithVariables(1)), CE_BEG_REAL_TYPE, 12);
}
