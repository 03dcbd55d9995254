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
    friend class CCalcScanner;   // reads the bytes that are left in place
    const unsigned char* m_p;
    const unsigned char* m_end;
};

class CCalcScanner {
public:
    explicit CCalcScanner(CCharReader* stream)
        : m_text(stream->m_p), m_length(static_cast<size_t>(stream->m_end - stream->m_p)), m_read(0),
          m_errorCode(0) {}

    void NextChar();
    int NextToken();
    int SetError(int code) { m_errorCode = code; return code; }

    int GetErrorCode() const { return m_errorCode; }
    // Counted in unsigned so that a text beyond 2 GB wraps instead of overflowing.
    int GetPosition() const { return static_cast<int>(static_cast<unsigned>(m_read)); }

private:
    struct Cursor;
    int FinishToken(size_t read, signed char c);
    int FinishReal(size_t read, signed char c, int64_t digits);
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

// Character classes of the C locale; CC_KEEP marks the bytes NextChar keeps.
enum : unsigned char {
    CC_LETTER = 1, CC_DIGIT = 2, CC_PUNCT = 4, CC_SPACE = 8, CC_KEEP = 16,
};
extern const unsigned char (&g_charClass)[256];
