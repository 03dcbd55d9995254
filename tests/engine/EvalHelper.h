#pragma once

#include "CalcEngine.h"
#include "VarTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

// What one evaluation left behind, read the way the windows read it.
struct EvalOutcome {
    int rc = 0;            // Evaluate's own result
    bool ok = false;       // rc >= 0
    CalcValue value;
    int code = 0;          // GetErrorCode, also read on success
    int position = 0;      // GetErrorPosition
};

struct EvalOptions {
    int useVariables = 0;
    int autoDefine = 0;
    void* context = nullptr;
    CCalcRandom* random = nullptr;
};

inline EvalOutcome EvaluateText(const std::string& text, const EvalOptions& options = EvalOptions())
{
    CalcOptions calc;
    calc.useVariables = options.useVariables;
    calc.autoDefine = options.autoDefine;
    calc.random = options.random;
    CalcResult result;
    EvalOutcome out;
    out.rc = CalcEvaluate(text.data(), text.size(), calc, options.context, result);
    out.ok = out.rc >= 0;
    out.value = result.value;
    out.code = result.errorCode;
    out.position = result.errorPosition;
    return out;
}

inline EvalOptions WithVariables(int autoDefine = 0, void* context = nullptr)
{
    EvalOptions o;
    o.useVariables = 1;
    o.autoDefine = autoDefine;
    o.context = context;
    return o;
}

// Bit pattern of a real, so that -0.0, 0.0 and NaNs are told apart.
inline uint64_t Bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// The variable table and the define hook are process-wide: every test starts
// from an empty table and no hook, and leaves them so.
class FreshEngineState : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        g_varTable.RemoveAll();
        SetDefineHook(nullptr);
    }
};

// Compares a successful result with an expected tag and payload; reals by bits.
inline void ExpectValue(const EvalOutcome& out, int tag, int32_t i, double d = 0.0)
{
    ASSERT_TRUE(out.ok) << "error " << out.code << " at " << out.position;
    EXPECT_EQ(out.value.tag, tag);
    if (tag == CV_REAL)
        EXPECT_EQ(Bits(out.value.d), Bits(d)) << out.value.d << " vs " << d;
    else
        EXPECT_EQ(out.value.i, i);
}

inline void ExpectInteger(const EvalOutcome& out, int32_t i) { ExpectValue(out, CV_INTEGER, i); }
inline void ExpectReal(const EvalOutcome& out, double d) { ExpectValue(out, CV_REAL, 0, d); }
inline void ExpectBoolean(const EvalOutcome& out, bool b) { ExpectValue(out, CV_BOOLEAN, b ? 1 : 0); }

inline void ExpectFailure(const EvalOutcome& out, int code, int position)
{
    EXPECT_FALSE(out.ok);
    EXPECT_LT(out.rc, 0);
    EXPECT_EQ(out.code, code);
    EXPECT_EQ(out.position, position);
}
