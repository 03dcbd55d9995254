/*
 * Gives the identifiers of an expression their meaning: ResolveIdentifier gets a name with the
 * value parsed after it and reads a variable, assigns one or calls a built-in function. A value
 * still tagged CV_NONE marks a bare name; otherwise FindFunction decides between call and
 * assignment. Definitions pass the process-wide hook before they reach g_varTable, so a refused
 * one stores nothing. Negative results mean failure, positive ones success.
 */
#include "CalcEngine.h"

#include "VarTable.h"

#include <cmath>
#include <cstring>
#include <ctime>

namespace {

CalcDefineHook s_defineHook = nullptr;

// Ascending byte order for the binary search; entry 0 is never compared.
const int FUNCTION_COUNT = 13;
const char* const s_functionNames[FUNCTION_COUNT] = {
    "aaa", "abs", "arctan", "cos", "error", "exp", "ln",
    "rand", "round", "sin", "sqr", "sqrt", "trunc",
};
// A longer name is refused without an error code.
const size_t MAX_NAME_BYTES = 255;
// Each value is its name's index in s_functionNames, so a new function must take the same place in
// both, and FUNCTION_COUNT must grow with them.
enum {
    FN_ABS = 1, FN_ARCTAN, FN_COS, FN_ERROR, FN_EXP, FN_LN,
    FN_RAND, FN_ROUND, FN_SIN, FN_SQR, FN_SQRT, FN_TRUNC,
};

CCalcRandom s_rand(static_cast<uint32_t>(std::time(nullptr)));

// Truncation toward zero to 64 bits; NaN and what does not fit give 0.
int64_t TruncateTo64(double x)
{
    // The test is negated so that NaN, which fails both comparisons, is caught too; casting such a
    // value would be undefined.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        return 0;
    return static_cast<int64_t>(x);
}

int32_t Low32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

} // namespace

void SetDefineHook(CalcDefineHook hook) { s_defineHook = hook; }
CalcDefineHook GetDefineHook() { return s_defineHook; }

CCalcRandom::CCalcRandom(uint32_t seed)
{
    const uint32_t x = seed * 2654435761u ^ 0x9E3779B9u;
    // Shifts and XORs turn 0 into 0 again, so a zero state would make every draw 0.
    m_state = x != 0 ? x : 1u;
}

int CCalcRandom::Next()
{
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return static_cast<int>(m_state >> 17);
}

int CalcRand() { return s_rand.Next(); }

// Halves low..high until they are neighbours. "ln" is hit at once at index 6; "pi" goes past 6,
// below 9 and below 7, which leaves 6 and 7 and gives -1.
int FindFunction(const char* name)
{
    int low = 0;
    int high = FUNCTION_COUNT;
    do {
        const int middle = (low + high) / 2;
        // strcmp's order; most names differ in their first byte already.
        const char* entry = s_functionNames[middle];
        int c = static_cast<unsigned char>(name[0]) - static_cast<unsigned char>(entry[0]);
        if (c == 0 && name[0] != '\0')
            c = std::strcmp(name + 1, entry + 1);
        if (c == 0)
            return middle;
        if (c < 0)
            high = middle;
        else
            low = middle;
    } while (high - low > 1);
    return -1;
}

int CCalcEngine::ResolveIdentifier(const char* name, CalcValue& value)
{
    if (std::strlen(name) > MAX_NAME_BYTES)
        return -1;

    if (value.tag == CV_NONE) {
        // Standing alone: a variable read, never a function.
        if (!m_bUseVariables) {
            SetError(CE_ILLEGAL_VARIABLE);
            return -2;
        }
        if (g_varTable.Lookup(name, value))
            return 1;
        if (!m_bAutoDefine) {
            SetError(CE_ILLEGAL_VARIABLE);
            return -3;
        }
        // The hook may fill in value here, and what it leaves there is both stored and used as the
        // result of the read.
        if (s_defineHook && s_defineHook(name, value, m_pDefineContext, 1) < 0) {
            SetError(CE_INTERNAL);
            return -4;
        }
        g_varTable.SetAt(name, value);
        return 2;
    }

    const int function = FindFunction(name);
    if (function < 0) {
        // name := expr, or name(expr) for a name that is no function.
        if (!m_bUseVariables) {
            SetError(CE_ILLEGAL_VARIABLE);
            return -5;
        }
        if (s_defineHook) {
            // The lookup goes into a probe, since value already holds what is to be assigned.
            CalcValue probe;
            const int isNew = g_varTable.Lookup(name, probe) ? 0 : 1;
            if (s_defineHook(name, value, m_pDefineContext, isNew) < 0) {
                SetError(CE_INTERNAL);
                return -6;
            }
        }
        g_varTable.SetAt(name, value);
        return 3;
    }
    return CallFunction(function, value);
}

int CCalcEngine::CallFunction(int function, CalcValue& value)
{
    // Only abs and error work on the integer itself; for the others it becomes a real, so sqrt(4)
    // gives the real 2.
    if (value.tag == CV_INTEGER || value.tag == CV_BOOLEAN) {
        value.tag = CV_INTEGER;
        if (function == FN_ABS) {
            // abs(-2147483648) wraps back to itself.
            if (value.i < 0)
                value.i = static_cast<int32_t>(0u - static_cast<uint32_t>(value.i));
            return 4;
        }
        if (function == FN_ERROR) {
            SetError(value.i);
            return -7;
        }
        value.d = static_cast<double>(value.i);
        value.tag = CV_REAL;
    }

    const double x = value.d;
    switch (function) {
    case FN_ABS:    value.d = x < 0 ? -x : x; break;
    case FN_ARCTAN: value.d = std::atan(x); break;
    case FN_COS:    value.d = std::cos(x); break;
    case FN_ERROR:
        SetError(CE_ILLEGAL_FUNCTION_CALL);
        return -8;
    case FN_EXP:    value.d = std::exp(x); break;
    case FN_LN:     value.d = std::log(x < 0 ? -x : x); break;
    case FN_RAND:
        // The quotient runs from 0 to 1 with both ends possible, so rand(10) gives 0 for a draw of
        // 0 and 10 for 32767.
        value.d = (m_pRandom ? m_pRandom->Next() : CalcRand()) / static_cast<double>(CALC_RAND_MAX) * x;
        break;
    case FN_ROUND:
        // Halved in 64 bits, so round(1500000000.0) keeps its sign.
        value.i = Low32(TruncateTo64(x + x) >> 1);
        value.tag = CV_INTEGER;
        break;
    case FN_SIN:    value.d = std::sin(x); break;
    case FN_SQR:
    case FN_SQRT:   value.d = std::sqrt(x); break;
    case FN_TRUNC:
        // Beyond 32 bits the low half is kept: trunc(4294967297.0) gives 1.
        value.i = Low32(TruncateTo64(x));
        value.tag = CV_INTEGER;
        break;
    }
    return 5;
}
