#pragma once

#include "CalcError.h"
#include "CalcScanner.h"
#include "CalcValue.h"
#include "TokenSet.h"

// Deepest level of Expression accepted: a statement is level 1 and every
// parenthesis, argument and assignment adds one.
const int MAX_NESTING_DEPTH = 15;
// Longest run of "!" accepted; a run nests Factor without passing Expression.
const int MAX_NOT_DEPTH = 256;

// Evaluates while it parses: every routine computes the value of what it has
// read and is given the set of tokens that may follow it.
class CCalcParser {
public:
    explicit CCalcParser(CCharReader* stream);

    int Evaluate(CalcValue& result);

    int GetErrorCode() const { return m_scanner.GetErrorCode(); }
    int GetErrorPosition() const { return m_scanner.GetPosition(); }

    virtual int ResolveIdentifier(const char* name, CalcValue& value);

    int ApplyUnary(int code, CalcValue& value);
    int ApplyBinary(int code, CalcValue& left, CalcValue& right, int side);
    int Promote(CalcValue& left, CalcValue& right, int& commonTag);

protected:
    int SetError(int code) { return m_scanner.SetError(code); }

private:
    using Cursor = CCalcScanner::Cursor;
    // What a production hands down, built from its own follow set: where it
    // runs many times with one set, as a statement list's expressions do,
    // this is built once for all of them.
    struct TermFollow;
    struct SimpleFollow;
    struct ExpressionFollow;

    // The productions read the text through the caller's cursor and are
    // inlined into their callers, so that all between two levels of
    // parentheses is one function. Call runs a production out of line where
    // the grammar recurses, OutOfLine a form too rare to be inlined.
    inline int StatementList(Cursor& at, const TokenSet& follow, CalcValue& result);
    inline int Expression(Cursor& at, const ExpressionFollow& follow, CalcValue& result);
    inline int SimpleExpression(Cursor& at, const SimpleFollow& follow, CalcValue& result);
    inline int Term(Cursor& at, const TermFollow& follow, CalcValue& result);
    inline int Factor(Cursor& at, const TokenSet& follow, CalcValue& result);
    inline int Parenthesised(Cursor& at, const TokenSet& follow, CalcValue& result);
    inline int Test(const Cursor& at, const TokenSet& set, int code);
    inline int Expect(Cursor& at, int token, int code);
    inline int EnterLevel(int& depth, int max);

    template <class Routine>
    inline int HandOff(Cursor& at, const Routine& routine);
    template <auto Production, class Follow>
    inline int Call(Cursor& at, const Follow& follow, CalcValue& result);
    template <class Part>
    inline int OutOfLine(Cursor& at, const Part& part);
    template <auto Production, class Follow>
    int Detached(const Follow& follow, CalcValue& result);
    template <class Part>
    int Detached(const Part& part);

    inline int Unary(int code, CalcValue& value);
    inline int Binary(int code, CalcValue& left, CalcValue& right, int side);
    inline void PromoteOperands(CalcValue& left, CalcValue& right, int& commonTag);

    CCalcScanner m_scanner;
    int m_nNestingDepth;   // Expression levels in progress
    int m_nNotDepth;       // "!" in progress
};
