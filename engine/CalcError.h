#pragma once

// Error codes. Codes outside 0..CE_COUNT-1 are possible through the built-in
// "error" and have no text.
typedef int CalcError;

const int CE_NO_ERROR = 0;
const int CE_UNDEFINED = 1;
const int CE_TOO_LONG_DIGITS = 2;
const int CE_BAD_SCALING = 3;
const int CE_INTERNAL = 4;
const int CE_UNDEFINED_OPERATOR = 5;
const int CE_DIVISION_BY_ZERO = 6;
const int CE_BEG_FACTOR = 7;
const int CE_UNSUPPORTED_EXTENSION = 8;
const int CE_BEG_LEFT_PARENTHESIS = 9;
const int CE_BEG_BOOLEAN_TYPE = 10;
const int CE_SYNTAX_ERROR = 11;
const int CE_BEG_VALUE_TYPE = 12;
const int CE_BEG_INTEGER_TYPE = 13;
const int CE_BEG_REAL_TYPE = 14;
const int CE_BEG_SEMICOLON = 15;
const int CE_NEST_TOO_DEEP = 16;
const int CE_ILLEGAL_VARIABLE = 17;
const int CE_ILLEGAL_FUNCTION_CALL = 18;

const int CE_COUNT = 19;   // length of the text table

extern const char* const g_errorText[CE_COUNT];

// The code's text, or nullptr when the code (taken as unsigned) has none.
const char* CalcErrorText(int code);
