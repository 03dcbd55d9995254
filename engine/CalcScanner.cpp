/*
 * Scans the tokens that the inlined NextToken hands over: identifiers, reals, prefixed numbers,
 * comments and operators of one or two characters. A Finish routine builds a cursor from the read
 * count and character it is given, lets the scan helpers advance it, and stores both back. The
 * token itself goes straight into the shared variables, from which NextToken then reloads its own
 * cursor. Scanning runs one character ahead: the current character has been read but belongs to
 * the next token.
 */
#include "CalcScanner.h"

#include "CalcError.h"

#include <cfloat>

// Starts as the end marker, on which NextToken delivers TK_END without reading, so NextChar must
// fetch the first byte before the first token.
signed char g_curChar = -1;
int g_token = TK_END;
int g_tokenInt = 0;
double g_tokenReal = 0.0;
char g_tokenText[TOKEN_TEXT_SIZE];
int g_tokenLength = 0;

namespace {

// A character below '0', the end marker included, wraps to a huge unsigned value, so one
// comparison covers both ends of the range.
inline bool IsDigit(signed char c) { return static_cast<unsigned>(c - '0') < 10u; }
inline int LowerAscii(signed char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
inline unsigned char BitsOf(signed char c) { return g_charTables.bits[static_cast<unsigned char>(c)]; }

} // namespace

const int (&g_charToken)[256] = g_charTables.token;
const unsigned char (&g_charClass)[256] = g_charTables.cls;

// Entered on the "e", with k at minus the number of fraction digits; the exponent is added to it,
// so 1.25e3 turns k from -2 into 1.
__attribute__((always_inline)) inline int CCalcScanner::ReadExponent(Cursor& at, int32_t& k)
{
    at.Next();
    bool minus = false;
    if (at.c == '+') {
        at.Next();
    } else if (at.c == '-') {
        at.Next();
        minus = true;
    }
    if (!IsDigit(at.c)) {
        SetError(CE_BAD_SCALING);
        return -1;
    }
    uint32_t v = 0;   // wraps as a 32-bit integer
    do {
        v = v * 10u + static_cast<uint32_t>(at.c - '0');
        at.Next();
    } while (IsDigit(at.c));
    const uint32_t uk = static_cast<uint32_t>(k);
    k = static_cast<int32_t>(minus ? uk - v : uk + v);
    return 0;
}

// The first character is the current one; the rest are taken from the text
// directly, and the one after them is read as usual.
__attribute__((always_inline)) inline void CCalcScanner::ScanIdentifier(Cursor& at)
{
    g_tokenText[0] = at.c;
    // Reads at the end still count, so read can exceed length and the bare subtraction would wrap.
    const size_t left = at.length > at.read ? at.length - at.read : 0;
    // Leaves room for the first character and the terminator: a name holds at most 127 characters,
    // and a longer one goes on as the next token.
    const size_t most = left < TOKEN_TEXT_SIZE - 2 ? left : TOKEN_TEXT_SIZE - 2;
    const unsigned char* const from = at.text + at.read;
    size_t n = 0;
    while (n < most && (g_charTables.bits[from[n]] & CB_IDENT)) {
        g_tokenText[n + 1] = static_cast<char>(from[n]);
        ++n;
    }
    g_tokenText[n + 1] = '\0';
    g_tokenLength = static_cast<int>(n + 1);
    g_token = TK_IDENT;
    at.read += n;
    at.Next();
}

// Integer digits accumulate in 32 bits (at most nine decimal ones); a longer
// literal, a fraction or an exponent makes it real.
__attribute__((always_inline)) inline void CCalcScanner::ScanNumber(Cursor& at)
{
    g_token = TK_INTEGER;
    uint32_t acc = 0;

    // The digits after "0x" and "0b" are taken from the text, and the
    // character after them is read as usual.
    if (at.c == '0') {
        at.Next();
        const int c = LowerAscii(at.c);
        if (c == 'x') {
            size_t r = at.read;
            for (; r < at.length; ++r) {
                const unsigned v = g_charTables.hex[at.text[r]];
                if (v > 15)
                    break;
                // Wraps at 32 bits, so 0xFFFFFFFF becomes -1; "0x" without digits gives 0.
                acc = acc * 16u + v;
            }
            at.read = r;
            at.Next();
            g_tokenInt = static_cast<int32_t>(acc);
            return;
        }
        if (c == 'b') {
            size_t r = at.read;
            for (; r < at.length; ++r) {
                const unsigned v = static_cast<unsigned>(at.text[r]) - '0';
                if (v > 1)
                    break;
                acc = acc * 2u + v;
            }
            at.read = r;
            at.Next();
            g_tokenInt = static_cast<int32_t>(acc);
            return;
        }
    }

    int64_t i = 0;   // integer digits, for the scaling bounds
    if (IsDigit(at.c))
        i = at.ReadDigits(acc);
    g_tokenInt = static_cast<int32_t>(acc);
    // A tenth digit also leads on to ScanReal, so 1234567890 becomes a real while 123456789 stays
    // an integer.
    if (!(BitsOf(at.c) & CB_AFTER_DIGITS))
        return;

    ScanReal(at, i);
}

// Goes on from a decimal integer part of i digits, already in g_tokenInt,
// when the current character is a digit, "." or "e".
__attribute__((always_inline)) inline void CCalcScanner::ScanReal(Cursor& at, int64_t i)
{
    double real = static_cast<double>(g_tokenInt);
    g_token = TK_REAL;
    while (IsDigit(at.c)) {
        real = real * 10.0 + static_cast<double>(at.c - '0');
        ++i;
        at.Next();
    }

    int32_t k = 0;
    if (at.c == '.') {
        at.Next();
        if (at.c == '.') {
            // The second period of ".." becomes ':', so 1..5 reads as 1.0, ':', 5.
            g_tokenReal = real;
            at.c = ':';
            return;
        }
        while (IsDigit(at.c)) {
            // Fraction digits are gathered as if they were integer ones and k records the shift:
            // 12.34 gives 1234 with k = -2.
            k = static_cast<int32_t>(static_cast<uint32_t>(k) - 1u);
            real = real * 10.0 + static_cast<double>(at.c - '0');
            at.Next();
        }
    }
    // Stored before scaling, because ScaleByPowerOfTen works on g_tokenReal in place.
    g_tokenReal = real;
    if (at.c == 'e' && ReadExponent(at, k) < 0) {
        g_token = TK_END;
        return;
    }
    if (k != 0)
        ScaleByPowerOfTen(i, k);
}

int CCalcScanner::FinishReal(size_t read, signed char c, int64_t digits)
{
    Cursor at = At(read, c);
    ScanReal(at, digits);
    // Not Keep: the scan wrote g_token directly, and the cursor's older token would overwrite it.
    KeepChar(at);
    return 0;
}

int CCalcScanner::FinishIdentifier(size_t read, signed char c)
{
    Cursor at = At(read, c);
    ScanIdentifier(at);
    KeepChar(at);
    return 0;
}

int CCalcScanner::FinishToken(size_t read, signed char c)
{
    Cursor at = At(read, c);

    // After a comment any kind of token may follow, so the switch also covers the kinds that
    // NextToken handles itself.
    for (;;) {
        switch (g_charTables.kind[static_cast<unsigned char>(at.c)]) {
        case CK_BLANK:
            at.Next();
            continue;
        case CK_HASH:
            do
                at.Next();
            while (at.c != '\n' && at.c != -1);
            continue;
        case CK_IDENT:
            ScanIdentifier(at);
            break;
        case CK_DIGIT:
        case CK_NUMBER:
            ScanNumber(at);
            break;
        case CK_END:
            g_token = TK_END;   // nothing read: every later call ends here again
            break;
        case CK_BANG:
            at.Next();
            if (at.c == '=') { g_token = TK_NE; at.Next(); }
            else g_token = TK_NOT;
            break;
        case CK_COLON:
            at.Next();
            if (at.c == '=') { g_token = TK_ASSIGN; at.Next(); }
            else g_token = TK_COLON;
            break;
        case CK_LESS:
            at.Next();
            if (at.c == '=') { g_token = TK_LE; at.Next(); }
            else if (at.c == '>') { g_token = TK_NE; at.Next(); }
            else g_token = TK_LT;
            break;
        case CK_EQUALS:
            at.Next();
            if (at.c == '=') { g_token = TK_EQEQ; at.Next(); }
            else g_token = TK_EQ;
            break;
        case CK_GREATER:
            at.Next();
            if (at.c == '=') { g_token = TK_GE; at.Next(); }
            else g_token = TK_GT;
            break;
        default:
            g_token = g_charTables.token[static_cast<unsigned char>(at.c)];
            at.Next();
            break;
        }
        break;
    }

    KeepChar(at);
    return 0;
}

void CCalcScanner::ScaleByPowerOfTen(int64_t i, int32_t k)
{
    // Roughly the decimal exponent of the result: 1.5e310 has i = 1 and k = 309, and 310 is
    // clamped to DBL_MAX.
    const int64_t magnitude = i + k;
    if (magnitude > 308) {
        g_tokenReal = DBL_MAX;
        return;
    }
    if (magnitude < -307) {
        g_tokenReal = 0.0;
        return;
    }
    double y = 1.0;
    double x = 10.0;
    // Widened before negation, so that even the lowest 32-bit k has a magnitude.
    uint64_t n = k < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(k)) : static_cast<uint64_t>(k);
    // Raises ten by repeated squaring: for n = 6, x becomes 100 and goes into y, then x becomes
    // 10000 and y ends at 1000000.
    while (n != 0) {
        while ((n & 1u) == 0) {
            n >>= 1;
            x = x * x;
        }
        n -= 1;
        y = y * x;
    }
    // A negative k divides by the positive power, since 100 is exact in binary and 0.01 is not.
    if (k > 0)
        g_tokenReal = g_tokenReal * y;
    else
        g_tokenReal = g_tokenReal / y;
}
