#include "CalcParser.h"

#include <cmath>

namespace {

constexpr TokenSet s_factorStarters(6, TK_INTEGER, TK_REAL, TK_NOT, TK_LPAREN, TK_IDENT, TK_TILDE);
constexpr TokenSet s_separators(2, TK_SEMICOLON, TK_COMMA);
constexpr TokenSet s_relOps(7, TK_EQ, TK_NE, TK_LT, TK_LE, TK_GT, TK_GE, TK_EQEQ);
constexpr TokenSet s_mulOps(4, TK_TIMES, TK_SLASH, TK_PERCENT, TK_AND);
constexpr TokenSet s_addOps(3, TK_PLUS, TK_MINUS, TK_OR);
// Added to follow sets whole: word-wide unions copy on without the stall a
// freshly set single bit would cause.
constexpr TokenSet s_signs(2, TK_PLUS, TK_MINUS);
constexpr TokenSet s_rightParen(1, TK_RPAREN);

// Every token the scanner delivers lies below 64.
constexpr bool TokensBelow64()
{
    for (int c = 0; c < 256; ++c)
        if (g_charTables.token[c] >= 64)
            return false;
    return TK_END < 64;
}
static_assert(TokensBelow64(), "token codes below 64");

// Factor's cases are exactly these.
constexpr bool IsFactorStarter(int code) { return s_factorStarters.Contains(code) != 0; }
static_assert(IsFactorStarter(TK_INTEGER) && IsFactorStarter(TK_REAL) && IsFactorStarter(TK_NOT)
                  && IsFactorStarter(TK_LPAREN) && IsFactorStarter(TK_IDENT) && IsFactorStarter(TK_TILDE),
              "the factor starters");

// Contains for a constant group whose members all lie below 64, given a
// token: the words fold into one constant, so the test needs no table in
// memory.
template <const TokenSet& Group>
inline bool InGroup(int code)
{
    static_assert(Group.Word(2) == 0 && Group.Word(3) == 0 && Group.Word(4) == 0 && Group.Word(5) == 0
                      && Group.Word(6) == 0 && Group.Word(7) == 0,
                  "members below 64");
    return Group.ContainsBelow64(code);
}

// A routine's follow set: the caller's, with the tokens that may go on the
// construct it parses.
template <class... Groups>
__attribute__((always_inline)) inline TokenSet Follow(const TokenSet& follow, const Groups&... more)
{
    TokenSet set(follow);
    (set.Union(more), ...);
    return set;
}

// Wrapping 32-bit arithmetic, computed in unsigned.
inline int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
inline uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }

bool IsIntegral(const CalcValue& v) { return v.tag == CV_INTEGER || v.tag == CV_BOOLEAN; }

// |a - b| below 1e-10 of the power of two above |a|: the tolerance is a's alone.
int RealNear(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return 0;
    if (a == b)   // an infinity would otherwise differ from itself by NaN
        return 1;
    int e = 0;
    const double m = std::frexp(a, &e);
    const double s = std::ldexp(b, -e);
    return s > m ? (s - m) < 1e-10 : (m - s) < 1e-10;
}

} // namespace

#define ENGINE_INLINE __attribute__((always_inline)) inline
#define ENGINE_INLINE_LAMBDA __attribute__((always_inline))

CCalcParser::CCalcParser(CCharReader* stream)
    : m_scanner(stream), m_nNestingDepth(0), m_nNotDepth(0)
{
    m_scanner.NextChar();
    m_scanner.NextToken();
}

int CCalcParser::ResolveIdentifier(const char*, CalcValue&)
{
    return -1;
}

// A term's factors' follow set: the term's own with the multiplying operators.
struct CCalcParser::TermFollow {
    TermFollow(const TokenSet& follow) : factors(Follow(follow, s_mulOps)) {}
    TermFollow(const TokenSet& follow, const TokenSet& more) : factors(Follow(follow, more, s_mulOps)) {}
    TokenSet factors;
};

// A simple expression's follow set, and what its terms get: the set with the
// adding operators, built once for all of them.
struct CCalcParser::SimpleFollow {
    SimpleFollow(const TokenSet& follow) : set(follow), terms(follow, s_addOps) {}
    const TokenSet& set;   // the signed first term builds its own from it
    TermFollow terms;
};

// An expression's follow set, and what its first simple expression gets: the
// set with the comparison operators.
struct CCalcParser::ExpressionFollow {
    ExpressionFollow(const TokenSet& follow) : set(follow), relational(Follow(follow, s_relOps)), first(relational) {}
    ExpressionFollow(const ExpressionFollow&) = delete;   // first refers to this one's relational
    const TokenSet& set;   // the second simple expression's
    TokenSet relational;
    SimpleFollow first;
};

// While the inlined code runs, the cursor in its registers is the scanner's
// state. A call out of it hands the cursor to the scanner first, since the
// callee reads and moves the scanner's own, and takes it back after.
template <class Routine>
ENGINE_INLINE int CCalcParser::HandOff(Cursor& at, const Routine& routine)
{
    m_scanner.Keep(at);
    const int rc = routine();
    at = m_scanner.Load();
    return rc;
}

// A production run out of line, where the grammar recurses. A follow set
// given as a plain set becomes the production's own kind there, so that its
// sets are built out of line too.
template <auto Production, class Follow>
ENGINE_INLINE int CCalcParser::Call(Cursor& at, const Follow& follow, CalcValue& result)
{
    return HandOff(at, [&]() ENGINE_INLINE_LAMBDA { return Detached<Production>(follow, result); });
}

// A part of a production run out of line: a form too rare to earn a place
// in the inlined code.
template <class Part>
ENGINE_INLINE int CCalcParser::OutOfLine(Cursor& at, const Part& part)
{
    return HandOff(at, [&]() ENGINE_INLINE_LAMBDA { return Detached(part); });
}

// Out of line, the production or part reads through a cursor of its own,
// taken from the scanner and given back to it.
template <auto Production, class Follow>
__attribute__((noinline)) int CCalcParser::Detached(const Follow& follow, CalcValue& result)
{
    Cursor at = m_scanner.Load();
    const int rc = (this->*Production)(at, follow, result);
    m_scanner.Keep(at);
    return rc;
}

template <class Part>
__attribute__((noinline)) int CCalcParser::Detached(const Part& part)
{
    Cursor at = m_scanner.Load();
    const int rc = part(at);
    m_scanner.Keep(at);
    return rc;
}

ENGINE_INLINE int CCalcParser::Test(const Cursor& at, const TokenSet& set, int code)
{
    if (set.ContainsBelow64(at.token))
        return 0;
    SetError(code);
    return -1;
}

// Both nestings keep one rule: a level is entered before its construct is
// parsed and left when the construct has been parsed. A failure ends the
// whole evaluation, so that way out gives nothing back.
ENGINE_INLINE int CCalcParser::EnterLevel(int& depth, int max)
{
    if (++depth > max) {
        SetError(CE_NEST_TOO_DEEP);
        return -1;
    }
    return 0;
}

// The token a form must go on with: consumed when it is there, else code.
ENGINE_INLINE int CCalcParser::Expect(Cursor& at, int token, int code)
{
    if (at.token != token) {
        SetError(code);
        return -1;
    }
    m_scanner.NextToken(at);
    return 0;
}

// "(" expression ")", in parentheses and in a call alike. Run out of line
// whole, parentheses included: the inlined factors then hold no code for
// the tokens around the expression.
ENGINE_INLINE int CCalcParser::Parenthesised(Cursor& at, const TokenSet& follow, CalcValue& result)
{
    m_scanner.NextToken(at);
    const TokenSet inner = Follow(follow, s_rightParen);
    const ExpressionFollow expression(inner);
    if (Expression(at, expression, result) < 0)
        return -1;
    return Expect(at, TK_RPAREN, CE_BEG_LEFT_PARENTHESIS);
}

// The cursor is taken from the scanner for the whole text and given back at
// its end.
int CCalcParser::Evaluate(CalcValue& result)
{
    const TokenSet follow(2, TK_BACKSLASH, TK_END);
    Cursor at = m_scanner.Load();
    const int rc = StatementList(at, follow, result);
    m_scanner.Keep(at);
    return rc < 0 ? -1 : 0;
}

// statement list -> expression { (";" | ",") expression } [";" | ","]
ENGINE_INLINE int CCalcParser::StatementList(Cursor& at, const TokenSet& follow, CalcValue& result)
{
    const TokenSet L = Follow(follow, s_separators);
    m_nNestingDepth = 0;
    // Inlined here, a statement pays for no call, and the sets its
    // expression builds from L, the same for every statement, are built once.
    const ExpressionFollow statement(L);
    if (Expression(at, statement, result) < 0)
        return -1;
    while (at.token == TK_SEMICOLON || at.token == TK_COMMA) {
        m_scanner.NextToken(at);
        if (at.token == TK_END)
            break;
        if (Expression(at, statement, result) < 0)
            return -1;
    }
    return 0;
}

// expression -> simple expression [ relop simple expression ]
ENGINE_INLINE int CCalcParser::Expression(Cursor& at, const ExpressionFollow& follow, CalcValue& result)
{
    if (EnterLevel(m_nNestingDepth, MAX_NESTING_DEPTH) < 0)
        return -1;
    if (SimpleExpression(at, follow.first, result) < 0)
        return -1;
    if (CALC_UNLIKELY(InGroup<s_relOps>(at.token))) {
        const int op = at.token;
        m_scanner.NextToken(at);
        CalcValue right;
        if (Call<&CCalcParser::SimpleExpression>(at, follow.set, right) < 0)
            return -1;
        int code;
        if (result.tag == right.tag && IsIntegral(result)) {
            switch (op) {
            case TK_EQ: case TK_EQEQ: code = OP_INT_EQ; break;
            case TK_NE:               code = OP_INT_NE; break;
            case TK_LT:               code = OP_INT_LT; break;
            case TK_LE:               code = OP_INT_LE; break;
            case TK_GT:               code = OP_INT_GT; break;
            default:                  code = OP_INT_GE; break;
            }
        } else {
            PromoteOperands(result, right, result.tag);
            if (result.tag != CV_REAL || right.tag != CV_REAL) {
                SetError(CE_BEG_REAL_TYPE);
                return -1;
            }
            switch (op) {
            case TK_EQ:   code = OP_REAL_EQ; break;
            case TK_EQEQ: code = OP_REAL_NEAR; break;
            case TK_NE:   code = OP_REAL_NE; break;
            case TK_LT:   code = OP_REAL_LT; break;
            case TK_LE:   code = OP_REAL_LE; break;
            case TK_GT:   code = OP_REAL_GT; break;
            default:      code = OP_REAL_GE; break;
            }
        }
        if (Binary(code, result, right, 0) < 0)
            return -1;
        result.tag = CV_BOOLEAN;
    }
    --m_nNestingDepth;
    return 0;
}

// simple expression -> [ "+" | "-" ] term { ("+" | "-" | "|") term }
ENGINE_INLINE int CCalcParser::SimpleExpression(Cursor& at, const SimpleFollow& follow, CalcValue& result)
{
    if (at.token == TK_MINUS || at.token == TK_PLUS) {
        // The sign applies to the first term only, read out of line as the
        // rarer start. Without TK_OR in that term's follow set, a bar right
        // after it is a syntax error.
        const auto signedTerm = [&](Cursor& here) ENGINE_INLINE_LAMBDA {
            const int sign = here.token;
            m_scanner.NextToken(here);
            if (Term(here, TermFollow(follow.set, s_signs), result) < 0)
                return -1;
            if (sign == TK_MINUS)
                Unary(result.tag == CV_INTEGER ? UOP_INT_NEG : UOP_REAL_NEG, result);
            return 0;
        };
        if (OutOfLine(at, signedTerm) < 0)
            return -1;
    } else if (Term(at, follow.terms, result) < 0) {
        return -1;
    }
    while (InGroup<s_addOps>(at.token)) {
        const int op = at.token;
        m_scanner.NextToken(at);
        CalcValue right;
        if (Term(at, follow.terms, right) < 0)
            return -1;
        if (op == TK_OR) {
            if (result.tag != CV_BOOLEAN || right.tag != CV_BOOLEAN) {
                SetError(CE_BEG_BOOLEAN_TYPE);
                return -1;
            }
            Binary(OP_OR, result, right, 0);
        } else {
            PromoteOperands(result, right, result.tag);
            const bool integer = result.tag == CV_INTEGER;
            const int code = op == TK_PLUS ? (integer ? OP_INT_ADD : OP_REAL_ADD)
                                           : (integer ? OP_INT_SUB : OP_REAL_SUB);
            Binary(code, result, right, 0);
        }
    }
    return 0;
}

// term -> factor { ("*" | "/" | "%" | "&") factor }
ENGINE_INLINE int CCalcParser::Term(Cursor& at, const TermFollow& follow, CalcValue& result)
{
    if (Factor(at, follow.factors, result) < 0)
        return -1;
    while (InGroup<s_mulOps>(at.token)) {
        const int op = at.token;
        m_scanner.NextToken(at);
        CalcValue right;
        if (Factor(at, follow.factors, right) < 0)
            return -1;
        int code;
        switch (op) {
        case TK_TIMES:
            PromoteOperands(result, right, result.tag);
            code = result.tag == CV_INTEGER ? OP_INT_MUL : OP_REAL_MUL;
            break;
        case TK_SLASH:
            PromoteOperands(result, right, result.tag);
            code = result.tag == CV_INTEGER ? OP_INT_DIV : OP_REAL_DIV;
            break;
        case TK_AND:
            if (result.tag != CV_BOOLEAN || right.tag != CV_BOOLEAN) {
                SetError(CE_BEG_BOOLEAN_TYPE);
                return -1;
            }
            code = OP_AND;
            break;
        default:
            if (result.tag != CV_INTEGER || right.tag != CV_INTEGER) {
                SetError(CE_BEG_INTEGER_TYPE);
                return -1;
            }
            code = OP_INT_MOD;
            break;
        }
        if (Binary(code, result, right, 0) < 0)
            return -1;
    }
    return 0;
}

// factor -> ident [ "(" expression ")" | ":=" expression ] | integer | real
//         | "(" expression ")" | "!" factor
// The factor starters are the cases of the switch; anything else fails with
// Beg Factor.
ENGINE_INLINE int CCalcParser::Factor(Cursor& at, const TokenSet& follow, CalcValue& result)
{
    result.tag = CV_NONE;
    // Tested first, the commonest factor needs no jump through the table.
    if (CALC_LIKELY(at.token == TK_INTEGER)) {
        result.tag = CV_INTEGER;
        result.i = at.integer;
        Unary(UOP_INT_PLUS, result);
        m_scanner.NextToken(at);
        return Test(at, follow, CE_SYNTAX_ERROR);
    }
    switch (at.token) {
    case TK_REAL:
        result.tag = CV_REAL;
        result.d = at.Real();
        Unary(UOP_REAL_PLUS, result);
        m_scanner.NextToken(at);
        break;
    case TK_LPAREN:
        if (Call<&CCalcParser::Parenthesised>(at, follow, result) < 0)
            return -1;
        break;
    case TK_IDENT: {
        // The identifier's forms are read out of line: they call out to
        // resolve it anyway, and inlined they would crowd the commoner factors.
        const auto identifier = [&](Cursor& here) ENGINE_INLINE_LAMBDA {
            char name[TOKEN_TEXT_SIZE];
            here.CopyText(name);   // the next token overwrites the scanner's
            m_scanner.NextToken(here);
            if (here.token == TK_IDENT) {
                SetError(CE_SYNTAX_ERROR);
                return -1;
            }
            if (here.token == TK_LPAREN) {
                if (Call<&CCalcParser::Parenthesised>(here, follow, result) < 0)
                    return -1;
            } else if (here.token == TK_ASSIGN) {
                m_scanner.NextToken(here);
                if (Call<&CCalcParser::Expression>(here, follow, result) < 0)
                    return -1;
            }
            return HandOff(here, [&]() ENGINE_INLINE_LAMBDA { return ResolveIdentifier(name, result); });
        };
        if (OutOfLine(at, identifier) < 0)
            return -1;
        break;
    }
    case TK_NOT: {
        // A run of "!" recurses without passing Expression's nesting limit.
        const auto notFactor = [&](Cursor& here) ENGINE_INLINE_LAMBDA {
            if (EnterLevel(m_nNotDepth, MAX_NOT_DEPTH) < 0)
                return -1;
            m_scanner.NextToken(here);
            if (Factor(here, follow, result) < 0)
                return -1;
            if (result.tag != CV_BOOLEAN) {
                SetError(CE_BEG_BOOLEAN_TYPE);
                return -1;
            }
            Unary(UOP_NOT, result);
            --m_nNotDepth;
            return 0;
        };
        if (OutOfLine(at, notFactor) < 0)
            return -1;
        break;
    }
    case TK_TILDE:
        break;   // "~" starts a factor but has no form: the follow test rejects it
    default:
        SetError(CE_BEG_FACTOR);
        return -1;
    }
    return Test(at, follow, CE_SYNTAX_ERROR);
}

int CCalcParser::ApplyUnary(int code, CalcValue& value)
{
    return Unary(code, value);
}

int CCalcParser::ApplyBinary(int code, CalcValue& left, CalcValue& right, int side)
{
    return Binary(code, left, right, side);
}

int CCalcParser::Promote(CalcValue& left, CalcValue& right, int& commonTag)
{
    PromoteOperands(left, right, commonTag);
    return 0;
}

ENGINE_INLINE int CCalcParser::Unary(int code, CalcValue& value)
{
    switch (code) {
    case UOP_REAL_PLUS:
    case UOP_INT_PLUS:
        return 0;
    case UOP_NOT:
        value.i = value.i == 0 ? 1 : 0;
        return 0;
    case UOP_INT_NEG:
        value.i = Wrap(0u - U(value.i));
        return 0;
    case UOP_REAL_NEG:
        // A boolean's truth lives in the integer member and stays as it is.
        if (value.tag != CV_BOOLEAN)
            value.d = -value.d;
        return 0;
    default:
        SetError(CE_UNDEFINED_OPERATOR);
        return -1;
    }
}

ENGINE_INLINE int CCalcParser::Binary(int code, CalcValue& left, CalcValue& right, int side)
{
    const int32_t a = left.i;
    const int32_t b = right.i;
    switch (code) {
    case OP_INT_MUL: left.i = Wrap(U(a) * U(b)); return 0;
    case OP_INT_ADD: left.i = Wrap(U(a) + U(b)); return 0;
    case OP_INT_SUB: left.i = Wrap(U(a) - U(b)); return 0;
    case OP_INT_DIV:
        if (b == 0) {
            SetError(CE_DIVISION_BY_ZERO);
            return -1;
        }
        left.i = b == -1 ? Wrap(0u - U(a)) : a / b;   // INT_MIN / -1 stays INT_MIN
        return 0;
    case OP_INT_MOD:
        if (b == 0) {
            SetError(CE_DIVISION_BY_ZERO);
            return -1;
        }
        left.i = b == -1 ? 0 : a % b;
        return 0;
    case OP_INT_EQ: left.i = a == b; left.tag = CV_BOOLEAN; return 0;
    case OP_INT_NE: left.i = a != b; left.tag = CV_BOOLEAN; return 0;
    case OP_INT_LT: left.i = a < b;  left.tag = CV_BOOLEAN; return 0;
    case OP_INT_LE: left.i = a <= b; left.tag = CV_BOOLEAN; return 0;
    case OP_INT_GT: left.i = a > b;  left.tag = CV_BOOLEAN; return 0;
    case OP_INT_GE: left.i = a >= b; left.tag = CV_BOOLEAN; return 0;
    case OP_AND: left.i = (a != 0 && b != 0); return 0;
    case OP_OR:  left.i = (a != 0 || b != 0); return 0;
    case OP_TO_REAL:
        if (side > 0) {
            left.d = static_cast<double>(a);
            left.tag = CV_REAL;
        } else {
            right.d = static_cast<double>(b);
            right.tag = CV_REAL;
        }
        return 0;
    default:
        break;
    }

    const double x = left.d;
    const double y = right.d;
    int truth;
    switch (code) {
    case OP_REAL_MUL: left.d = x * y; return 0;
    case OP_REAL_ADD: left.d = x + y; return 0;
    case OP_REAL_SUB: left.d = x - y; return 0;
    case OP_REAL_DIV:
        if (y == 0.0) {
            SetError(CE_DIVISION_BY_ZERO);
            return -1;
        }
        left.d = x / y;
        return 0;
    case OP_REAL_EQ:   truth = x == y; break;
    case OP_REAL_NE:   truth = x != y; break;
    case OP_REAL_LT:   truth = x < y; break;
    case OP_REAL_LE:   truth = x <= y; break;
    case OP_REAL_GT:   truth = x > y; break;
    case OP_REAL_GE:   truth = x >= y; break;
    case OP_REAL_NEAR: truth = RealNear(x, y); break;
    default:
        SetError(CE_UNDEFINED_OPERATOR);
        return -1;
    }
    left.i = truth;
    left.tag = CV_BOOLEAN;
    return 0;
}

ENGINE_INLINE void CCalcParser::PromoteOperands(CalcValue& left, CalcValue& right, int& commonTag)
{
    if (CALC_LIKELY(left.tag == CV_INTEGER && right.tag == CV_INTEGER)) {
        commonTag = CV_INTEGER;
        return;
    }
    if (IsIntegral(left))
        Binary(OP_TO_REAL, left, right, 1);
    if (IsIntegral(right))
        Binary(OP_TO_REAL, left, right, 0);
    commonTag = CV_REAL;
}
