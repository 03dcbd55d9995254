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

    // Expression and the routines below it up to Factor make one function
    // between two levels of parentheses: they are inlined into Expression,
    // read their follow sets where the caller built them, and read the text
    // through the caller's cursor. A routine that is called, not inlined,
    // takes the scanner's state from the scanner and hands it back there.
    inline int StatementList(Cursor& at, TokenSet follow, CalcValue& result);
    int Expression(TokenSet follow, CalcValue& result);
    inline int ExpressionBody(Cursor& at, const TokenSet& follow, const TokenSet& L,
                              const TokenSet& factorFollow, CalcValue& result);
    inline int SimpleExpressionWith(Cursor& at, const TokenSet& follow, const TokenSet& factorFollow,
                                    CalcValue& result);
    inline int Term(Cursor& at, const TokenSet& follow, CalcValue& result);
    inline int Factors(Cursor& at, const TokenSet& L, CalcValue& result);
    inline int Factor(Cursor& at, const TokenSet& follow, CalcValue& result);
    // The rarer forms, kept out of the inlined code.
    int SecondSimpleExpression(const TokenSet& follow, CalcValue& result);
    int SignedTerm(const TokenSet& follow, CalcValue& result);
    int IdentifierFactor(const TokenSet& follow, CalcValue& result);
    int NotFactor(const TokenSet& follow, CalcValue& result);
    inline int Parenthesised(Cursor& at, const TokenSet& follow, CalcValue& result);
    inline int Test(const Cursor& at, const TokenSet& set, int code);
    inline int Expect(Cursor& at, int token, int code);
    inline int EnterLevel(int& depth, int max);

    inline int Unary(int code, CalcValue& value);
    inline int Binary(int code, CalcValue& left, CalcValue& right, int side);
    inline void PromoteOperands(CalcValue& left, CalcValue& right, int& commonTag);

    CCalcScanner m_scanner;
    int m_nNestingDepth;   // Expression levels in progress
    int m_nNotDepth;       // "!" in progress
};
