#pragma once

#include "CalcParser.h"

#include <cstddef>
#include <cstdint>

// The process-wide define hook: told of every definition and assignment.
// value is CV_NONE when a variable is defined by being read (the hook supplies
// its first value), otherwise the assigned value, to be left unchanged.
// A negative result refuses the definition.
typedef int (*CalcDefineHook)(const char* name, CalcValue& value, void* context, int isNew);

void SetDefineHook(CalcDefineHook hook);
CalcDefineHook GetDefineHook();

const int CALC_RAND_MAX = 32767;

// A generator for "rand": xorshift32, whose top 15 bits give 0..CALC_RAND_MAX.
// The seed is mixed first, so that seeds close together start far apart.
class CCalcRandom {
public:
    explicit CCalcRandom(uint32_t seed);
    int Next();

private:
    uint32_t m_state;   // never 0
};

// The process-wide generator's next number, 0..CALC_RAND_MAX: "rand" draws
// from it unless an evaluation is given a generator of its own. Seeded from
// the time at start.
int CalcRand();

// One evaluation of one text; built on the caller's stack.
class CCalcEngine : public CCalcParser {
public:
    CCalcEngine(CCharReader* stream, void* defineContext)
        : CCalcParser(stream), m_bUseVariables(0), m_bAutoDefine(0), m_pDefineContext(defineContext),
          m_pRandom(nullptr) {}

    void SetUseVariables(int on) { m_bUseVariables = on; }
    void SetAutoDefine(int on) { m_bAutoDefine = on; }
    void SetRandom(CCalcRandom* random) { m_pRandom = random; }

    int ResolveIdentifier(const char* name, CalcValue& value) override;

private:
    int CallFunction(int function, CalcValue& value);

    int m_bUseVariables;
    int m_bAutoDefine;
    void* m_pDefineContext;   // handed to the define hook; not owned
    CCalcRandom* m_pRandom;   // what "rand" draws from, the process-wide generator when null; not owned
};

// The function table's index of name, or -1 when name is no built-in.
int FindFunction(const char* name);

// The options of one evaluation; both off unless set.
struct CalcOptions {
    int useVariables = 0;
    int autoDefine = 0;
    CCalcRandom* random = nullptr;   // a generator of the caller's for "rand", so that it can be seeded
};

// What one evaluation leaves for its caller.
struct CalcResult {
    CalcValue value;         // used only after success
    int errorCode = 0;       // the code set last; after success too (a swallowed scanner error)
    int errorPosition = 0;   // characters the scanner had read when it stopped
};

// Every caller's way to evaluate: builds an engine over length bytes of text,
// with the define hook handed defineContext, evaluates once and reads it.
// Returns Evaluate's result, negative for failure. Inline, so that a short
// expression pays for no more calls than the engine's own.
inline int CalcEvaluate(const char* text, size_t length, const CalcOptions& options, void* defineContext,
                        CalcResult& result)
{
    CCharReader reader(text, length);
    CCalcEngine engine(&reader, defineContext);
    engine.SetUseVariables(options.useVariables);
    engine.SetAutoDefine(options.autoDefine);
    engine.SetRandom(options.random);
    const int rc = engine.Evaluate(result.value);
    result.errorCode = engine.GetErrorCode();
    result.errorPosition = engine.GetErrorPosition();
    return rc;
}
