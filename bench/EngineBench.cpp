// Speed of the expression engine against two baselines: a bare byte scan
// (the floor: touch every byte once) and a small integer-only evaluator
// (what a hand-written parser with no types, variables or follow sets costs).
//
// Every input is checked once before anything is timed; a corpus entry that
// fails would make the engine look faster than it is, so we abort instead.

#include "CalcEngine.h"
#include "VarTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Inputs

// Integer-only entries: the hand-written evaluator understands these too.
const char* const s_integerCorpus[] = {
    "1 + 2 * 3 - 4 / 2",
    "(17 + 25) * 3 - 4 / 2",
    "1024 / 16 % 7 + 3",
    "-42 + 17 * (3 - 8)",
    "0xFF + 0x10 * 2",
    "0b1011 * 0b11 - 0b1",
    "((((1 + 2) * (3 + 4)) - 5) * 6) / 7",
    "123456789 % 1000 + 987654 / 321",
    "0x7FFF * 0x7FFF + 0xDEAD % 0b1000001",
    "(2 + 3) * (4 + 5) * (6 + 7) - (8 * 9) % 10 + 1000 / (11 + 12) - 0x1F * 0b101",
    "365 * 24 * 60 * 60",
    "-(5 - 12) * 4 + 100 / 3 % 5",
};

// These use reals, functions, comparisons, variables and a comment, so only the engine and the
// byte scan run on them. An entry that reads a variable assigns it first, which makes it
// independent of its neighbours.
const char* const s_mixedCorpus[] = {
    "3.14159 * 2.5 * 2.5",
    "1.5e3 + 2.25e-2 * 400",
    "6.02e23 / 1.5e-3",
    "(1.0 + 0.05 / 12) * 1000.0 - 1000.0",
    "sqrt(2) * sqrt(8)",
    "sin(0.5) * sin(0.5) + cos(0.5) * cos(0.5)",
    "abs(-17.25) + round(2.5) - trunc(7.9)",
    "ln(10) * 2 + exp(1.5)",
    "arctan(1) * 4",
    "rand(100) < 101",
    "sqr(144) + 0x20",
    "100 * 1.19 - 0.5",
    "17 * 3 < 52",
    "(3 >= 3) & (4 <> 5)",
    "(2.5 > 1) | (0x10 = 16)",
    "!(7 <= 6) & (1 = 1)",
    "sqrt(2.0) * sqrt(2.0) == 2.0",
    "(10 % 3 == 1) & !(2 > 3)",
    "r := 2.5; 3.14159265 * r * r",
    "w := 1920; h := 1080; w * h * 4 / 1024",
    "net := 249.99; vat := 0.19; gross := net * (1 + vat); round(gross * 100)",
    "a := 3; b := 4; c := sqrt(a * a + b * b); c == 5",
    "x := 0x40; y := x / 0b100; x % 7 + y",
    "t := 0.5; s := 9.81 * t * t / 2; s < 2; s",
    "# monthly payment\np := 200000; i := 0.035 / 12; p * i / (1 - exp(-360 * ln(1 + i)))",
    "deg := 30; rad := deg * 3.14159265358979 / 180; sin(rad) * 2",
    "(((1.25 + 2.75) * (3.5 - 0.5)) / (0.25 * 8)) + abs(-(2.0 - 5.0)) * trunc(3.99) - round(1.5e1 / 2)",
    "n := 12; m := n * (n + 1) / 2; k := m % 9; (k = 6) | (m > 1000)",
};

std::vector<std::string> Collect(const char* const* first, size_t count)
{
    return std::vector<std::string>(first, first + count);
}

const std::vector<std::string>& IntegerCorpus()
{
    // Built on the first call, which CheckInputs makes, so no benchmark pays for the copying.
    static const std::vector<std::string> c =
        Collect(s_integerCorpus, sizeof s_integerCorpus / sizeof *s_integerCorpus);
    return c;
}

const std::vector<std::string>& FullCorpus()
{
    // The integer entries come first, then the mixed ones. The copy leaves IntegerCorpus as it
    // was, for the benchmarks that run IntEvaluator.
    static const std::vector<std::string> c = [] {
        std::vector<std::string> all = IntegerCorpus();
        for (const char* e : s_mixedCorpus)
            all.emplace_back(e);
        return all;
    }();
    return c;
}

size_t TotalBytes(const std::vector<std::string>& corpus)
{
    size_t n = 0;
    for (const std::string& e : corpus)
        n += e.size();
    return n;
}

// Deterministic, so that every run times the same text.
struct Rng {
    // The seed must not be zero: the shifts and xors of Next turn 0 into 0 for ever. From any
    // other state they never reach it.
    uint32_t s = 0x2545F491u;
    uint32_t Next() { s ^= s << 13; s ^= s >> 17; s ^= s << 5; return s; }
    int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
    // Both ends are included: Range(1, 9) is 1 + Below(9), so 1 to 9. hi must not be less than lo,
    // or Below would divide by zero or by a wrapped number.
    int Range(int lo, int hi) { return lo + Below(hi - lo + 1); }
};

// A lower bound: MakeLargeText stops after the first statement that brings the text to this size.
const size_t LARGE_TEXT_BYTES = 20u * 1000u * 1000u;
const int VARIABLES = 8;   // few names, reused: the variable table stays small

// Appends one statement that both evaluators can read. Divisors are drawn from 1 upwards, so none
// is zero, and the largest product, 100000 * 1000 * 9 = 900000000, fits in 32 signed bits. A new
// case has to keep to the grammar of IntEvaluator, or CheckInputs aborts.
void AppendIntegerStatement(std::string& out, Rng& rng)
{
    char buf[160];
    switch (rng.Below(6)) {
    case 0:
        std::snprintf(buf, sizeof buf, "%d + %d * (%d - %d)", rng.Range(0, 9999), rng.Range(1, 99),
                      rng.Range(0, 500), rng.Range(0, 500));
        break;
    case 1:
        std::snprintf(buf, sizeof buf, "(%d * %d + %d) / %d %% %d", rng.Range(1, 999), rng.Range(1, 999),
                      rng.Range(0, 99), rng.Range(1, 50), rng.Range(1, 13));
        break;
    case 2:
        // The first binary digit is fixed at 1, so the literal lies between 0b1000 and 0b1111, 8
        // to 15.
        std::snprintf(buf, sizeof buf, "0x%X * %d - 0b%d%d%d%d", rng.Range(1, 0xFFFF), rng.Range(1, 64),
                      1, rng.Below(2), rng.Below(2), rng.Below(2));
        break;
    case 3:
        // The minus stands at the start of the statement because IntEvaluator takes a sign only at
        // the start of an expression, not after an operator.
        std::snprintf(buf, sizeof buf, "-%d + ((%d - %d) * (%d + %d))", rng.Range(1, 1000), rng.Range(0, 99),
                      rng.Range(0, 99), rng.Range(0, 99), rng.Range(0, 99));
        break;
    case 4:
        std::snprintf(buf, sizeof buf, "%d * %d * %d", rng.Range(1, 100000), rng.Range(1, 1000),
                      rng.Range(1, 9));
        break;
    default:
        std::snprintf(buf, sizeof buf, "%d %% %d + %d / %d", rng.Range(0, 123456789), rng.Range(1, 1000),
                      rng.Range(0, 99999), rng.Range(1, 77));
        break;
    }
    out += buf;
}

void AppendMixedStatement(std::string& out, Rng& rng)
{
    char buf[200];
    // Both are drawn before the switch, even for cases that do not use them. Moving the draws into
    // the cases would change all the text that follows.
    const int v = rng.Below(VARIABLES);
    const int w = rng.Below(VARIABLES);
    switch (rng.Below(10)) {
    case 0:
    case 1:
        // Two cases of ten lead here, so about a fifth of the statements are integer-only. The
        // callee has appended its text already, hence the return instead of a break, which would
        // append buf unfilled.
        AppendIntegerStatement(out, rng);
        return;
    case 2:
        // Reals are put together from separate integers around the point: 12, 5 and 3 in the
        // pattern of the second number give 12.5e-3.
        std::snprintf(buf, sizeof buf, "(%d.%d + %d.%de-%d) * %d.%d", rng.Range(0, 999), rng.Range(0, 99),
                      rng.Range(0, 9), rng.Range(0, 999), rng.Range(1, 9), rng.Range(0, 99), rng.Range(0, 9));
        break;
    case 3:
        std::snprintf(buf, sizeof buf, "sqrt(%d.%d) + sin(%d.%d) * cos(%d)", rng.Range(0, 999),
                      rng.Range(0, 9), rng.Range(0, 6), rng.Range(0, 99), rng.Range(0, 6));
        break;
    case 4:
        std::snprintf(buf, sizeof buf, "(%d < %d) & (%d.%d >= %d.%d) | !(0x%X = %d)", rng.Range(0, 99),
                      rng.Range(0, 99), rng.Range(0, 9), rng.Range(0, 9), rng.Range(0, 9), rng.Range(0, 9),
                      rng.Range(0, 255), rng.Range(0, 255));
        break;
    case 5:
        // v and w may be the same variable, which then reads its old value before it gets the new
        // one. MakeLargeText has given each a value by then.
        std::snprintf(buf, sizeof buf, "v%d := v%d * %d + %d.%d", v, w, rng.Range(1, 9), rng.Range(0, 99),
                      rng.Range(0, 9));
        break;
    case 6:
        std::snprintf(buf, sizeof buf, "round(v%d * %d.%d) - trunc(v%d / %d)", v, rng.Range(0, 9),
                      rng.Range(0, 99), w, rng.Range(1, 9));
        break;
    case 7:
        // The argument of ln starts at 1.0, so it is never zero or negative, and that of exp ends
        // at 3.9, so its result stays small.
        std::snprintf(buf, sizeof buf, "abs(-%d.%d) + ln(%d.%d) - exp(%d.%d)", rng.Range(0, 99), rng.Range(0, 9),
                      rng.Range(1, 99), rng.Range(0, 9), rng.Range(0, 3), rng.Range(0, 9));
        break;
    case 8:
        // The + 1 keeps the argument of arctan at 1 or more, and so the divisor away from zero.
        std::snprintf(buf, sizeof buf, "v%d := %de%d / arctan(%d.%d + 1)", v, rng.Range(1, 9),
                      rng.Range(0, 12), rng.Range(0, 9), rng.Range(0, 9));
        break;
    default:
        std::snprintf(buf, sizeof buf, "v%d * v%d - 0b%d%d%d1 + v%d == %d.%d", v, w, 1, rng.Below(2),
                      rng.Below(2), w, rng.Range(0, 99), rng.Range(0, 9));
        break;
    }
    out += buf;
}

// Statements separated by ";" until the text reaches its size; with
// variables, they are all given a value first so that any of them may be read.
std::string MakeLargeText(bool integerOnly)
{
    std::string text;
    // The text is below the limit before its last statement, which adds at most 199 characters
    // from buf and the separator, so 256 spare bytes save a reallocation.
    text.reserve(LARGE_TEXT_BYTES + 256);
    // Each text starts its own generator, so its content does not depend on which of the two is
    // built first.
    Rng rng;
    if (!integerOnly) {
        for (int v = 0; v < VARIABLES; ++v) {
            char buf[32];
            // Gives v0 := 1.5, v1 := 2.5 and so on up to v7 := 8.5.
            std::snprintf(buf, sizeof buf, "v%d := %d.5; ", v, v + 1);
            text += buf;
        }
    }
    while (text.size() < LARGE_TEXT_BYTES) {
        if (integerOnly)
            AppendIntegerStatement(text, rng);
        else
            AppendMixedStatement(text, rng);
        // The last statement gets a separator too, so both evaluators must accept a text that ends
        // after a semicolon.
        text += "; ";
    }
    return text;
}

const std::string& LargeText()
{
    static const std::string t = MakeLargeText(false);
    return t;
}

const std::string& LargeIntegerText()
{
    static const std::string t = MakeLargeText(true);
    return t;
}

// ---------------------------------------------------------------------------
// What is timed

// One evaluation as the windows do it.
inline int EvaluateWithEngine(const std::string& text, CalcValue& value, int& position)
{
    CalcOptions options;
    options.useVariables = 1;
    CalcResult result;
    const int rc = CalcEvaluate(text.data(), text.size(), options, nullptr, result);
    value = result.value;
    position = result.errorPosition;
    // Callers take -1 as success and a code of 0 or more as an error. errorCode is looked at only
    // when the call reports failure through a negative rc.
    return rc < 0 ? result.errorCode : -1;
}

inline int EvaluateWithEngine(const std::string& text, CalcValue& result)
{
    int position;
    return EvaluateWithEngine(text, result, position);
}

// Sorts bytes into four classes: white space 0, letters and the underscore 1, digits 2, all others
// 3. Since white space adds nothing, the text "a + 1" sums to 1 + 3 + 2 = 6 in ByteScan.
struct ByteClasses {
    unsigned char cls[256];
    ByteClasses() : cls{}
    {
        for (int c = 0; c < 256; ++c) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
                cls[c] = 1;
            else if (c >= '0' && c <= '9')
                cls[c] = 2;
            else if (c == ' ' || c == '\n' || c == '\t' || c == '\r')
                cls[c] = 0;
            else
                cls[c] = 3;
        }
    }
};
// A namespace-scope object rather than a function's static, which would need a check on each call
// whether it has been built.
const ByteClasses s_byteClasses;

// The floor: one table lookup per byte, summed so the loop must run.
inline uint64_t ByteScan(const std::string& text)
{
    // Read as unsigned, because bytes from 128 up would be negative indexes where char is signed.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    uint64_t sum = 0;
    for (; p < end; ++p)
        sum += s_byteClasses.cls[*p];
    return sum;
}

// Integer-only recursive descent: + - * / % with a leading sign, parentheses,
// decimal, 0x and 0b literals, ";" between statements. 32-bit wrapping as the
// engine does it, so the two can be checked against each other.
class IntEvaluator {
public:
    // Keeps pointers into the text and copies nothing, so the text must outlive the evaluator. It
    // needs no terminating zero.
    IntEvaluator(const char* text, size_t length) : m_p(text), m_end(text + length) {}

    // Runs the statements in turn, each overwriting result, so the value of the last one remains:
    // "1; 2" gives 2. An empty text fails, as Factor finds no digit. After false, result may hold
    // a partial value and must not be used.
    bool Evaluate(int32_t& result)
    {
        for (;;) {
            if (!Expression(result))
                return false;
            Skip();
            if (m_p == m_end)
                return true;
            // Two values with no operator between them, as in "1 2", end here.
            if (*m_p != ';')
                return false;
            ++m_p;
            Skip();
            // A semicolon at the very end is accepted and keeps the value before it; the generated
            // texts end that way.
            if (m_p == m_end)
                return true;
        }
    }

private:
    void Skip()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\n'))
            ++m_p;
    }
    // Moves past blanks but not past the character it returns, so callers step over it with ++m_p
    // once they accept it. The cast keeps bytes from 128 up apart from -1, the end of the text.
    int Peek()
    {
        Skip();
        return m_p < m_end ? static_cast<unsigned char>(*m_p) : -1;
    }

    // The lowest level: terms joined by + and - from left to right. A leading sign applies to the
    // whole first term: in "-(5 - 12) * 4 + 100 / 3 % 5" the first term is -28, negated to 28, and
    // the second is 33 % 5 = 3, which gives 31.
    bool Expression(int32_t& value)
    {
        const int sign = Peek();
        if (sign == '-' || sign == '+')
            ++m_p;
        if (!Term(value))
            return false;
        // Negated as unsigned, since negating -2147483648 as a signed number is undefined; this
        // way it wraps back to itself.
        if (sign == '-')
            value = static_cast<int32_t>(0u - static_cast<uint32_t>(value));
        for (;;) {
            const int op = Peek();
            if (op != '+' && op != '-')
                return true;
            ++m_p;
            int32_t right;
            if (!Term(right))
                return false;
            // Signed overflow is undefined in C++, unsigned arithmetic wraps: 2147483647 + 1
            // becomes -2147483648.
            const uint32_t a = static_cast<uint32_t>(value), b = static_cast<uint32_t>(right);
            value = static_cast<int32_t>(op == '+' ? a + b : a - b);
        }
    }

    // Factors joined by *, / and %, which rank equally and go from left to right: "1024 / 16 % 7"
    // is 64 % 7 = 1.
    bool Term(int32_t& value)
    {
        if (!Factor(value))
            return false;
        for (;;) {
            const int op = Peek();
            if (op != '*' && op != '/' && op != '%')
                return true;
            ++m_p;
            int32_t right;
            if (!Factor(right))
                return false;
            if (op == '*') {
                value = static_cast<int32_t>(static_cast<uint32_t>(value) * static_cast<uint32_t>(right));
            } else if (right == 0) {
                // A zero divisor fails the whole evaluation; it has to be caught before the
                // division, which would be undefined.
                return false;
            } else if (right == -1) {
                // -2147483648 / -1 does not fit in 32 bits and may stop the process, so division
                // by -1 is a wrapping negation instead. The remainder is 0 for any value.
                value = op == '/' ? static_cast<int32_t>(0u - static_cast<uint32_t>(value)) : 0;
            } else {
                value = op == '/' ? value / right : value % right;
            }
        }
    }

    // A parenthesised expression or a literal. Parentheses call back into Expression, so the stack
    // deepens with each level of nesting.
    bool Factor(int32_t& value)
    {
        const int c = Peek();
        if (c == '(') {
            ++m_p;
            if (!Expression(value) || Peek() != ')')
                return false;
            ++m_p;
            return true;
        }
        // Also catches the end of the text, where c is -1, and a sign after an operator, as in "3
        // * -4".
        if (c < '0' || c > '9')
            return false;
        uint32_t acc = 0;
        // The length is tested before m_p[1] is read, so a text that ends in a plain 0 is not read
        // past its end. Only lower-case prefixes count.
        if (c == '0' && m_end - m_p > 1 && (m_p[1] == 'x' || m_p[1] == 'b')) {
            const bool hex = m_p[1] == 'x';
            m_p += 2;
            for (; m_p < m_end; ++m_p) {
                const int d = static_cast<unsigned char>(*m_p);
                // In a binary literal a digit above 1 ends the number. For hex letters, | 0x20
                // folds upper case into lower, so 0xFF is 15 * 16 + 15 = 255.
                if (d >= '0' && d <= '9' && (hex || d <= '1'))
                    acc = acc * (hex ? 16u : 2u) + static_cast<uint32_t>(d - '0');
                else if (hex && ((d | 0x20) >= 'a' && (d | 0x20) <= 'f'))
                    acc = acc * 16u + static_cast<uint32_t>((d | 0x20) - 'a' + 10);
                else
                    break;
            }
        } else {
            for (; m_p < m_end && *m_p >= '0' && *m_p <= '9'; ++m_p)
                acc = acc * 10u + static_cast<uint32_t>(*m_p - '0');
        }
        // acc has wrapped modulo 2^32 if the literal was too long, and its top bit becomes the
        // sign: 4294967295 comes out as -1.
        value = static_cast<int32_t>(acc);
        return true;
    }

    const char* m_p;
    const char* const m_end;
};

// ---------------------------------------------------------------------------
// Checked once, before timing

[[noreturn]] void Fail(const char* what, const std::string& text, int code, int position)
{
    // At most 200 bytes of the text are printed, as it may be one of the 20 MB ones.
    std::fprintf(stderr, "brisko_bench: %s fails (error %d at %d): %.200s\n", what, code, position, text.c_str());
    std::abort();
}

// Evaluates all inputs once and aborts at the first that fails. It also makes the first calls to
// the functions that hold the inputs, so the large texts are built here and not inside a
// benchmark.
void CheckInputs()
{
    g_varTable.RemoveAll();
    for (const std::string& e : FullCorpus()) {
        // Bounds the entries' length so that the time per expression describes short input. Fail
        // prints the length where a position would stand.
        if (e.size() < 10 || e.size() > 200)
            Fail("corpus entry outside 10..200 bytes", e, 0, static_cast<int>(e.size()));
        CalcValue v;
        int position;
        const int code = EvaluateWithEngine(e, v, position);
        if (code >= 0)
            Fail("corpus entry", e, code, position);
    }
    // The integer inputs must mean the same to both evaluators.
    std::vector<std::string> integerInputs = IntegerCorpus();
    // Added to a copy, so that the corpus which the benchmarks time stays short.
    integerInputs.push_back(LargeIntegerText());
    for (const std::string& e : integerInputs) {
        CalcValue v;
        int position;
        const int code = EvaluateWithEngine(e, v, position);
        if (code >= 0)
            Fail("integer input", e, code, position);
        int32_t mine;
        // mine has no value until Evaluate succeeds, so this test must come before the comparison.
        if (!IntEvaluator(e.data(), e.size()).Evaluate(mine))
            Fail("integer evaluator on", e, 0, 0);
        // The tag is compared first: v.i is the result only if the engine kept the value an
        // integer. A real of equal size counts as a disagreement.
        if (v.tag != CV_INTEGER || v.i != mine)
            Fail("integer evaluator disagrees with the engine on", e, 0, 0);
    }
    {
        CalcValue v;
        int position;
        const int code = EvaluateWithEngine(LargeText(), v, position);
        // Shows the surroundings of the error: for position 5000, the 200 bytes from 4900 on.
        // Nearer the start than 100, it begins at 0.
        if (code >= 0)
            Fail("large text", LargeText().substr(position > 100 ? position - 100 : 0, 200), code, position);
    }
    // Leaves no names behind for the benchmarks that follow.
    g_varTable.RemoveAll();
}

// ---------------------------------------------------------------------------
// Benchmarks

void ReportCorpus(benchmark::State& state, const std::vector<std::string>& corpus)
{
    // An iteration is one pass over the corpus, so it counts as n items. With n = 12 and 1000
    // iterations in 1.2 ms, per_expr is 1.2 ms / 12000 = 100 ns.
    const int64_t n = static_cast<int64_t>(corpus.size());
    state.SetItemsProcessed(state.iterations() * n);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(TotalBytes(corpus)));
    // Seconds per expression; printed with an SI prefix (n = ns).
    state.counters["per_expr"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One evaluation of a text, or of every entry of a corpus, by either side;
// the results are kept from the optimiser.
inline void EngineOn(const std::string& text)
{
    CalcValue v;
    int code = EvaluateWithEngine(text, v);
    benchmark::DoNotOptimize(code);
    benchmark::DoNotOptimize(v);
}

inline void EvaluatorOn(const std::string& text)
{
    // Given a value at the start because DoNotOptimize uses it even if the evaluation fails early.
    int32_t v = 0;
    bool ok = IntEvaluator(text.data(), text.size()).Evaluate(v);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(v);
}

inline void EngineOver(const std::vector<std::string>& corpus)
{
    for (const std::string& e : corpus)
        EngineOn(e);
}

inline void EvaluatorOver(const std::vector<std::string>& corpus)
{
    for (const std::string& e : corpus)
        EvaluatorOn(e);
}

void BM_Corpus_Engine(benchmark::State& state)
{
    const std::vector<std::string>& corpus = FullCorpus();
    // Emptied before the timed loop and again after it, so neither this benchmark nor the next one
    // meets names left by another.
    g_varTable.RemoveAll();
    // The table keeps the corpus's few names between passes, as it keeps a
    // user's variables between evaluations; reassigning them does not grow it.
    for (auto _ : state) {
        EngineOver(corpus);
    }
    g_varTable.RemoveAll();
    ReportCorpus(state, corpus);
}

void BM_Corpus_ByteScan(benchmark::State& state)
{
    const std::vector<std::string>& corpus = FullCorpus();
    for (auto _ : state) {
        // Scans entry by entry instead of one joined text, so the cost of walking the corpus is
        // included, as it is for the engine.
        for (const std::string& e : corpus) {
            uint64_t sum = ByteScan(e);
            benchmark::DoNotOptimize(sum);
        }
    }
    ReportCorpus(state, corpus);
}

// The integer entries name no variables, so this one has no need to empty g_varTable.
void BM_IntCorpus_Engine(benchmark::State& state)
{
    const std::vector<std::string>& corpus = IntegerCorpus();
    for (auto _ : state) {
        EngineOver(corpus);
    }
    ReportCorpus(state, corpus);
}

// Same input and same report as BM_IntCorpus_Engine, so their per_expr figures can be set side by
// side.
void BM_IntCorpus_HandRD(benchmark::State& state)
{
    const std::vector<std::string>& corpus = IntegerCorpus();
    for (auto _ : state) {
        EvaluatorOver(corpus);
    }
    ReportCorpus(state, corpus);
}

void BM_Text20MB_Engine(benchmark::State& state)
{
    // Fetched ahead of the loop, so the timed part holds the evaluation alone.
    const std::string& text = LargeText();
    g_varTable.RemoveAll();
    // The text assigns v0 to v7 before it reads them, so values left by one pass do not alter the
    // work of the next.
    for (auto _ : state)
        EngineOn(text);
    g_varTable.RemoveAll();
    // Only bytes are reported: the text counts as one evaluation, and its statements are not
    // counted.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_Text20MB_ByteScan(benchmark::State& state)
{
    const std::string& text = LargeText();
    for (auto _ : state) {
        uint64_t sum = ByteScan(text);
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_IntText20MB_Engine(benchmark::State& state)
{
    const std::string& text = LargeIntegerText();
    for (auto _ : state)
        EngineOn(text);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_IntText20MB_HandRD(benchmark::State& state)
{
    const std::string& text = LargeIntegerText();
    for (auto _ : state)
        EvaluatorOn(text);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The engine and the integer-only evaluator timed back to back, round after
// round, on the same input. This machine's speed wanders by half within
// seconds, so two medians taken apart can differ by a third where the
// neighbours of one round do not: the median of the rounds' ratios is the
// steadier figure. Counter "ratio": the engine's time over the evaluator's.
template <class Engine, class Floor>
void TimePairs(benchmark::State& state, Engine engine, Floor floor)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> ratios;
    // One iteration is one round with both sides in it, so the time the library prints is their
    // sum; only the counter tells them apart.
    for (auto _ : state) {
        const Clock::time_point a = Clock::now();
        engine();
        // This reading ends the engine's span and starts the evaluator's, so no gap lies between
        // them. Storing the ratio comes after c and falls in neither.
        const Clock::time_point b = Clock::now();
        floor();
        const Clock::time_point c = Clock::now();
        ratios.push_back(std::chrono::duration<double>(b - a).count()
                         / std::chrono::duration<double>(c - b).count());
    }
    std::sort(ratios.begin(), ratios.end());
    // With an even number of rounds this takes the upper of the two middle ratios: of 1.8, 2.0,
    // 2.1 and 2.6 it is 2.1. Zero stands for no rounds at all.
    state.counters["ratio"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
}

void BM_IntCorpus_Paired(benchmark::State& state)
{
    const std::vector<std::string>& corpus = IntegerCorpus();
    // Sixteen passes a side, so that reading the clock is lost in the work.
    const int passes = 16;
    // Both sides must make the same number of passes, or the ratio would be off by that factor.
    // Here each runs 16 * 12 = 192 expressions a round.
    TimePairs(
        state,
        [&] {
            for (int n = 0; n < passes; ++n)
                EngineOver(corpus);
        },
        [&] {
            for (int n = 0; n < passes; ++n)
                EvaluatorOver(corpus);
        });
}

void BM_IntText20MB_Paired(benchmark::State& state)
{
    const std::string& text = LargeIntegerText();
    // One pass a side is enough here, since 20 MB of work dwarfs the reading of the clock.
    TimePairs(state, [&] { EngineOn(text); }, [&] { EvaluatorOn(text); });
}

// These lines only register the functions; they run later, from main. The large texts are reported
// in milliseconds because the default unit is nanoseconds.
BENCHMARK(BM_Corpus_Engine);
BENCHMARK(BM_Corpus_ByteScan);
BENCHMARK(BM_IntCorpus_Engine);
BENCHMARK(BM_IntCorpus_HandRD);
BENCHMARK(BM_Text20MB_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text20MB_ByteScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntText20MB_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntText20MB_HandRD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IntCorpus_Paired);
BENCHMARK(BM_IntText20MB_Paired)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Takes the library's own options out of argv, so whatever is left is unknown and ends the
    // program before the long check of the inputs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Has to come before the benchmarks run, which do not look at error codes themselves.
    CheckInputs();
    // The context is printed ahead of the results, so it must be complete before the run starts.
    benchmark::AddCustomContext("corpus_expressions", std::to_string(FullCorpus().size()));
    benchmark::AddCustomContext("corpus_bytes", std::to_string(TotalBytes(FullCorpus())));
    benchmark::AddCustomContext("int_corpus_expressions", std::to_string(IntegerCorpus().size()));
    // The real length, which may lie a little above LARGE_TEXT_BYTES.
    benchmark::AddCustomContext("large_text_bytes", std::to_string(LargeText().size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
