#pragma once

// Reads a number as the value input dialog does: blanks, a sign, decimal
// digits with an optional point, an optional exponent; stops at the first
// character that does not fit, and gives 0.0 for text that is no number.
// No hexadecimal, no words for infinity or NaN; never depends on the locale.
double CalcAtof(const char* text);
