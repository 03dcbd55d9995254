#pragma once

#include "CalcValue.h"

#include <cstddef>

// The texts a value or an error becomes, shared by the windows and the
// command-line evaluator.

const size_t RESULT_TEXT_SIZE = 128;
const size_t DISPLAY_TEXT_SIZE = 512;
const size_t INSTANT_EXPR_BYTES = 50;    // shown whole up to this many bytes
const size_t INSTANT_ERROR_BYTES = 120;
const size_t INSTANT_RESULT_BYTES = 100;

// A real as "%.12g" writes it, with an exponent of at least three digits.
void FormatReal12(double value, char* buffer, size_t size);

// A real in the 20-digit form of the variable list: 17 significant digits,
// the decimal point always kept, exponential below 1e-1 and from 1e20 up.
void FormatReal20(double value, char* buffer, size_t size);

// The result text of a successful evaluation: "%.12g" for reals.
void FormatResultText(const CalcValue& value, char* buffer, size_t size);

// The answer field's text: the result, the error's text, or "unknown error".
void FormatAnswerText(int ok, const CalcValue& value, int errorCode, char* buffer, size_t size);

// The variable list's value text: the 20-digit form for reals.
void FormatListValue(const CalcValue& value, char* buffer, size_t size);

// Control bytes (0x01..0x1F, 0x7F) become blanks; bytes from 0x80 stay, so
// UTF-8 text shows as it is.
void ReplaceUnprintable(char* text);

// The instant popup's line: the expression (cut at 50 bytes, never inside a
// UTF-8 sequence, then "... : ") or the whole of it and ": ", then the result
// or the error's text, "unknown" for a code without one.
void FormatInstantText(const char* expr, int ok, const CalcValue& value, int errorCode,
                       char* display, size_t size);
