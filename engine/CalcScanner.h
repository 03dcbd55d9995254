#pragma once

#include <cstddef>
#include <cstdint>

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
extern signed char g_curChar;   // -1 is the end of the text
extern int g_token;
extern int g_tokenInt;
extern double g_tokenReal;
extern char g_tokenText[TOKEN_TEXT_SIZE];
extern int g_tokenLength;   // bytes in g_tokenText
extern const int (&g_charToken)[256];   // token of each single character

// The text's bytes, read in place; Get gives -1 at the end.
class CCharReader {
public:
    CCharReader(const char* text, size_t length)
        : m_p(reinterpret_cast<const unsigned char*>(text)),
          m_end(reinterpret_cast<const unsigned char*>(text) + length) {}
    int Get() { return m_p < m_end ? *m_p++ : -1; }

private:
    friend class CCalcScanner;   // scans a token from local copies of these
    const unsigned char* m_p;
    const unsigned char* m_end;
};

class CCalcScanner {
public:
    explicit CCalcScanner(CCharReader* stream) : m_position(0), m_stream(stream), m_errorCode(0) {}

    inline void NextChar();
    int NextToken();
    int SetError(int code) { m_errorCode = code; return code; }

    int GetErrorCode() const { return m_errorCode; }
    int GetPosition() const { return m_position; }

private:
    struct Cursor;
    inline void ScanNumber(Cursor& at);
    inline int ReadExponent(Cursor& at, int32_t& k);
    static void ScaleByPowerOfTen(int64_t i, int32_t k);

    int m_position;            // characters read, also the error position
    CCharReader* m_stream;     // not owned
    int m_errorCode;
};

// Character classes of the C locale; CC_KEEP marks the bytes NextChar keeps.
enum : unsigned char {
    CC_LETTER = 1, CC_DIGIT = 2, CC_PUNCT = 4, CC_SPACE = 8, CC_KEEP = 16,
};
extern const unsigned char (&g_charClass)[256];

inline void CCalcScanner::NextChar()
{
    g_curChar = static_cast<signed char>(m_stream->Get());
    // Counted in unsigned so that a text beyond 2 GB wraps instead of overflowing.
    m_position = static_cast<int>(static_cast<unsigned>(m_position) + 1u);
    // Tabs, CR, other control bytes and 0x80..0xFE read as blanks; 0xFF is -1.
    if (!(g_charClass[static_cast<unsigned char>(g_curChar)] & CC_KEEP))
        g_curChar = ' ';
}
