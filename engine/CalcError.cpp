/*
 * Turns an error code into its message by using it as an index into a table.
 */
#include "CalcError.h"

const char* const g_errorText[CE_COUNT] = {
    "No Error",
    "Undefined Error",
    "Too Long Digits",
    "Bad Scaling",
    "Internal Error",
    "Undefined Operator",
    "Division By Zero",
    "Beg Factor",
    "Unsupported Extension",
    "Beg Left Parenthesis",
    "Beg Boolean Type",
    "Syntax Error",
    "Beg Value Type",
    "Beg Integer Type",
    "Beg Real Type",
    "Beg Semicolon",
    "Nest Too Deep",
    "Illegal Variable",
    "Illegal Function Call",
};

const char* CalcErrorText(int code)
{
    // As unsigned, -1 becomes 4294967295, so one comparison refuses negative codes and too large
    // ones.
    if (static_cast<unsigned>(code) < static_cast<unsigned>(CE_COUNT))
        return g_errorText[code];
    return nullptr;
}
