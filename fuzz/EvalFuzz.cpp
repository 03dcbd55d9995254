// Fuzz target over the whole evaluation path: options, engine, variable
// table, define hook and the three text forms.

#include "CalcEngine.h"
#include "CalcText.h"
#include "VarTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int DefineZero(const char*, CalcValue& value, void*, int)
{
    if (value.tag == CV_NONE)
        value = CalcValue::Integer(0);
    return 1;
}

int DefineRefuse(const char*, CalcValue&, void*, int)
{
    return -1;
}

// A formatted text must end inside its buffer; anything else is a fault of
// the formatting code that ASan might not see (it stays inside the array).
void CheckTerminated(const char* buffer, size_t size)
{
    if (std::memchr(buffer, '\0', size) == nullptr)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte: bit 0 use variables, bit 1 auto-define, bits 2-3 the
    // define hook (0 supplies 0, 1 refuses, 2-3 none), bits 4-5 the text form.
    const uint8_t options = data[0];
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    switch ((options >> 2) & 3) {
    case 0: SetDefineHook(DefineZero); break;
    case 1: SetDefineHook(DefineRefuse); break;
    default: SetDefineHook(nullptr); break;
    }

    // The engine takes the bytes as they are, NULs included; the instant
    // form takes the NUL-terminated text the windows would hand it.
    CalcOptions calc;
    calc.useVariables = options & 1;
    calc.autoDefine = (options >> 1) & 1;
    CalcResult result;
    const int ok = CalcEvaluate(text, length, calc, nullptr, result) >= 0;
    const CalcValue& value = result.value;
    const int code = result.errorCode;
    if (result.errorPosition <= 0)
        std::abort();

    char shown[DISPLAY_TEXT_SIZE];
    std::memset(shown, 'x', sizeof shown);
    switch ((options >> 4) & 3) {
    case 0:
        FormatAnswerText(ok, value, code, shown, sizeof shown);
        break;
    case 1:
        if (ok)
            FormatListValue(value, shown, sizeof shown);
        else
            FormatAnswerText(ok, value, code, shown, sizeof shown);
        break;
    default: {
        const std::string expr(text, length);
        FormatInstantText(expr.c_str(), ok, value, code, shown, sizeof shown);
        break;
    }
    }
    CheckTerminated(shown, sizeof shown);

    // Auto-define and assignments grow the table without end otherwise.
    if (g_varTable.GetCount() > 300)
        g_varTable.RemoveAll();
    return 0;
}
