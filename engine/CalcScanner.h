#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Where the commoner way is plain to us but not to the compiler, which would
// otherwise lay it out as a jump: a token of more than one character is
// mostly a decimal integer, a factor an integer, an operand pair two
// integers, and an expression has mostly no comparison.
#define CALC_LIKELY(x) __builtin_expect(!!(x), 1)
#define CALC_UNLIKELY(x) __builtin_expect(!!(x), 0)

// Token codes.
const int TK_UNKNOWN = 0;
const int TK_INTEGER = 1;
const int TK_REAL = 2;
const int TK_NOT = 4;
const int TK_PLUS = 5;
const int TK_MINUS = 6;
const int TK_TIMES = 7;
const int TK_SLASH = 8;
const int TK_PERCENT = 9;
const int TK_AND = 10;
const int TK_OR = 11;
const int TK_EQ = 12;
const int TK_NE = 13;
const int TK_GT = 14;
const int TK_GE = 15;
const int TK_LT = 16;
const int TK_LE = 17;
const int TK_EQEQ = 18;
const int TK_LPAREN = 19;
const int TK_RPAREN = 20;
const int TK_LBRACKET = 21;
const int TK_RBRACKET = 22;
const int TK_COMMA = 23;
const int TK_SEMICOLON = 24;
const int TK_PERIOD = 25;    // never delivered
const int TK_COLON = 26;
const int TK_ASSIGN = 27;
const int TK_IDENT = 28;
const int TK_CARET = 29;
const int TK_QUOTE = 30;
const int TK_DQUOTE = 31;
const int TK_NEWLINE = 32;   // never delivered
const int TK_AT = 33;
const int TK_QUESTION = 34;
const int TK_DOLLAR = 35;
const int TK_HASH = 36;      // never delivered
const int TK_LBRACE = 37;
const int TK_RBRACE = 38;
const int TK_BACKSLASH = 39;
const int TK_TILDE = 40;
const int TK_END = 41;

const int TOKEN_TEXT_SIZE = 128;

// The current character and token are shared by every scanner: only one
// evaluation may be under way at a time.
extern signed char g_curChar;   // the byte as it stands in the text; -1 is the end of the text
extern int g_token;
extern int g_tokenInt;
extern double g_tokenReal;
extern char g_tokenText[TOKEN_TEXT_SIZE];
extern int g_tokenLength;   // bytes in g_tokenText
extern const int (&g_charToken)[256];   // token of each single character

// The text's bytes, which the scanner reads in place.
class CCharReader {
public:
    CCharReader(const char* text, size_t length)
        : m_p(reinterpret_cast<const unsigned char*>(text)),
          m_end(reinterpret_cast<const unsigned char*>(text) + length) {}

private:
    friend class CCalcScanner;   // reads the bytes that are left in place
    const unsigned char* m_p;
    const unsigned char* m_end;
};

class CCalcScanner {
public:
    explicit CCalcScanner(CCharReader* stream)
        : m_text(stream->m_p), m_length(static_cast<size_t>(stream->m_end - stream->m_p)), m_read(0),
          m_errorCode(0) {}

    // The scanner's state between tokens: the cursor into the text, the
    // current character and the current token with its integer value. The
    // parser holds it in locals while it reads, where the shared variables
    // would be stored and loaded again around every token. Meanwhile
    // m_read, g_curChar, g_token and g_tokenInt are stale: Keep makes them
    // current before anything else may look at the scanner.
    struct Cursor;
    inline Cursor Load() const;
    inline void Keep(const Cursor& at);

    inline void NextChar();
    inline int NextToken();
    inline void NextToken(Cursor& at);
    int SetError(int code) { m_errorCode = code; return code; }

    int GetErrorCode() const { return m_errorCode; }
    // Counted in unsigned so that a text beyond 2 GB wraps instead of overflowing.
    int GetPosition() const { return static_cast<int>(static_cast<unsigned>(m_read)); }

private:
    int FinishToken(size_t read, signed char c);
    int FinishIdentifier(size_t read, signed char c);
    int FinishReal(size_t read, signed char c, int64_t digits);
    inline Cursor At(size_t read, signed char c) const;
    inline void KeepChar(const Cursor& at);   // the cursor and the character only
    inline void ScanIdentifier(Cursor& at);
    inline void ScanNumber(Cursor& at);
    inline void ScanReal(Cursor& at, int64_t i);
    inline int ReadExponent(Cursor& at, int32_t& k);
    static void ScaleByPowerOfTen(int64_t i, int32_t k);

    // The position is the count of reads. Every read before the end takes the
    // byte at that count and a read at the end only counts, so one number
    // serves as both the position and the index of the next byte.
    const unsigned char* m_text;   // the stream's bytes; not owned
    size_t m_length;
    size_t m_read;
    int m_errorCode;
};

// Character classes of the C locale; CC_KEEP marks the bytes that read as
// themselves, every other one reads as a space.
enum : unsigned char {
    CC_LETTER = 1, CC_DIGIT = 2, CC_PUNCT = 4, CC_SPACE = 8, CC_KEEP = 16,
};
extern const unsigned char (&g_charClass)[256];

constexpr int CharTokenOf(int c)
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

constexpr unsigned char CharClassOf(int c)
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

// How NextToken goes on from the current byte. A byte that reads as a space
// is a blank here, so the scanner keeps the bytes as they stand in the text.
enum : unsigned char {
    CK_SINGLE,    // a token of one character, from g_charToken
    CK_BLANK,     // space, line feed and every byte that reads as a space
    CK_DIGIT,     // "1" to "9": a decimal literal
    CK_NUMBER,    // "0" (perhaps a prefix) or "."
    CK_IDENT,     // letter or "_"
    CK_HASH,      // a comment up to the line feed
    CK_END,       // -1
    CK_BANG, CK_COLON, CK_LESS, CK_EQUALS, CK_GREATER,   // one or two characters
};

constexpr unsigned char CharKindOf(int c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        return CK_IDENT;
    if (c >= '1' && c <= '9')
        return CK_DIGIT;
    if (c == '0' || c == '.')
        return CK_NUMBER;
    switch (c) {
    case ' ':
    case '\n': return CK_BLANK;
    case '#':  return CK_HASH;
    case 0xFF: return CK_END;
    case '!':  return CK_BANG;
    case ':':  return CK_COLON;
    case '<':  return CK_LESS;
    case '=':  return CK_EQUALS;
    case '>':  return CK_GREATER;
    default:   return CK_SINGLE;
    }
}

// Bits of the byte tables that the token loops test.
enum : unsigned char {
    CB_IDENT = 1,          // letter, digit or "_"
    CB_AFTER_DIGITS = 2,   // digit, "." or "e": an integer literal goes on
};

struct CCharTables {
    unsigned char cls[256];
    int token[256];
    unsigned char kind[256];   // by the byte; one that reads as a space is a blank
    unsigned char bits[256];   // by the byte; no replaced byte has any
    unsigned char hex[256];    // the value of a hexadecimal digit, 16 for any other byte
    constexpr CCharTables() : cls{}, token{}, kind{}, bits{}, hex{}
    {
        for (int i = 0; i < 256; ++i) {
            cls[i] = CharClassOf(i);
            token[i] = CharTokenOf(i);
            kind[i] = (CharClassOf(i) & CC_KEEP) ? CharKindOf(i) : static_cast<unsigned char>(CK_BLANK);
            hex[i] = static_cast<unsigned char>(i >= '0' && i <= '9' ? i - '0'
                                                : i >= 'a' && i <= 'f' ? i - 'a' + 10
                                                : i >= 'A' && i <= 'F' ? i - 'A' + 10 : 16);
            const bool digit = i >= '0' && i <= '9';
            bits[i] = static_cast<unsigned char>(((CharClassOf(i) & CC_LETTER) || digit || i == '_' ? CB_IDENT : 0)
                                                 | (digit || i == '.' || i == 'e' ? CB_AFTER_DIGITS : 0));
        }
    }
};

// Built at compile time, so they are ready before any static initialiser
// could evaluate; visible here so that NextToken can be inlined.
inline constexpr CCharTables g_charTables;

// A token is scanned from local copies of the cursor and the current
// character, written back by Keep: the shared variables would otherwise be
// reloaded after every byte stored into the token's text.
struct CCalcScanner::Cursor {
    const unsigned char* text;
    size_t length;
    size_t read;
    signed char c;
    int token;     // g_token's value
    int integer;   // g_tokenInt's value

    // A real's value and an identifier's text are written by the scanner's
    // out-of-line part alone, so they stay in the shared variables and are
    // read from there.
    double Real() const { return g_tokenReal; }
    // A short name is copied as one block of fixed size, without a call.
    void CopyText(char (&name)[TOKEN_TEXT_SIZE]) const
    {
        const int shortBlock = 32;
        if (g_tokenLength < shortBlock)
            std::memcpy(name, g_tokenText, shortBlock);
        else
            std::memcpy(name, g_tokenText, static_cast<size_t>(g_tokenLength) + 1);
    }

    // The one character reader: the byte as it stands, so that its kind is
    // one lookup, not two; a read at the end gives -1 and only counts.
    __attribute__((always_inline)) void Next()
    {
        c = read < length ? static_cast<signed char>(text[read]) : static_cast<signed char>(-1);
        ++read;
    }

    // The decimal digits of an integer literal from the current character,
    // a digit, on: at most nine, into acc; gives how many. They are taken
    // from the text, and the character after them is read as usual.
    __attribute__((always_inline)) int ReadDigits(uint32_t& acc)
    {
        acc = static_cast<uint32_t>(c - '0');
        const unsigned char* const first = text + read;
        const unsigned char* const last = first + (length - read < 8 ? length - read : 8);
        const unsigned char* p = first;
        // Unrolled, the loop would need registers that every token then saves.
#pragma GCC unroll 1
        for (; p < last; ++p) {
            const uint32_t digit = static_cast<uint32_t>(*p) - '0';
            if (digit > 9)
                break;
            acc = acc * 10u + digit;
        }
        read = static_cast<size_t>(p - text);
        Next();
        return static_cast<int>(p - first) + 1;
    }
};

__attribute__((always_inline)) inline CCalcScanner::Cursor CCalcScanner::At(size_t read, signed char c) const
{
    return Cursor{ m_text, m_length, read, c, g_token, g_tokenInt };
}

__attribute__((always_inline)) inline CCalcScanner::Cursor CCalcScanner::Load() const
{
    return At(m_read, g_curChar);
}

__attribute__((always_inline)) inline void CCalcScanner::KeepChar(const Cursor& at)
{
    m_read = at.read;
    g_curChar = at.c;
}

__attribute__((always_inline)) inline void CCalcScanner::Keep(const Cursor& at)
{
    KeepChar(at);
    g_token = at.token;
    g_tokenInt = at.integer;
}

inline void CCalcScanner::NextChar()
{
    Cursor at = At(m_read, g_curChar);
    at.Next();
    KeepChar(at);
}

inline int CCalcScanner::NextToken()
{
    Cursor at = Load();
    NextToken(at);
    Keep(at);
    return 0;
}

// The tokens met most, blanks, one-character tokens and short decimal
// integers, are read here in the caller's registers; every other token is
// finished by a call, whose result is taken back from the shared variables.
__attribute__((always_inline)) inline void CCalcScanner::NextToken(Cursor& at)
{
    unsigned kind = g_charTables.kind[static_cast<unsigned char>(at.c)];
    while (kind == CK_BLANK) {
        at.Next();
        kind = g_charTables.kind[static_cast<unsigned char>(at.c)];
    }
    if (kind == CK_SINGLE) {
        at.token = g_charTables.token[static_cast<unsigned char>(at.c)];
        at.Next();
        return;
    }
    if (CALC_UNLIKELY(kind != CK_DIGIT)) {
        if (kind == CK_END) {
            at.token = TK_END;   // nothing read: every later call ends here again
            return;
        }
        g_tokenInt = at.integer;   // an identifier leaves it as it is, and Load reads it back
        if (kind == CK_IDENT)
            FinishIdentifier(at.read, at.c);
        else
            FinishToken(at.read, at.c);
        at = Load();
        return;
    }

    uint32_t acc;
    const int digits = at.ReadDigits(acc);
    at.integer = static_cast<int32_t>(acc);
    if (g_charTables.bits[static_cast<unsigned char>(at.c)] & CB_AFTER_DIGITS) {
        g_tokenInt = at.integer;
        FinishReal(at.read, at.c, digits);
        at = Load();
        return;
    }
    at.token = TK_INTEGER;
}
