#include "CalcScanner.h"

#include <cfloat>

signed char g_curChar = -1;
int g_token = TK_END;
int g_tokenInt = 0;
double g_tokenReal = 0.0;
char g_tokenText[TOKEN_TEXT_SIZE];
int g_tokenLength = 0;

namespace {

constexpr int TokenOfChar(int c)
{
    switch (c) {
    case '!':  return TK_NOT;
    case '+':  return TK_PLUS;
    case '-':  return TK_MINUS;
    case '*':  return TK_TIMES;
    case '/':  return TK_SLASH;
    case '%':  return TK_PERCENT;
    case '&':  return TK_AND;
    case '|':  return TK_OR;
    case '=':  return TK_EQ;
    case '(':  return TK_LPAREN;
    case ')':  return TK_RPAREN;
    case '[':  return TK_LBRACKET;
    case ']':  return TK_RBRACKET;
    case ',':  return TK_COMMA;
    case ';':  return TK_SEMICOLON;
    case '^':  return TK_CARET;
    case '\'': return TK_QUOTE;
    case '"':  return TK_DQUOTE;
    case '@':  return TK_AT;
    case '?':  return TK_QUESTION;
    case '$':  return TK_DOLLAR;
    case '{':  return TK_LBRACE;
    case '}':  return TK_RBRACE;
    case '\\': return TK_BACKSLASH;
    case '~':  return TK_TILDE;
    default:   return TK_UNKNOWN;
    }
}

constexpr unsigned char ClassOf(int c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
        return CC_LETTER | CC_KEEP;
    if (c >= '0' && c <= '9')
        return CC_DIGIT | CC_KEEP;
    if (c >= 0x21 && c <= 0x7E)
        return CC_PUNCT | CC_KEEP;
    if (c == ' ')
        return CC_SPACE | CC_KEEP;
    if (c == '\n' || c == 0xFF)   // 0xFF is the end marker -1
        return CC_KEEP;
    return 0;
}

// How NextToken goes on from the current character (as NextChar stores it).
enum : unsigned char {
    K_SINGLE,    // a token of one character, from g_charToken
    K_BLANK,     // space and line feed (NextChar gives a space for every byte it replaces)
    K_DIGIT,     // "1" to "9": a decimal literal
    K_NUMBER,    // "0" (perhaps a prefix) or "."
    K_IDENT,     // letter or "_"
    K_HASH,      // a comment up to the line feed
    K_END,       // -1
    K_BANG, K_COLON, K_LESS, K_EQUALS, K_GREATER,   // one or two characters
};

constexpr unsigned char KindOf(int c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        return K_IDENT;
    if (c >= '1' && c <= '9')
        return K_DIGIT;
    if (c == '0' || c == '.')
        return K_NUMBER;
    switch (c) {
    case ' ':
    case '\n': return K_BLANK;
    case '#':  return K_HASH;
    case 0xFF: return K_END;
    case '!':  return K_BANG;
    case ':':  return K_COLON;
    case '<':  return K_LESS;
    case '=':  return K_EQUALS;
    case '>':  return K_GREATER;
    default:   return K_SINGLE;
    }
}

// Bits of the byte tables that the token loops test.
enum : unsigned char {
    B_IDENT = 1,          // letter, digit or "_"
    B_AFTER_DIGITS = 2,   // digit, "." or "e": an integer literal goes on
};

// All tables are built at compile time, so they are ready before any
// static initialiser could evaluate.
struct CharTables {
    unsigned char cls[256];
    int token[256];
    unsigned char read[256];   // each byte as NextChar stores it
    unsigned char kind[256];   // by the character as stored
    unsigned char bits[256];   // by the character as stored, or by the byte in the text
    constexpr CharTables() : cls{}, token{}, read{}, kind{}, bits{}
    {
        for (int i = 0; i < 256; ++i) {
            cls[i] = ClassOf(i);
            token[i] = TokenOfChar(i);
            read[i] = (ClassOf(i) & CC_KEEP) ? static_cast<unsigned char>(i) : static_cast<unsigned char>(' ');
            kind[i] = KindOf(i);
            const bool digit = i >= '0' && i <= '9';
            bits[i] = static_cast<unsigned char>(((ClassOf(i) & CC_LETTER) || digit || i == '_' ? B_IDENT : 0)
                                                 | (digit || i == '.' || i == 'e' ? B_AFTER_DIGITS : 0));
        }
    }
};
constexpr CharTables s_charTables;

inline bool IsDigit(signed char c) { return static_cast<unsigned>(c - '0') < 10u; }
inline int LowerAscii(signed char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }
inline unsigned char BitsOf(signed char c) { return s_charTables.bits[static_cast<unsigned char>(c)]; }

} // namespace

const int (&g_charToken)[256] = s_charTables.token;
const unsigned char (&g_charClass)[256] = s_charTables.cls;

void CCalcScanner::NextChar()
{
    g_curChar = m_read < m_length ? static_cast<signed char>(s_charTables.read[m_text[m_read]])
                                  : static_cast<signed char>(-1);
    ++m_read;
}

// A token is scanned from local copies of the cursor and the current
// character, written back once at its end: the shared variables would
// otherwise be reloaded after every byte stored into the token's text.
struct CCalcScanner::Cursor {
    const unsigned char* text;
    size_t length;
    size_t read;
    signed char c;

    // NextChar, with one table giving each byte as it reads.
    void Next()
    {
        c = read < length ? static_cast<signed char>(s_charTables.read[text[read]]) : static_cast<signed char>(-1);
        ++read;
    }
};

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
        SetError(3);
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

// The first character is stored as it stands; the rest are taken from the
// text directly, where an identifier's bytes are the characters NextChar
// would give, and the one after them is read as usual.
__attribute__((always_inline)) inline void CCalcScanner::ScanIdentifier(Cursor& at)
{
    g_tokenText[0] = at.c;
    const size_t left = at.length > at.read ? at.length - at.read : 0;
    const size_t most = left < TOKEN_TEXT_SIZE - 2 ? left : TOKEN_TEXT_SIZE - 2;
    const unsigned char* const from = at.text + at.read;
    size_t n = 0;
    while (n < most && (s_charTables.bits[from[n]] & B_IDENT)) {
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

    if (at.c == '0') {
        at.Next();
        int c = LowerAscii(at.c);
        if (c == 'x') {
            at.Next();
            c = LowerAscii(at.c);
            for (;;) {
                if (c >= '0' && c <= '9')
                    acc = acc * 16u + static_cast<uint32_t>(c - '0');
                else if (c >= 'a' && c <= 'f')
                    acc = acc * 16u + static_cast<uint32_t>(c - 'a' + 10);
                else
                    break;
                at.Next();
                c = LowerAscii(at.c);
            }
            g_tokenInt = static_cast<int32_t>(acc);
            return;
        }
        if (c == 'b') {
            for (;;) {
                at.Next();
                if (at.c == '0')
                    acc = acc * 2u;
                else if (at.c == '1')
                    acc = acc * 2u + 1u;
                else
                    break;
            }
            g_tokenInt = static_cast<int32_t>(acc);
            return;
        }
    }

    int64_t i = 0;   // integer digits, for the scaling bounds
    while (IsDigit(at.c) && i < 9) {
        acc = acc * 10u + static_cast<uint32_t>(at.c - '0');
        ++i;
        at.Next();
    }
    g_tokenInt = static_cast<int32_t>(acc);
    if (!(BitsOf(at.c) & B_AFTER_DIGITS))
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
            k = static_cast<int32_t>(static_cast<uint32_t>(k) - 1u);
            real = real * 10.0 + static_cast<double>(at.c - '0');
            at.Next();
        }
    }
    g_tokenReal = real;
    if (at.c == 'e' && ReadExponent(at, k) < 0) {
        g_token = TK_END;
        return;
    }
    if (k != 0)
        ScaleByPowerOfTen(i, k);
}

// The tokens met most, blanks, one-character tokens and short decimal
// integers, are read here with the cursor in registers; every other token is
// finished by a call that leaves nothing to do on return.
int CCalcScanner::NextToken()
{
    Cursor at{ m_text, m_length, m_read, g_curChar };
    unsigned kind = s_charTables.kind[static_cast<unsigned char>(at.c)];
    while (kind == K_BLANK) {
        at.Next();
        kind = s_charTables.kind[static_cast<unsigned char>(at.c)];
    }
    if (kind == K_SINGLE) {
        g_token = g_charToken[static_cast<unsigned char>(at.c)];
        at.Next();
        m_read = at.read;
        g_curChar = at.c;
        return 0;
    }
    if (kind != K_DIGIT)
        return FinishToken(at.read, at.c);

    // At most nine digits, as ScanNumber reads them. They are taken from the
    // text as they stand, since digits are what NextChar would give for
    // them, and the character after them is read as usual.
    uint32_t acc = static_cast<uint32_t>(at.c - '0');
    const unsigned char* const first = at.text + at.read;
    const unsigned char* const last = first + (at.length - at.read < 8 ? at.length - at.read : 8);
    const unsigned char* p = first;
#pragma GCC unroll 1
    for (; p < last; ++p) {
        const uint32_t digit = static_cast<uint32_t>(*p) - '0';
        if (digit > 9)
            break;
        acc = acc * 10u + digit;
    }
    at.read = static_cast<size_t>(p - at.text);
    at.Next();
    g_tokenInt = static_cast<int32_t>(acc);
    if (BitsOf(at.c) & B_AFTER_DIGITS)
        return FinishReal(at.read, at.c, static_cast<int64_t>(p - first) + 1);
    g_token = TK_INTEGER;
    m_read = at.read;
    g_curChar = at.c;
    return 0;
}

int CCalcScanner::FinishReal(size_t read, signed char c, int64_t digits)
{
    Cursor at{ m_text, m_length, read, c };
    ScanReal(at, digits);
    m_read = at.read;
    g_curChar = at.c;
    return 0;
}

int CCalcScanner::FinishToken(size_t read, signed char c)
{
    Cursor at{ m_text, m_length, read, c };

    for (;;) {
        switch (s_charTables.kind[static_cast<unsigned char>(at.c)]) {
        case K_BLANK:
            at.Next();
            continue;
        case K_HASH:
            do
                at.Next();
            while (at.c != '\n' && at.c != -1);
            continue;
        case K_IDENT:
            ScanIdentifier(at);
            break;
        case K_DIGIT:
        case K_NUMBER:
            ScanNumber(at);
            break;
        case K_END:
            g_token = TK_END;   // nothing read: every later call ends here again
            break;
        case K_BANG:
            at.Next();
            if (at.c == '=') { g_token = TK_NE; at.Next(); }
            else g_token = TK_NOT;
            break;
        case K_COLON:
            at.Next();
            if (at.c == '=') { g_token = TK_ASSIGN; at.Next(); }
            else g_token = TK_COLON;
            break;
        case K_LESS:
            at.Next();
            if (at.c == '=') { g_token = TK_LE; at.Next(); }
            else if (at.c == '>') { g_token = TK_NE; at.Next(); }
            else g_token = TK_LT;
            break;
        case K_EQUALS:
            at.Next();
            if (at.c == '=') { g_token = TK_EQEQ; at.Next(); }
            else g_token = TK_EQ;
            break;
        case K_GREATER:
            at.Next();
            if (at.c == '=') { g_token = TK_GE; at.Next(); }
            else g_token = TK_GT;
            break;
        default:
            g_token = g_charToken[static_cast<unsigned char>(at.c)];
            at.Next();
            break;
        }
        break;
    }

    m_read = at.read;
    g_curChar = at.c;
    return 0;
}

void CCalcScanner::ScaleByPowerOfTen(int64_t i, int32_t k)
{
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
    uint64_t n = k < 0 ? 0u - static_cast<uint64_t>(static_cast<int64_t>(k)) : static_cast<uint64_t>(k);
    while (n != 0) {
        while ((n & 1u) == 0) {
            n >>= 1;
            x = x * x;
        }
        n -= 1;
        y = y * x;
    }
    if (k > 0)
        g_tokenReal = g_tokenReal * y;
    else
        g_tokenReal = g_tokenReal / y;
}
