/*
 * Feeds short texts to CCalcScanner and checks the tokens, literal values, error code and read
 * position that result. The scanner delivers a token through globals (g_token and the value that
 * goes with it), so the helpers copy them into a Token before asking for the next one. NextChar
 * has to run once before the first NextToken, which starts from a character already read. Reals
 * are compared by bit pattern, so the expected values repeat the scanner's own sequence of
 * roundings where that matters.
 */
#include "CalcError.h"
#include "CalcScanner.h"
#include "EvalHelper.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A snapshot of the token globals. A payload is copied for its own kind of token and is otherwise
// 0 or empty, so values left from an earlier token cannot slip into a comparison.
struct Token {
    int token;
    int32_t i;
    double d;
    std::string text;
};

struct Scan {
    std::vector<Token> tokens;   // up to and including the first TK_END
    int errorCode;
    int position;                // after the TK_END was delivered
};

// Reads the text the way the parser's constructor starts it: one character,
// then token after token until the end.
Scan ScanAll(const std::string& text)
{
    CCharReader reader(text.data(), text.size());
    CCalcScanner scanner(&reader);
    scanner.NextChar();
    Scan s;
    // The cap keeps a scanner that fails to deliver TK_END from hanging the test; the list then
    // lacks its final TK_END and the comparison fails.
    for (int n = 0; n < 1000; ++n) {
        scanner.NextToken();
        s.tokens.push_back(Token{ g_token, g_token == TK_INTEGER ? g_tokenInt : 0,
                                  g_token == TK_REAL ? g_tokenReal : 0.0,
                                  g_token == TK_IDENT ? g_tokenText : "" });
        if (g_token == TK_END)
            break;
    }
    s.errorCode = scanner.GetErrorCode();
    s.position = scanner.GetPosition();
    return s;
}

std::vector<int> Codes(const Scan& s)
{
    std::vector<int> codes;
    for (const Token& t : s.tokens)
        codes.push_back(t.token);
    return codes;
}

// The first token of a text, which must be a literal standing alone.
Token OnlyLiteral(const std::string& text)
{
    // Two tokens are expected: the literal and TK_END. EXPECT is used because ASSERT cannot return
    // from a function with a result; front and back stay valid since ScanAll stores at least one
    // token.
    const Scan s = ScanAll(text);
    EXPECT_EQ(s.tokens.size(), 2u) << "more than one token";
    EXPECT_EQ(s.tokens.back().token, TK_END);
    EXPECT_EQ(s.errorCode, 0);
    return s.tokens.front();
}

// 10^n by repeated squaring, the way a literal's scale is built.
double PowerOfTen(int n)
{
    // For n = 5 the odd step sets y to 10, two squarings bring x to 10^4, and the last odd step
    // gives 10^5. The order of multiplications matters: above 10^22 the products are rounded, so
    // another method could differ in the last bits. n must not be negative, or the loop would not
    // end.
    double y = 1.0, x = 10.0;
    while (n != 0) {
        while (n % 2 == 0) {
            n /= 2;
            x = x * x;
        }
        n -= 1;
        y = y * x;
    }
    return y;
}

} // namespace

// Nine digits fit in 32 bits whatever they are, so the choice rests on the count and not on the
// value: "00123456789" counts ten digits and becomes a real although 123456789 would fit.
TEST(Scanner, DecimalLiteralBecomesRealAtTheTenthDigit)
{
    struct Case { const char* text; int token; double value; };
    const Case cases[] = {
        { "12",          TK_INTEGER, 12 },
        { "123456789",   TK_INTEGER, 123456789 },
        { "999999999",   TK_INTEGER, 999999999 },
        { "1234567890",  TK_REAL,    1234567890.0 },
        { "0123456789",  TK_INTEGER, 123456789 },   // a leading 0 is not counted
        { "00123456789", TK_REAL,    123456789.0 }, // only the first 0 is free
        { "12345678901", TK_REAL,    12345678901.0 },
        { "0",           TK_INTEGER, 0 },
        { "007",         TK_INTEGER, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Token t = OnlyLiteral(c.text);
        EXPECT_EQ(t.token, c.token);
        if (c.token == TK_REAL)
            EXPECT_EQ(Bits(t.d), Bits(c.value));
        else
            EXPECT_EQ(t.i, c.value);
    }
}

// Digits are shifted in and the low 32 bits are kept, so 0x123456789 leaves 0x23456789 and a full
// set of ones reads as -1. A prefix without digits is a valid 0.
TEST(Scanner, HexadecimalAndBinaryLiteralsWrapAndTakeEitherCase)
{
    struct Case { const char* text; int32_t value; };
    const Case cases[] = {
        { "0x1F",        31 },
        { "0X1f",        31 },
        { "0xabcdef",    0xABCDEF },
        { "0x1e5",       0x1E5 },       // "e" is a hex digit, not an exponent
        { "0xFFFFFFFF",  -1 },
        { "0x80000000",  INT32_MIN },
        { "0x123456789", 0x23456789 },  // the ninth digit pushes the first out
        { "0x",          0 },
        { "0b101",       5 },
        { "0B101",       5 },
        { "0b",          0 },
        { "0b11111111111111111111111111111111", -1 },
        { "0b100000000000000000000000000000001", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Token t = OnlyLiteral(c.text);
        EXPECT_EQ(t.token, TK_INTEGER);
        EXPECT_EQ(t.i, c.value);
    }
}

// No separator is needed after a prefixed literal: "0b2" is the empty binary literal 0 followed by
// the integer 2, and "0x1.5" is 1 followed by the real .5.
TEST(Scanner, PrefixedLiteralsEndAtTheFirstForeignCharacter)
{
    struct Case { const char* text; std::vector<int> tokens; int32_t first; };
    const Case cases[] = {
        { "0b2",   { TK_INTEGER, TK_INTEGER, TK_END }, 0 },
        { "0x1g",  { TK_INTEGER, TK_IDENT, TK_END },   1 },
        { "0x1.5", { TK_INTEGER, TK_REAL, TK_END },    1 },   // no fraction in hex
        { "0b1e3", { TK_INTEGER, TK_IDENT, TK_END },   1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Scan s = ScanAll(c.text);
        EXPECT_EQ(Codes(s), c.tokens);
        EXPECT_EQ(s.tokens[0].i, c.first);
    }
}

// The digits form one whole number that is scaled once: "1.5e-3" is 15 with a scale of -1 - 3 =
// -4, so 15 / 10000. A negative scale must divide by the power: 3 / 10 is the double 0.3, while 3
// * 0.1 is one step above it.
TEST(Scanner, RealLiteralsCollectFractionDigitsBeforeScaling)
{
    struct Case { const char* text; double value; };
    const Case cases[] = {
        { ".5",      0.5 },
        { ".",       0.0 },
        { "5.",      5.0 },
        { "0.5",     0.5 },
        { "1.25",    125.0 / 100.0 },
        { "1e3",     1000.0 },
        { "1.5e-3",  15.0 / 10000.0 },
        { "1.5e+3",  1500.0 },
        { "2e+0",    2.0 },     // exponent 0: unscaled
        { "2.0e-0",  20.0 / 10.0 },
        { "1.e5",    100000.0 },
        { "0.e5",    0.0 },
        { "0.1",     1.0 / 10.0 },
        { "0.3",     3.0 / 10.0 },
        { "123.456", 123456.0 / PowerOfTen(3) },
        { "1e22",    1e22 },
        { "1e23",    1.0 * PowerOfTen(23) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Token t = OnlyLiteral(c.text);
        EXPECT_EQ(t.token, TK_REAL);
        EXPECT_EQ(Bits(t.d), Bits(c.value)) << t.d;
    }
}

// The clamp tests the counted integer digits plus the exponent, after fraction digits have been
// taken off the exponent. A sum above 308 gives DBL_MAX, one below -307 gives 0. "1e-308" has 1 -
// 308 = -307 and is computed, "1e-309" reaches -308 and is not. The test looks at digit counts and
// not at the value, so "1e308" is clamped although a double could hold it.
TEST(Scanner, ScalingClampsByIntegerDigitsPlusExponent)
{
    struct Case { const char* text; double value; };
    const Case cases[] = {
        { "1e308",          DBL_MAX },       // 1 + 308 > 308
        { "10e307",         DBL_MAX },       // 2 + 307 > 308
        { "9e307",          9.0 * PowerOfTen(307) },
        { "1e307",          PowerOfTen(307) },
        { "01e307",         PowerOfTen(307) },   // the free leading 0
        { "001e307",        DBL_MAX },           // but the second 0 counts
        { "1234567890e299", DBL_MAX },           // digits past the ninth count too
        { "1e-308",         1.0 / PowerOfTen(308) },
        { "1e-309",         0.0 },
        { ".1e-307",        0.0 },           // 0 integer digits, k = -308
        { "12e-309",        12.0 / PowerOfTen(309) },   // 2 - 309 = -307 is kept
        { "1e400",          DBL_MAX },
        { "1e-400",         0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Token t = OnlyLiteral(c.text);
        EXPECT_EQ(t.token, TK_REAL);
        EXPECT_EQ(Bits(t.d), Bits(c.value)) << t.d;
    }
}

// Powers of ten are exact up to 10^22, and the largest needed here is 10^20: "4.5e21" is 45 *
// 10^20 and "123456.789e-3" is 123456789 / 10^6. strtod serves as an independent reference.
TEST(Scanner, LiteralsWithExactPartsGiveTheNearestDouble)
{
    // Mantissa and power of ten both exact: one rounding, the nearest double.
    // (Near the ends of the range 10^k is not exact and 9e307 lands two bits
    // above the nearest double; the table above pins those down.)
    const char* const texts[] = { "1e15", "0.001", "3.14159", "0.1", "123456.789e-3", "4.5e21" };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Token t = OnlyLiteral(text);
        EXPECT_EQ(Bits(t.d), Bits(std::strtod(text, nullptr))) << t.d;
    }
}

// The wrap happens before the clamp is tested, so an exponent of 2^32 + 1 acts as 1 and gives 10
// where the written number would call for DBL_MAX.
TEST(Scanner, ExponentDigitsWrapAsThirtyTwoBits)
{
    struct Case { const char* text; double value; };
    const Case cases[] = {
        { "1e4294967297",   10.0 },      // v wraps to 1
        { "1e-4294967297",  1.0 / 10.0 },
        { "1e2147483648",   0.0 },       // v wraps to -2^31: far below -307
        { "1e4294967296",   1.0 },       // v wraps to 0: unscaled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Token t = OnlyLiteral(c.text);
        EXPECT_EQ(t.token, TK_REAL);
        EXPECT_EQ(Bits(t.d), Bits(c.value)) << t.d;
    }
}

TEST(Scanner, OnlyLowerCaseEIntroducesAnExponent)
{
    const Scan s = ScanAll("1E5");
    EXPECT_EQ(Codes(s), (std::vector<int>{ TK_INTEGER, TK_IDENT, TK_END }));
    EXPECT_EQ(s.tokens[0].i, 1);
    EXPECT_EQ(s.tokens[1].text, "E5");
}

// The failed literal is not delivered at all: TK_END takes its place, so the "x" of "1.5ex" does
// not appear as a name. A blank after "e" or a second sign also counts as missing digits.
TEST(Scanner, ExponentWithoutDigitsIsBadScalingAndEndsTheText)
{
    const char* const texts[] = { "1e", "1e+", "1e-", "1.5ex", "2e +3", ".e", "1e-+2" };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Scan s = ScanAll(text);
        EXPECT_EQ(Codes(s), std::vector<int>{ TK_END });
        EXPECT_EQ(s.errorCode, CE_BAD_SCALING);
    }
}

// The first period belongs to the number and makes it the real 1.0; the second cannot, and is
// delivered as a colon.
TEST(Scanner, TwoPeriodsAfterANumberGiveAColon)
{
    const Scan s = ScanAll("1..5");
    EXPECT_EQ(Codes(s), (std::vector<int>{ TK_REAL, TK_COLON, TK_INTEGER, TK_END }));
    EXPECT_EQ(Bits(s.tokens[0].d), Bits(1.0));
    EXPECT_EQ(s.tokens[2].i, 5);

    const Scan t = ScanAll("1..=2");   // the colon made of a period pairs with "="
    EXPECT_EQ(Codes(t), (std::vector<int>{ TK_REAL, TK_ASSIGN, TK_INTEGER, TK_END }));
}

// The longest operator wins at each point: "===" splits into "==" and "=", while "<<=" gives "<"
// and then "<=" because "<<" is no operator. A blank keeps two characters from pairing.
TEST(Scanner, OperatorsOfOneAndTwoCharacters)
{
    struct Case { const char* text; std::vector<int> tokens; };
    const Case cases[] = {
        { "a<>b", { TK_IDENT, TK_NE, TK_IDENT, TK_END } },
        { "a!=b", { TK_IDENT, TK_NE, TK_IDENT, TK_END } },
        { "x:=1", { TK_IDENT, TK_ASSIGN, TK_INTEGER, TK_END } },
        { "< <= <> > >= = == ! != : :=",
          { TK_LT, TK_LE, TK_NE, TK_GT, TK_GE, TK_EQ, TK_EQEQ, TK_NOT, TK_NE, TK_COLON, TK_ASSIGN, TK_END } },
        { "===", { TK_EQEQ, TK_EQ, TK_END } },
        { "<<=", { TK_LT, TK_LE, TK_END } },
        { "!!", { TK_NOT, TK_NOT, TK_END } },
        { ": =", { TK_COLON, TK_EQ, TK_END } },
        { "< =", { TK_LT, TK_EQ, TK_END } },
        { "+-*/%&|()[],;^'\"@?${}\\~`",
          { TK_PLUS, TK_MINUS, TK_TIMES, TK_SLASH, TK_PERCENT, TK_AND, TK_OR, TK_LPAREN,
            TK_RPAREN, TK_LBRACKET, TK_RBRACKET, TK_COMMA, TK_SEMICOLON, TK_CARET, TK_QUOTE,
            TK_DQUOTE, TK_AT, TK_QUESTION, TK_DOLLAR, TK_LBRACE, TK_RBRACE, TK_BACKSLASH,
            TK_TILDE, TK_UNKNOWN, TK_END } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Codes(ScanAll(c.text)), c.tokens);
    }
}

// A name cut at the limit has no memory of being a name, so digits that follow start a number,
// whereas the 9 in "a_9" still belongs to its name.
TEST(Scanner, IdentifiersKeepTheirCaseAndSplitAfter127Characters)
{
    const Scan s = ScanAll("AbC _x1_ a_9");
    ASSERT_EQ(Codes(s), (std::vector<int>{ TK_IDENT, TK_IDENT, TK_IDENT, TK_END }));
    EXPECT_EQ(s.tokens[0].text, "AbC");
    EXPECT_EQ(s.tokens[1].text, "_x1_");
    EXPECT_EQ(s.tokens[2].text, "a_9");

    const Scan longer = ScanAll(std::string(130, 'q'));
    ASSERT_EQ(Codes(longer), (std::vector<int>{ TK_IDENT, TK_IDENT, TK_END }));
    EXPECT_EQ(longer.tokens[0].text, std::string(127, 'q'));
    EXPECT_EQ(longer.tokens[1].text, "qqq");

    const Scan digits = ScanAll(std::string(127, 'q') + "12");   // the rest starts a number
    ASSERT_EQ(Codes(digits), (std::vector<int>{ TK_IDENT, TK_INTEGER, TK_END }));
    EXPECT_EQ(digits.tokens[1].i, 12);
}

TEST(Scanner, CommentsRunToTheLineFeedOrTheEnd)
{
    struct Case { const char* text; std::vector<int> tokens; };
    const Case cases[] = {
        { "abc # comment\n+1", { TK_IDENT, TK_PLUS, TK_INTEGER, TK_END } },
        { "1 # to the end",    { TK_INTEGER, TK_END } },
        { "#a\n#b\n  # c\n2",  { TK_INTEGER, TK_END } },
        { "#",                 { TK_END } },
        { "1# no blank needed\n2", { TK_INTEGER, TK_INTEGER, TK_END } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Codes(ScanAll(c.text)), c.tokens);
    }
}

// Bytes from 0x80 up are negative where char is signed, so they must not be mistaken for other
// classes. The last literal is split before "b" because a hex escape would otherwise take that
// letter as a digit.
TEST(Scanner, BytesWithoutAClassReadAsBlanks)
{
    // Everything but letters, digits, ASCII punctuation, space, line feed and
    // the end-of-text byte 0xFF separates two numbers like a space.
    for (int b = 0x00; b <= 0xFE; ++b) {
        const bool hasClass = (b >= 0x20 && b <= 0x7E) || b == '\n';
        if (hasClass)
            continue;
        SCOPED_TRACE(b);
        const std::string text = std::string("1") + static_cast<char>(b) + "2";
        const Scan s = ScanAll(text);
        ASSERT_EQ(Codes(s), (std::vector<int>{ TK_INTEGER, TK_INTEGER, TK_END }));
        EXPECT_EQ(s.tokens[0].i, 1);
        EXPECT_EQ(s.tokens[1].i, 2);
    }
    // A full-width character between two identifiers.
    EXPECT_EQ(Codes(ScanAll("a\xEF\xBC\x8B" "b")), (std::vector<int>{ TK_IDENT, TK_IDENT, TK_END }));
}

// The byte is read and counted like the real end of a text, so the position is 2 and "+2" is not
// reached.
TEST(Scanner, ByteFFEndsTheText)
{
    const Scan s = ScanAll("1\xFF+2");
    EXPECT_EQ(Codes(s), (std::vector<int>{ TK_INTEGER, TK_END }));
    EXPECT_EQ(s.position, 2);
}

// NextChar reads "1"; the first NextToken reads "2" and the end, which makes 3. Later calls must
// leave the count alone, or error positions would drift whenever the parser asks again at the end.
TEST(Scanner, EndOfTextIsDeliveredAgainWithoutReading)
{
    const std::string text = "12";
    CCharReader reader(text.data(), text.size());
    CCalcScanner scanner(&reader);
    EXPECT_EQ(scanner.GetPosition(), 0);
    scanner.NextChar();
    scanner.NextToken();
    EXPECT_EQ(g_token, TK_INTEGER);
    EXPECT_EQ(scanner.GetPosition(), 3);   // the end has been read once
    for (int n = 0; n < 3; ++n) {
        scanner.NextToken();
        EXPECT_EQ(g_token, TK_END);
        EXPECT_EQ(scanner.GetPosition(), 3);
    }
}

// An empty text is no scanner error; it is the parser that refuses it, with CE_BEG_FACTOR.
TEST(Scanner, BlankTextsAndOnlyCommentsGiveEndAtOnce)
{
    const char* const texts[] = { "", " ", "\t\r\n", "# x", "\n\n#a\n#b" };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        const Scan s = ScanAll(text);
        EXPECT_EQ(Codes(s), std::vector<int>{ TK_END });
        EXPECT_EQ(s.errorCode, 0);
    }
}

// Reading the end counts as one, so the position here is the length plus one. This is where the 1
// reported for an empty text comes from.
TEST(Scanner, PositionCountsEveryReadIncludingTheEnd)
{
    struct Case { const char* text; int position; };
    const Case cases[] = {
        { "",       1 },
        { "1",      2 },
        { "1 +",    4 },
        { "abc  ",  6 },
        { "# c",    4 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ScanAll(c.text).position, c.position);
    }
}

namespace {

// The first token of a text and the position right after it was delivered.
Token FirstToken(const std::string& text, int& position)
{
    CCharReader reader(text.data(), text.size());
    CCalcScanner scanner(&reader);
    scanner.NextChar();
    scanner.NextToken();
    position = scanner.GetPosition();
    return Token{ g_token, g_token == TK_INTEGER ? g_tokenInt : 0, g_token == TK_REAL ? g_tokenReal : 0.0,
                  g_token == TK_IDENT ? g_tokenText : "" };
}

} // namespace

TEST(Scanner, ATokenReadsTheSameWhereverTheTextEnds)
{
    // Literals of every length up to past the nine-digit limit, and names up
    // to the 127-character limit: alone, and followed by what may follow them.
    std::vector<std::string> tokens = { "0x1F", "0b101", "1.5", "1e3", ".25", "007", "x", "_a1" };
    std::string digits;
    // The digits grow from "1" to "123456789012", so the step from integer to real at the tenth
    // digit is crossed on the way.
    for (int n = 1; n <= 12; ++n) {
        digits += static_cast<char>('0' + n % 10);
        tokens.push_back(digits);
    }
    // The 127-character name stops because it is full, the shorter one because its successor does
    // not fit; both must have read one character ahead.
    tokens.push_back(std::string(126, 'q'));
    tokens.push_back(std::string(127, 'q'));
    // None of these tails begins with a character that could extend a listed token; a digit,
    // letter or period could.
    const char* const after[] = { "", ";", " ", ")", "\n+1", "\t" };
    for (const std::string& token : tokens) {
        int alonePosition;
        const Token alone = FirstToken(token, alonePosition);
        // The token itself and the one character read ahead.
        EXPECT_EQ(alonePosition, static_cast<int>(token.size()) + 1) << token;
        for (const char* tail : after) {
            SCOPED_TRACE(token + "|" + tail);
            int position;
            const Token t = FirstToken(token + tail, position);
            EXPECT_EQ(t.token, alone.token);
            EXPECT_EQ(t.i, alone.i);
            EXPECT_EQ(Bits(t.d), Bits(alone.d));
            EXPECT_EQ(t.text, alone.text);
            // Equal positions show that the scanner reads one character ahead in both cases and
            // looks no further into the tail.
            EXPECT_EQ(position, alonePosition);
        }
    }
}
