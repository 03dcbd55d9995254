#pragma once

#include "CalcValue.h"

#include <cstddef>
#include <string>

// The answer line to an eval request (VigilProtocol.h), without its end:
//   "value T X"   the evaluation succeeded with a value of tag T; X is the
//                 signed decimal integer, or for a real the 16 hex digits of
//                 its bits, exact and the same in every locale
//   "error C"     it failed with the error code C
//   "busy"        it could not start: an evaluation waits in the prompt
// No Qt: the launcher's service and the window program both use it.

const char VIGIL_BUSY_ANSWER[] = "busy";

std::string VigilEvalAnswer(int ok, const CalcValue& value, int errorCode);

// True, with *value, for a well-formed "value T X" of the first length
// bytes at line; false for anything else.
bool VigilParseEvalAnswer(const char* line, std::size_t length, CalcValue* value);
