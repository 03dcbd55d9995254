#pragma once

#include "CalcParser.h"

// The process-wide define hook: told of every definition and assignment.
// value is CV_NONE when a variable is defined by being read (the hook supplies
// its first value), otherwise the assigned value, to be left unchanged.
// A negative result refuses the definition.
typedef int (*CalcDefineHook)(const char* name, CalcValue& value, void* context, int isNew);

void SetDefineHook(CalcDefineHook hook);
CalcDefineHook GetDefineHook();

// The generator behind "rand": 0..32767 inclusive, seeded from the time at start.
int CalcRand();
void CalcSeedRand(unsigned seed);

const int CALC_RAND_MAX = 32767;

// One evaluation of one text; built on the caller's stack.
class CCalcEngine : public CCalcParser {
public:
    CCalcEngine(CCharReader* stream, void* defineContext)
        : CCalcParser(stream), m_bUseVariables(0), m_bAutoDefine(0), m_pDefineContext(defineContext) {}

    void SetUseVariables(int on) { m_bUseVariables = on; }
    void SetAutoDefine(int on) { m_bAutoDefine = on; }

    int ResolveIdentifier(const char* name, CalcValue& value) override;

private:
    int CallFunction(int function, CalcValue& value);

    int m_bUseVariables;
    int m_bAutoDefine;
    void* m_pDefineContext;   // handed to the define hook; not owned
};

// The function table's index of name, or -1 when name is no built-in.
int FindFunction(const char* name);
