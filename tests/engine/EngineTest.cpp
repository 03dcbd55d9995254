/*
 * Runs short expression texts through the calculator engine and pins down the value, type tag and
 * error code that come back. Most tests go through EvaluateText and then look straight into
 * g_varTable to see what the evaluation left behind. Variables live in that shared table, so the
 * fixture starts from FreshEngineState and adds a recorder for the define hook. The hook is a
 * plain function, so it finds the recorder of the running test through a static pointer that SetUp
 * sets and TearDown clears. A test that wants the hook has to install it before evaluating.
 */
#include "CalcEngine.h"
#include "EvalHelper.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Records every call of the define hook and answers as told.
struct HookRecorder {
    // One hook call as it arrived. The value is copied before the recorder may replace it, so a
    // variable defined by reading shows CV_NONE here even when a value is supplied.
    struct Call {
        std::string name;
        CalcValue value;
        void* context;
        int isNew;
    };
    std::vector<Call> calls;
    // A negative reply refuses the definition and stores nothing; zero and above accept it.
    int reply = 1;
    bool supply = false;     // give a variable defined by being read a value
    CalcValue supplied;

    // Hook has no object to work on, so it goes through this pointer. It is dereferenced without a
    // test and must be set whenever the hook can run.
    static HookRecorder* s_current;
    static int Hook(const char* name, CalcValue& value, void* context, int isNew)
    {
        HookRecorder& r = *s_current;
        r.calls.push_back(Call{ name, value, context, isNew });
        // An assignment arrives with a tag of its own, so it passes through unchanged even while
        // supply is on.
        if (r.supply && value.tag == CV_NONE)
            value = r.supplied;
        return r.reply;
    }
};
HookRecorder* HookRecorder::s_current = nullptr;

// GoogleTest builds a new fixture object for each test, so m_hook starts with no calls, reply 1
// and supply off.
class Engine : public FreshEngineState {
protected:
    void SetUp() override
    {
        FreshEngineState::SetUp();
        HookRecorder::s_current = &m_hook;
    }
    void TearDown() override
    {
        // The base goes first so that the recorder pointer stays valid until its teardown is over.
        FreshEngineState::TearDown();
        HookRecorder::s_current = nullptr;
    }
    void InstallHook() { SetDefineHook(&HookRecorder::Hook); }

    // Reads the table directly, so asking neither defines the name nor reaches the hook. The value
    // is written even when the name is missing; check the result before using it.
    static bool Stored(const char* name, CalcValue* value = nullptr)
    {
        CalcValue v;
        const int found = g_varTable.Lookup(name, v);
        if (value)
            *value = v;
        return found == 1;
    }

    HookRecorder m_hook;
    int m_context = 0;   // its address is the define context
};

// A seed whose generator draws r first.
uint32_t SeedDrawingFirst(int r)
{
    // Tries seeds from 1 upwards, each with a new generator, so Next() is always a first draw. It
    // ends only if some seed really draws r first, so ask for values the generator can give, from
    // 0 to CALC_RAND_MAX.
    uint32_t seed = 1;
    while (CCalcRandom(seed).Next() != r)
        ++seed;
    return seed;
}

} // namespace

// The last argument of ExpectFailure is the text length plus one in the cases of these tests: 2
// for "x", 7 for "x := 1".
TEST_F(Engine, EntryResultsForTypicalTexts)
{
    ExpectInteger(EvaluateText("2 * 3"), 6);
    ExpectReal(EvaluateText("2 * 3.0"), 6.0);
    ExpectBoolean(EvaluateText("1 < 2"), true);
    ExpectFailure(EvaluateText("x"), CE_ILLEGAL_VARIABLE, 2);
    ExpectReal(EvaluateText("cos(0)"), 1.0);
}

TEST_F(Engine, BuiltInFunctions)
{
    struct Case { const char* text; int tag; int32_t i; double d; };
    // Rows fill i for an integer result and d for a real one. A real too big for 32 bits wraps:
    // 3e9 becomes 3000000000 - 4294967296 = -1294967296. Beyond 64 bits, and for NaN or infinity,
    // the result is 0. Booleans count as 1 and 0. INT32_MIN has no positive counterpart, so abs
    // leaves it alone, while decimal 2147483648 does not fit an integer and is read as a real.
    const Case cases[] = {
        { "abs(-5)",             CV_INTEGER, 5, 0 },
        { "abs(5)",              CV_INTEGER, 5, 0 },
        { "abs(-5.5)",           CV_REAL, 0, 5.5 },
        { "abs(-0.0)",           CV_REAL, 0, -0.0 },     // not below 0, so unchanged
        { "abs(1 < 2)",          CV_INTEGER, 1, 0 },
        { "abs(-0x80000000)",    CV_INTEGER, INT32_MIN, 0 },
        { "round(3)",            CV_INTEGER, 3, 0 },
        { "round(2.7)",          CV_INTEGER, 2, 0 },
        { "round(2.5)",          CV_INTEGER, 2, 0 },
        { "round(-2.7)",         CV_INTEGER, -3, 0 },
        { "round(-2.5)",         CV_INTEGER, -3, 0 },
        { "round(-2.2)",         CV_INTEGER, -2, 0 },
        { "round(-0.3)",         CV_INTEGER, 0, 0 },
        { "round(-1.5)",         CV_INTEGER, -2, 0 },
        { "round(1500000000.0)", CV_INTEGER, 1500000000, 0 },
        { "round(3e9)",          CV_INTEGER, -1294967296, 0 },
        { "round(1e20)",         CV_INTEGER, 0, 0 },
        { "round(1 < 2)",        CV_INTEGER, 1, 0 },
        { "trunc(-2.7)",         CV_INTEGER, -2, 0 },
        { "trunc(2.7)",          CV_INTEGER, 2, 0 },
        { "trunc(3e9)",          CV_INTEGER, -1294967296, 0 },
        { "trunc(1e20)",         CV_INTEGER, 0, 0 },
        { "trunc(-1e20)",        CV_INTEGER, 0, 0 },
        { "trunc(sqrt(-1))",     CV_INTEGER, 0, 0 },
        { "trunc(1e308 * 10)",   CV_INTEGER, 0, 0 },
        { "trunc(7)",            CV_INTEGER, 7, 0 },
        { "sqr(9)",              CV_REAL, 0, 3.0 },
        { "sqrt(9)",             CV_REAL, 0, 3.0 },
        { "sqrt(2)",             CV_REAL, 0, std::sqrt(2.0) },
        { "ln(-1)",              CV_REAL, 0, 0.0 },
        { "ln(0)",               CV_REAL, 0, -HUGE_VAL },
        { "ln(-2.5)",            CV_REAL, 0, std::log(2.5) },
        { "exp(0)",              CV_REAL, 0, 1.0 },
        { "exp(1000)",           CV_REAL, 0, HUGE_VAL },
        { "arctan(1 < 2)",       CV_REAL, 0, std::atan(1.0) },
        { "cos(0)",              CV_REAL, 0, 1.0 },
        { "sin(0)",              CV_REAL, 0, 0.0 },
        { "sin(2)",              CV_REAL, 0, std::sin(2.0) },
        { "cos(1 > 2)",          CV_REAL, 0, 1.0 },
        { "rand(0)",             CV_REAL, 0, 0.0 },
        { "rand(1 > 2)",         CV_REAL, 0, 0.0 },
        { "abs(-2147483648)",    CV_REAL, 0, 2147483648.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const EvalOutcome out = EvaluateText(c.text);
        ExpectValue(out, c.tag, c.i, c.d);
        // Checked for each row because infinities and out-of-range conversions must not raise an
        // error either.
        EXPECT_EQ(out.code, CE_NO_ERROR);
    }
}

TEST_F(Engine, SquareRootOfANegativeIsNaNWithoutAnError)
{
    const EvalOutcome out = EvaluateText("sqrt(-1)");
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.value.tag, CV_REAL);
    // NaN is unequal even to itself, so this case needs isnan and cannot be a row in the table
    // above.
    EXPECT_TRUE(std::isnan(out.value.d));
    EXPECT_EQ(out.code, CE_NO_ERROR);
}

TEST_F(Engine, ErrorFunctionRaisesItsArgument)
{
    struct Case { const char* text; int code; };
    // An integer or boolean argument becomes the error code as it is, negative ones included; a
    // real is rejected with a code of its own.
    const Case cases[] = {
        { "error(17)",   CE_ILLEGAL_VARIABLE },
        { "error(0)",    CE_NO_ERROR },
        { "error(21)",   21 },
        { "error(-5)",   -5 },
        { "error(1 > 2)", 0 },
        { "error(1 < 2)", 1 },
        { "error(2.0)",  CE_ILLEGAL_FUNCTION_CALL },
        { "error(0x7FFFFFFF)", INT32_MAX },
        { "1/0; error(3)", CE_DIVISION_BY_ZERO },   // the first failure ends it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const EvalOutcome out = EvaluateText(c.text);
        EXPECT_FALSE(out.ok);
        // error(0) fails with the code CE_NO_ERROR, so failure has to be read from ok or rc and
        // not from the code.
        EXPECT_LT(out.rc, 0);
        EXPECT_EQ(out.code, c.code);
    }
}

TEST_F(Engine, RandStaysWithinItsScale)
{
    for (int n = 0; n < 2000; ++n) {
        const EvalOutcome out = EvaluateText("rand(10)");
        ASSERT_TRUE(out.ok);
        ASSERT_EQ(out.value.tag, CV_REAL);
        ASSERT_GE(out.value.d, 0.0);
        ASSERT_LE(out.value.d, 10.0);
    }
    // Each starts at the opposite end of the range, so the first draw replaces both unless it is
    // itself an extreme.
    int lowest = CALC_RAND_MAX, highest = 0;
    for (int n = 0; n < 200000; ++n) {
        const int r = CalcRand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, 32767);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    // With 200000 draws over 32768 values, each value is expected about six times, so an even
    // generator practically cannot miss the lowest or highest hundred.
    EXPECT_LT(lowest, 100);      // the whole range is used, not a part of it
    EXPECT_GT(highest, 32667);
}

TEST_F(Engine, RandScalesTheDrawByTheWholeRange)
{
    // The largest draw gives the argument itself, the smallest a zero of
    // the argument's sign.
    struct Case { int draw; const char* text; double value; };
    // The draw is divided by CALC_RAND_MAX itself: 32767 / 32767 * 10 is 10, where a divisor of
    // 32768 would fall just short. A draw of 0 times -2.5 gives -0.0.
    const Case cases[] = {
        { CALC_RAND_MAX, "rand(10)",         10.0 },
        { CALC_RAND_MAX, "rand(-2.5)",       -2.5 },
        { CALC_RAND_MAX, "rand(0x7FFFFFFF)", 2147483647.0 },
        { CALC_RAND_MAX, "rand(1 < 2)",      1.0 },
        { 0,             "rand(10)",         0.0 },
        { 0,             "rand(-2.5)",       -0.0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " drawing " + std::to_string(c.draw));
        // The search used up its draw on a temporary generator, so a new one with the same seed is
        // needed to draw that number again.
        CCalcRandom random(SeedDrawingFirst(c.draw));
        EvalOptions options;
        // Only the address is passed, so the generator has to outlive the evaluation.
        options.random = &random;
        ExpectReal(EvaluateText(c.text, options), c.value);
    }
}

TEST_F(Engine, FunctionTableIsSearchedByExactName)
{
    const char* const names[] = { "abs", "arctan", "cos", "error", "exp", "ln",
                                  "rand", "round", "sin", "sqr", "sqrt", "trunc" };
    for (int k = 0; k < 12; ++k) {
        SCOPED_TRACE(names[k]);
        // Results are one-based positions in this alphabetical list, so "abs" gives 1 and "trunc"
        // gives 12. A new function in the middle shifts those after it.
        EXPECT_EQ(FindFunction(names[k]), k + 1);
    }
    // Near misses: prefixes and extensions of real names, other letter case, and names sorting
    // before the first or after the last entry.
    const char* const others[] = { "aaa", "", "a", "ab", "abss", "SIN", "Sin", "sqrtt",
                                   "sq", "truncate", "zzz", "e", "lnx", "co" };
    for (const char* name : others) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FindFunction(name), -1);
    }
}

// An unknown name followed by an operand acts as an assignment, so "aaa(2)" does what "aaa := (2)"
// would.
TEST_F(Engine, NamesThatAreNoFunctionAreAssignedEvenWithParentheses)
{
    ExpectInteger(EvaluateText("aaa(2)", WithVariables()), 2);
    ExpectInteger(EvaluateText("SIN(2)", WithVariables()), 2);
    CalcValue v;
    ASSERT_TRUE(Stored("aaa", &v));
    EXPECT_EQ(v.tag, CV_INTEGER);
    EXPECT_EQ(v.i, 2);
    EXPECT_TRUE(Stored("SIN"));
    // With variables off the failure comes at 7, after the operand, and not right behind the name.
    ExpectFailure(EvaluateText("aaa(2)"), CE_ILLEGAL_VARIABLE, 7);
}

TEST_F(Engine, FunctionNamesStandingAloneAreVariables)
{
    const EvalOutcome alone = EvaluateText("sin", WithVariables(1));
    ASSERT_TRUE(alone.ok);
    EXPECT_TRUE(Stored("sin"));
    ExpectReal(EvaluateText("sin(0)", WithVariables(1)), 0.0);

    // The first part stored "sin"; without clearing it, the last check could not show that the
    // call stores nothing.
    g_varTable.RemoveAll();
    // A function name with something to work on is a call even across ":=", so this computes
    // sin(1).
    ExpectReal(EvaluateText("sin := 1", WithVariables(1)), std::sin(1.0));
    EXPECT_FALSE(Stored("sin"));
}

TEST_F(Engine, VariablesNeedTheUseVariablesOption)
{
    // Puts x in the table without an evaluation, so the failures below come from the option and
    // not from a missing variable.
    SetVariable("x", CalcValue::Integer(3));
    ExpectFailure(EvaluateText("x"), CE_ILLEGAL_VARIABLE, 2);
    ExpectFailure(EvaluateText("x := 1"), CE_ILLEGAL_VARIABLE, 7);
    CalcValue v;
    ASSERT_TRUE(Stored("x", &v));
    EXPECT_EQ(v.i, 3);
    ExpectReal(EvaluateText("cos(0)"), 1.0);
}

// WithVariables() allows variables but leaves auto-define off; its first argument turns that on
// and its second is the define context.
TEST_F(Engine, ReadingAnUnknownVariableFailsUnlessAutoDefined)
{
    ExpectFailure(EvaluateText("x", WithVariables()), CE_ILLEGAL_VARIABLE, 2);
    EXPECT_FALSE(Stored("x"));
    ExpectInteger(EvaluateText("x := 1; x", WithVariables()), 1);
    ExpectInteger(EvaluateText("x", WithVariables()), 1);
    ExpectFailure(EvaluateText("X", WithVariables()), CE_ILLEGAL_VARIABLE, 2);   // case counts
}

TEST_F(Engine, AssignmentYieldsItsValueAndReplacesTheType)
{
    // The assignment takes the whole right side, so x becomes 3 + 1 = 4 and the product is 2 * 4 =
    // 8.
    ExpectInteger(EvaluateText("2 * x := 3 + 1", WithVariables()), 8);
    CalcValue v;
    ASSERT_TRUE(Stored("x", &v));
    EXPECT_EQ(v.tag, CV_INTEGER);
    EXPECT_EQ(v.i, 4);

    ExpectInteger(EvaluateText("x := y := 5", WithVariables()), 5);
    ASSERT_TRUE(Stored("y", &v));
    EXPECT_EQ(v.i, 5);
    ASSERT_TRUE(Stored("x", &v));
    EXPECT_EQ(v.i, 5);

    ExpectReal(EvaluateText("x := 2.5; x", WithVariables()), 2.5);
    ExpectBoolean(EvaluateText("x := 1 < 2; x", WithVariables()), true);
}

TEST_F(Engine, WorkBeforeAFailureStaysDone)
{
    ExpectFailure(EvaluateText("x := 1; 1/0", WithVariables()), CE_DIVISION_BY_ZERO, 12);
    CalcValue v;
    ASSERT_TRUE(Stored("x", &v));
    EXPECT_EQ(v.i, 1);

    // The right side fails before there is a value to store, so z never comes into being.
    EXPECT_FALSE(EvaluateText("z := 1/0", WithVariables()).ok);
    EXPECT_FALSE(Stored("z"));

    // The assignment happens before the follow test rejects what comes after.
    EXPECT_EQ(EvaluateText("(w := 2) 3", WithVariables()).code, CE_SYNTAX_ERROR);
    EXPECT_TRUE(Stored("w"));
}

TEST_F(Engine, AutoDefineWithoutAHookStoresAValuelessVariable)
{
    // The evaluation succeeds although it has no value, so callers must test the tag before using
    // the result.
    const EvalOutcome out = EvaluateText("y", WithVariables(1));
    ASSERT_TRUE(out.ok);
    EXPECT_EQ(out.value.tag, CV_NONE);
    CalcValue v;
    ASSERT_TRUE(Stored("y", &v));
    EXPECT_EQ(v.tag, CV_NONE);
}

TEST_F(Engine, HookSuppliesTheFirstValueOfAVariableDefinedByReading)
{
    InstallHook();
    m_hook.supply = true;
    m_hook.supplied = CalcValue::Integer(7);
    // The supplied 7 is both the result of this read and what the table keeps.
    ExpectInteger(EvaluateText("y", WithVariables(1, &m_context)), 7);
    ASSERT_EQ(m_hook.calls.size(), 1u);
    EXPECT_EQ(m_hook.calls[0].name, "y");
    EXPECT_EQ(m_hook.calls[0].value.tag, CV_NONE);
    EXPECT_EQ(m_hook.calls[0].isNew, 1);
    EXPECT_EQ(m_hook.calls[0].context, &m_context);
    CalcValue v;
    ASSERT_TRUE(Stored("y", &v));
    EXPECT_EQ(v.tag, CV_INTEGER);
    EXPECT_EQ(v.i, 7);

    // Reading it again finds it; the hook is not asked.
    ExpectInteger(EvaluateText("y", WithVariables(1, &m_context)), 7);
    EXPECT_EQ(m_hook.calls.size(), 1u);

    // Supply is still on, but the assignment brings its own value, so 2 wins. The hook is told
    // that y already exists.
    ExpectInteger(EvaluateText("y := 2", WithVariables(1, &m_context)), 2);
    ASSERT_EQ(m_hook.calls.size(), 2u);
    EXPECT_EQ(m_hook.calls[1].name, "y");
    EXPECT_EQ(m_hook.calls[1].isNew, 0);
    EXPECT_EQ(m_hook.calls[1].value.tag, CV_INTEGER);
    EXPECT_EQ(m_hook.calls[1].value.i, 2);
}

TEST_F(Engine, HookHearsEveryAssignmentWhateverAutoDefineSays)
{
    InstallHook();
    ExpectInteger(EvaluateText("a := 1.5; b := 2; a := 3", WithVariables(0, &m_context)), 3);
    ASSERT_EQ(m_hook.calls.size(), 3u);
    struct Expected { const char* name; int isNew; int tag; };
    const Expected expected[] = { { "a", 1, CV_REAL }, { "b", 1, CV_INTEGER }, { "a", 0, CV_INTEGER } };
    for (size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(m_hook.calls[k].name, expected[k].name);
        EXPECT_EQ(m_hook.calls[k].isNew, expected[k].isNew);
        EXPECT_EQ(m_hook.calls[k].value.tag, expected[k].tag);
        EXPECT_EQ(m_hook.calls[k].context, &m_context);
    }
    EXPECT_EQ(m_hook.calls[0].value.d, 1.5);

    // Functions, failed reads and reads of known variables never reach it.
    m_hook.calls.clear();
    EXPECT_TRUE(EvaluateText("sin(0) + a + b", WithVariables(0, &m_context)).ok);
    EXPECT_FALSE(EvaluateText("unknown", WithVariables(0, &m_context)).ok);
    // Default options have variables off, so this assignment fails before the hook is asked.
    EXPECT_FALSE(EvaluateText("a := 1", EvalOptions()).ok);
    EXPECT_TRUE(m_hook.calls.empty());
}

TEST_F(Engine, RefusingHookFailsWithInternalErrorAndStoresNothing)
{
    InstallHook();
    m_hook.reply = -1;
    ExpectFailure(EvaluateText("y", WithVariables(1)), CE_INTERNAL, 2);
    EXPECT_FALSE(Stored("y"));
    ExpectFailure(EvaluateText("y := 5", WithVariables(1)), CE_INTERNAL, 7);
    EXPECT_FALSE(Stored("y"));

    // SetVariable bypasses the hook, which would have refused it. That is why the count below is
    // 3: one read of y and the assignments to y and k.
    SetVariable("k", CalcValue::Integer(1));
    ExpectFailure(EvaluateText("k := 5", WithVariables()), CE_INTERNAL, 7);
    CalcValue v;
    ASSERT_TRUE(Stored("k", &v));
    // The old value survives, so the hook must be asked before the table is changed.
    EXPECT_EQ(v.i, 1);
    EXPECT_EQ(m_hook.calls.size(), 3u);

    m_hook.reply = 0;   // zero accepts
    ExpectInteger(EvaluateText("k := 5", WithVariables()), 5);
    ASSERT_TRUE(Stored("k", &v));
    EXPECT_EQ(v.i, 5);
}

TEST_F(Engine, SettingAHookReplacesTheEarlierOne)
{
    InstallHook();
    // There is one hook slot, and null empties it.
    SetDefineHook(nullptr);
    EXPECT_EQ(GetDefineHook(), nullptr);
    ExpectInteger(EvaluateText("x := 1", WithVariables()), 1);
    EXPECT_TRUE(m_hook.calls.empty());
}

TEST_F(Engine, NamesOf256BytesOrMoreAreRefusedWithoutACode)
{
    const std::string text;
    CCharReader reader(text.data(), text.size());
    CCalcEngine engine(&reader, nullptr);
    // Both options are on so that only the length of the name can cause the refusal.
    engine.SetUseVariables(1);
    engine.SetAutoDefine(1);

    const std::string tooLong(256, 'n');
    CalcValue v;
    // ResolveIdentifier is called directly, first with an empty value and then with an integer,
    // and must refuse the name both times.
    EXPECT_LT(engine.ResolveIdentifier(tooLong.c_str(), v), 0);
    CalcValue assigned = CalcValue::Integer(1);
    EXPECT_LT(engine.ResolveIdentifier(tooLong.c_str(), assigned), 0);
    // No code is set, so a caller has to go by the negative return value.
    EXPECT_EQ(engine.GetErrorCode(), CE_NO_ERROR);
    EXPECT_EQ(g_varTable.GetCount(), 0);

    // 255 bytes is the longest name accepted, one below the limit tested above.
    const std::string longest(255, 'n');
    CalcValue w = CalcValue::Integer(9);
    EXPECT_GE(engine.ResolveIdentifier(longest.c_str(), w), 0);
    EXPECT_TRUE(Stored(longest.c_str()));
}

TEST_F(Engine, VariablesLastAcrossEvaluations)
{
    ExpectInteger(EvaluateText("n := 10", WithVariables()), 10);
    // Reads the old n before replacing it: 10 * 2 + 1 = 21, which the next evaluation halves to
    // 10.5.
    ExpectInteger(EvaluateText("n := n * 2 + 1", WithVariables()), 21);
    ExpectReal(EvaluateText("n / 2.0", WithVariables()), 10.5);
}
