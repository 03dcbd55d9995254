/*
 * Turns calculator values and error codes into text in buffers the caller owns. Each public
 * formatter picks a form by the value's tag, builds the text in a local array and hands it to
 * Copy, which truncates to the caller's size and terminates it. Reals take one of two routes, a
 * 12-digit form or a 17-digit one laid out by hand, and FormatValue receives the choice as a
 * function pointer. The instant line is instead pieced together by repeated Append calls, so its
 * buffer must hold a terminated string before the first.
 */
#include "CalcText.h"

#include "CalcError.h"
#include "Utf8Cut.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Appends at most limit bytes of text, keeping the terminator in the buffer.
void Append(char* buffer, size_t size, const char* text, size_t limit)
{
    // The buffer must already be terminated and size must not be 0, since the terminator below is
    // written unconditionally.
    size_t used = std::strlen(buffer);
    while (*text && limit > 0 && used + 1 < size) {
        buffer[used++] = *text++;
        --limit;
    }
    buffer[used] = '\0';
}

void Copy(char* buffer, size_t size, const char* text)
{
    if (size == 0)
        return;
    buffer[0] = '\0';
    Append(buffer, size, text, size);
}

void FormatInteger(const CalcValue& value, char* buffer, size_t size)
{
    char text[16];
    // to_chars writes no terminator, so one byte is held back for it; the longest value,
    // -2147483648, takes 11.
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value.i);
    *r.ptr = '\0';
    Copy(buffer, size, text);
}

// Rewrites an exponent of glibc's two digits as the three this system shows.
void WidenExponent(char* buffer, size_t size)
{
    char* e = std::strchr(buffer, 'e');
    if (!e || (e[1] != '+' && e[1] != '-'))
        return;
    char* digits = e + 2;
    const size_t n = std::strlen(digits);
    if (n >= 3)
        return;
    const size_t pad = 3 - n;
    // Room is needed for three digits and the terminator; without it the shorter exponent stays.
    if (static_cast<size_t>(digits - buffer) + 3 + 1 > size)
        return;
    // Moving n + 1 bytes takes the terminator along: "1e+20" has n = 2 and pad = 1, giving
    // "1e+020".
    std::memmove(digits + pad, digits, n + 1);
    std::memset(digits, '0', pad);
}

} // namespace

// to_chars, unlike printf, ignores the locale a desktop program runs in.
void FormatReal12(double value, char* buffer, size_t size)
{
    char text[48];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::general, 12);
    *r.ptr = '\0';
    Copy(buffer, size, text);
    WidenExponent(buffer, size);
}

void FormatReal20(double value, char* buffer, size_t size)
{
    // to_chars rounds the exact binary value correctly to 17 digits; they
    // are then laid out in this system's own way.
    char sci[48];
    const std::to_chars_result r = std::to_chars(sci, sci + sizeof sci - 1, value, std::chars_format::scientific, 16);
    *r.ptr = '\0';
    const char* p = sci;
    bool negative = false;
    if (*p == '-') {
        negative = true;
        ++p;
    }
    if (*p < '0' || *p > '9') {   // inf, nan
        Copy(buffer, size, sci);
        return;
    }
    char digits[18];
    int n = 0;
    // Collects the 17 digits without the point and stops at the 'e', where the exponent is read
    // next.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[n++] = *p;
    digits[n] = '\0';
    int exponent = std::atoi(p + 1);
    // Zero has the exponent 0 here; -1 sends it through the branch below that writes "0." with
    // every digit trimmed.
    if (value == 0.0)
        exponent = -1;
    int last = n;   // digits kept after trimming trailing zeros
    while (last > 0 && digits[last - 1] == '0')
        --last;

    char out[64];
    size_t o = 0;
    if (negative)
        out[o++] = '-';
    // The exponent is that of the first digit: 0.5 has -1 and becomes "0.5", while 0.05 has -2 and
    // goes exponential.
    if (exponent < -1 || exponent > 19) {
        out[o++] = digits[0];
        out[o++] = '.';
        for (int d = 1; d < last; ++d)
            out[o++] = digits[d];
        const int magnitude = exponent < 0 ? -exponent : exponent;
        out[o++] = 'e';
        out[o++] = exponent < 0 ? '-' : '+';
        out[o++] = static_cast<char>('0' + magnitude / 100);
        out[o++] = static_cast<char>('0' + magnitude / 10 % 10);
        out[o++] = static_cast<char>('0' + magnitude % 10);
        out[o] = '\0';
    } else {
        if (exponent == -1) {
            out[o++] = '0';
            out[o++] = '.';
            for (int d = 0; d < last; ++d)
                out[o++] = digits[d];
        } else {
            // Digits beyond the seventeenth are zeros.
            for (int d = 0; d <= exponent; ++d)
                out[o++] = d < n ? digits[d] : '0';
            // The point is written even when no digits follow, so 100 gives "100."; its trimmed
            // zeros come back because the loop above tests n, not last.
            out[o++] = '.';
            for (int d = exponent + 1; d < last; ++d)
                out[o++] = digits[d];
        }
        out[o] = '\0';
    }
    Copy(buffer, size, out);
}

namespace {

// The two text forms of a value differ only in how a real is written.
void FormatValue(const CalcValue& value, void (*formatReal)(double, char*, size_t), char* buffer, size_t size)
{
    // Any tag other than real or boolean, CV_NONE included, is written from the integer member.
    if (value.tag == CV_REAL)
        formatReal(value.d, buffer, size);
    else if (value.tag == CV_BOOLEAN)
        Copy(buffer, size, value.i ? "true" : "false");
    else
        FormatInteger(value, buffer, size);
}

} // namespace

void FormatResultText(const CalcValue& value, char* buffer, size_t size)
{
    FormatValue(value, FormatReal12, buffer, size);
}

void FormatAnswerText(int ok, const CalcValue& value, int errorCode, char* buffer, size_t size)
{
    if (ok) {
        FormatResultText(value, buffer, size);
        return;
    }
    const char* text = CalcErrorText(errorCode);
    Copy(buffer, size, text ? text : "unknown error");
}

void FormatListValue(const CalcValue& value, char* buffer, size_t size)
{
    FormatValue(value, FormatReal20, buffer, size);
}

void ReplaceUnprintable(char* text)
{
    for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p)
        if (*p < 0x20 || *p == 0x7F)
            *p = ' ';
}

void FormatInstantText(const char* expr, int ok, const CalcValue& value, int errorCode,
                       char* display, size_t size)
{
    char result[RESULT_TEXT_SIZE];
    if (ok) {
        FormatResultText(value, result, sizeof result);
    } else {
        const char* text = CalcErrorText(errorCode);
        result[0] = '\0';
        Append(result, sizeof result, text ? text : "unknown", INSTANT_ERROR_BYTES);
    }
    result[RESULT_TEXT_SIZE - 1] = '\0';

    if (size == 0)
        return;
    display[0] = '\0';
    const size_t length = std::strlen(expr);
    const char* tail = ": ";
    size_t shown = length;
    if (length > INSTANT_EXPR_BYTES) {
        // Reading byte 50 is valid because the text is longer than that. A three-byte character
        // starting at byte 49 moves the cut back to 49.
        shown = Utf8Cut(expr, INSTANT_EXPR_BYTES);
        tail = "... : ";
    }
    Append(display, size, expr, shown);
    // Runs while display holds only the expression, so the tail and the result are not altered.
    ReplaceUnprintable(display);
    Append(display, size, tail, size);
    Append(display, size, result, INSTANT_RESULT_BYTES);
}
