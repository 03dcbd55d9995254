// brisko-eval: evaluates texts of the calculator's language from the command
// line or standard input, one result per text.

#include "BriskoVersion.h"
#include "CalcEngine.h"
#include "CalcText.h"
#include "VarTable.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const s_usage =
    "Usage: brisko-eval [-v|--use-variables] [-a|--auto-define] [--json] [--all]\n"
    "                   [--format answer|list|instant] [--] [TEXT|- ...]\n";

const char* const s_help =
    "Evaluate each TEXT as one text of Brisko's expression language, in order;\n"
    "variables persist from one text to the next. A TEXT of - reads standard\n"
    "input at that point, each line one text; without TEXT, standard input is\n"
    "read as if - were given, and a second - finds it at its end. An empty or\n"
    "blank line (spaces and tabs only) is answered with an empty line, so there\n"
    "is one answer line per line read.\n"
    "\n"
    "  -v, --use-variables   identifiers may name variables\n"
    "  -a, --auto-define     reading an unknown variable defines it as 0\n"
    "      --all             the whole of standard input is one text, not one\n"
    "                        per line; the empty text at a second -\n"
    "      --format FORMAT   answer (default): the answer field's text\n"
    "                        list: the variable list's value text\n"
    "                        instant: the instant popup's line\n"
    "      --json            one JSON object per text: ok, tag, value, text,\n"
    "                        error, position; a line of standard input has its\n"
    "                        number as \"line\" first; a failed text or a blank\n"
    "                        line has \"tag\":\"none\",\"value\":null\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when every text succeeded, 1 when any failed, 2 on a usage\n"
    "error, a read error or a text too long to evaluate.\n"
    "Example: brisko-eval -v 'r := 2.5' '3.14159 * r * r'\n";

enum Format { FORMAT_ANSWER, FORMAT_LIST, FORMAT_INSTANT };

struct Options {
    int bUseVariables = 0;
    int bAutoDefine = 0;
    bool bJson = false;
    bool bAll = false;
    Format format = FORMAT_ANSWER;
};

// Without a dialog to ask, a variable defined by being read starts as 0, as
// it does in the variable list with its prompt off.
int DefineWithoutPrompt(const char*, CalcValue& value, void*, int)
{
    if (value.tag == CV_NONE)
        value = CalcValue::Integer(0);
    return 1;
}

const char* TagName(int tag)
{
    switch (tag) {
    case CV_INTEGER: return "integer";
    case CV_REAL:    return "real";
    case CV_BOOLEAN: return "boolean";
    default:         return "none";
    }
}

// Valid UTF-8 passes as it is; any other byte is written as \u00XX.
void JsonString(std::string& out, const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    out += '"';
    while (*p) {
        const unsigned char c = *p;
        if (c < 0x80) {
            switch (c) {
            case '"':  out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char esc[8];
                    std::snprintf(esc, sizeof esc, "\\u%04x", c);
                    out += esc;
                } else {
                    out += static_cast<char>(c);
                }
            }
            ++p;
            continue;
        }
        int length = 0;
        uint32_t cp = 0;
        if (c >= 0xC2 && c <= 0xDF) { length = 2; cp = c & 0x1Fu; }
        else if (c >= 0xE0 && c <= 0xEF) { length = 3; cp = c & 0x0Fu; }
        else if (c >= 0xF0 && c <= 0xF4) { length = 4; cp = c & 0x07u; }
        bool valid = length > 0;
        for (int k = 1; valid && k < length; ++k) {
            if ((p[k] & 0xC0) != 0x80)
                valid = false;
            else
                cp = (cp << 6) | (p[k] & 0x3Fu);
        }
        if (valid) {
            // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
            const uint32_t minimum = length == 3 ? 0x800u : length == 4 ? 0x10000u : 0x80u;
            valid = cp >= minimum && cp <= 0x10FFFFu && !(cp >= 0xD800u && cp <= 0xDFFFu);
        }
        if (valid) {
            out.append(reinterpret_cast<const char*>(p), static_cast<size_t>(length));
            p += length;
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
            ++p;
        }
    }
    out += '"';
}

// Opens a JSON object; a line of standard input names its number first, so
// that an answer can be matched to its line without counting.
void JsonStart(std::string& out, long line)
{
    out += '{';
    if (line > 0) {
        char key[32];
        std::snprintf(key, sizeof key, "\"line\":%ld,", line);
        out += key;
    }
}

// A line of only spaces and tabs, after its CR: nothing to evaluate. A NUL
// byte makes it no blank line, though the engine's text ends there.
bool IsBlank(const char* text, size_t length)
{
    for (size_t k = 0; k < length; ++k)
        if (text[k] != ' ' && text[k] != '\t')
            return false;
    return true;
}

// A blank line still gets its line, empty, to keep the answers in step with
// the input; it is no failure.
void AnswerBlank(const Options& options, long line, std::string& out)
{
    out.clear();
    if (options.bJson) {
        JsonStart(out, line);
        out += "\"ok\":true,\"tag\":\"none\",\"value\":null,\"text\":\"\",\"error\":0,\"position\":0}";
    }
    out += '\n';
}

// Evaluates one text and prints its line, with line > 0 the number of its
// line of standard input; true when it succeeded.
bool EvaluateOne(const Options& options, const char* text, long line, std::string& out)
{
    CalcOptions calc;
    calc.useVariables = options.bUseVariables;
    calc.autoDefine = options.format == FORMAT_INSTANT ? 0 : options.bAutoDefine;
    CalcResult result;
    const int ok = CalcEvaluate(text, std::strlen(text), calc, nullptr, result) >= 0;
    const CalcValue& value = result.value;
    const int code = result.errorCode;

    char shown[DISPLAY_TEXT_SIZE];
    switch (options.format) {
    case FORMAT_ANSWER:
        FormatAnswerText(ok, value, code, shown, sizeof shown);
        break;
    case FORMAT_LIST:
        if (ok)
            FormatListValue(value, shown, sizeof shown);
        else
            FormatAnswerText(ok, value, code, shown, sizeof shown);
        break;
    case FORMAT_INSTANT:
        FormatInstantText(text, ok, value, code, shown, sizeof shown);
        break;
    }

    out.clear();
    if (!options.bJson) {
        out += shown;
        out += '\n';
        return ok;
    }
    JsonStart(out, line);
    if (ok) {
        char payload[40];
        if (value.tag == CV_REAL)
            std::snprintf(payload, sizeof payload, "%.17g", value.d);
        else
            std::snprintf(payload, sizeof payload, "%d", static_cast<int>(value.i));
        out += "\"ok\":true,\"tag\":\"";
        out += TagName(value.tag);
        out += "\",\"value\":";
        JsonString(out, payload);
    } else {
        // What a failed text leaves in its value is wherever the engine
        // stopped, not a result.
        out += "\"ok\":false,\"tag\":\"none\",\"value\":null";
    }
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, ",\"error\":%d,\"position\":%d}\n", code, result.errorPosition);
    out += ",\"text\":";
    JsonString(out, shown);
    out += numbers;
    return ok;
}

int Usage(const char* message, const char* argument)
{
    std::fprintf(stderr, "brisko-eval: %s%s%s\n%s", message, argument ? " " : "", argument ? argument : "", s_usage);
    return 2;
}

bool ParseFormat(const char* name, Format& format)
{
    if (std::strcmp(name, "answer") == 0) format = FORMAT_ANSWER;
    else if (std::strcmp(name, "list") == 0) format = FORMAT_LIST;
    else if (std::strcmp(name, "instant") == 0) format = FORMAT_INSTANT;
    else return false;
    return true;
}

// An argument is an option when it starts with "--" or with "-" and a letter;
// "-2+3" and "-(1)" are texts.
bool LooksLikeOption(const char* arg)
{
    if (arg[0] != '-')
        return false;
    if (arg[1] == '-')
        return true;
    return (arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z');
}

bool WriteAll(const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
}

// The engine counts positions in an int, and the end of a text is read as
// one more character: a longer text would report negative positions.
const size_t s_maxText = static_cast<size_t>(INT_MAX) - 1;

// Standard input through a buffer of our own, so that lines are evaluated
// where they lie and we know when the next read may wait: the answers
// written so far go out first, and brisko-eval works as a filter in a pipe
// without paying a write for every line of a big input.
class CInput {
public:
    CInput() : m_buffer(static_cast<char*>(std::malloc(s_initialSize))), m_size(s_initialSize) {}
    ~CInput() { std::free(m_buffer); }
    CInput(const CInput&) = delete;
    CInput& operator=(const CInput&) = delete;

    enum { LINE = 1, END = 0, READ_ERROR = -1, TOO_LONG = -2 };

    // The next line without its line break and one CR before it, ended by
    // NUL in place; the last line may lack its line break.
    int NextLine(char*& line, size_t& length);
    // The whole of the rest of the input, ended by NUL.
    int All(char*& text, size_t& length);

    int Error() const { return m_errno; }
    long LineNumber() const { return m_lineNumber; }

private:
    static const size_t s_initialSize = 65536;

    int Fill();

    char* m_buffer;
    size_t m_size;          // bytes allocated; one is kept for the NUL
    size_t m_start = 0;     // first byte not yet handed out
    size_t m_end = 0;       // end of the bytes read
    bool m_bEnd = false;
    int m_errno = 0;
    long m_lineNumber = 0;
};

// Reads once more after the bytes held, moving them to the front or growing
// the buffer when there is no room. 1: bytes read; END; READ_ERROR; TOO_LONG
// when the bytes held are already more than a text may have.
int CInput::Fill()
{
    if (m_start > 0) {
        std::memmove(m_buffer, m_buffer + m_start, m_end - m_start);
        m_end -= m_start;
        m_start = 0;
    }
    // A text of s_maxText bytes may come with a CR and a line break.
    const size_t limit = s_maxText + 3;
    if (m_end + 1 >= m_size) {
        if (m_size >= limit)
            return TOO_LONG;
        const size_t size = m_size * 2 < limit ? m_size * 2 : limit;
        char* grown = static_cast<char*>(std::realloc(m_buffer, size));
        if (!grown) {
            m_errno = ENOMEM;
            return READ_ERROR;
        }
        m_buffer = grown;
        m_size = size;
    }
    // Only a read that would wait pays for writing out the answers.
    pollfd input = { 0, POLLIN, 0 };
    if (poll(&input, 1, 0) <= 0)
        std::fflush(stdout);
    for (;;) {
        const ssize_t n = read(0, m_buffer + m_end, m_size - 1 - m_end);
        if (n > 0) {
            m_end += static_cast<size_t>(n);
            return 1;
        }
        if (n == 0) {
            m_bEnd = true;
            return END;
        }
        // Input left non-blocking by whoever made it: wait for it as for any other.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            poll(&input, 1, -1);
        else if (errno != EINTR) {
            m_errno = errno;
            return READ_ERROR;
        }
    }
}

int CInput::NextLine(char*& line, size_t& length)
{
    size_t scanned = m_start;   // bytes already searched for a line break
    for (;;) {
        char* const newline = static_cast<char*>(std::memchr(m_buffer + scanned, '\n', m_end - scanned));
        if (newline || (m_bEnd && m_end > m_start)) {
            char* const first = m_buffer + m_start;
            char* const last = newline ? newline : m_buffer + m_end;
            m_start = newline ? static_cast<size_t>(newline - m_buffer) + 1 : m_end;
            ++m_lineNumber;
            length = static_cast<size_t>(last - first);
            if (length > 0 && first[length - 1] == '\r')
                --length;
            if (length > s_maxText)
                return TOO_LONG;
            first[length] = '\0';
            line = first;
            return LINE;
        }
        if (m_bEnd)
            return END;
        scanned = m_end - m_start;
        const int filled = Fill();
        if (filled == TOO_LONG)
            ++m_lineNumber;
        if (filled < 0)
            return filled;
        scanned += m_start;
    }
}

int CInput::All(char*& text, size_t& length)
{
    while (!m_bEnd) {
        const int filled = Fill();
        if (filled < 0)
            return filled;
    }
    length = m_end - m_start;
    if (length > s_maxText)
        return TOO_LONG;
    m_buffer[m_end] = '\0';
    text = m_buffer + m_start;
    m_start = m_end;
    return LINE;
}

// Evaluates standard input from where it stands: each line, or with --all
// the rest of it as one text. CInput::END when done, else what went wrong.
int EvaluateInput(const Options& options, CInput& input, bool& allOk, bool& writeFailed, std::string& out)
{
    char* text = nullptr;
    size_t length = 0;
    int got;
    if (options.bAll) {
        got = input.All(text, length);
        if (got != CInput::LINE)
            return got;
        allOk &= EvaluateOne(options, text, 0, out);
        writeFailed |= !WriteAll(out);
        return CInput::END;
    }
    while ((got = input.NextLine(text, length)) == CInput::LINE) {
        if (IsBlank(text, length))
            AnswerBlank(options, input.LineNumber(), out);
        else
            allOk &= EvaluateOne(options, text, input.LineNumber(), out);
        writeFailed |= !WriteAll(out);
    }
    return got;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    int first = 1;
    for (; first < argc; ++first) {
        const char* arg = argv[first];
        if (std::strcmp(arg, "--") == 0) {
            ++first;
            break;
        }
        if (!LooksLikeOption(arg))
            break;
        if (std::strcmp(arg, "--help") == 0) {
            std::fputs(s_usage, stdout);
            std::fputs(s_help, stdout);
            return 0;
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::puts("brisko-eval (Brisko) " BRISKO_VERSION);
            return 0;
        }
        if (std::strcmp(arg, "--use-variables") == 0) { options.bUseVariables = 1; continue; }
        if (std::strcmp(arg, "--auto-define") == 0) { options.bAutoDefine = 1; continue; }
        if (std::strcmp(arg, "--json") == 0) { options.bJson = true; continue; }
        if (std::strcmp(arg, "--all") == 0) { options.bAll = true; continue; }
        if (std::strncmp(arg, "--format=", 9) == 0) {
            if (!ParseFormat(arg + 9, options.format))
                return Usage("unknown format:", arg + 9);
            continue;
        }
        if (std::strcmp(arg, "--format") == 0) {
            if (first + 1 >= argc)
                return Usage("--format needs a value", nullptr);
            if (!ParseFormat(argv[++first], options.format))
                return Usage("unknown format:", argv[first]);
            continue;
        }
        if (arg[1] == '-')
            return Usage("unknown option:", arg);
        // Short options may be bundled: -va.
        for (const char* f = arg + 1; *f; ++f) {
            if (*f == 'v') options.bUseVariables = 1;
            else if (*f == 'a') options.bAutoDefine = 1;
            else return Usage("unknown option:", arg);
        }
    }

    SetDefineHook(DefineWithoutPrompt);

    bool allOk = true;
    bool writeFailed = false;
    std::string out;
    CInput input;
    // Without TEXT, standard input is read as if "-" were the one text.
    const int count = first < argc ? argc - first : 1;
    for (int a = 0; a < count; ++a) {
        const char* const arg = first < argc ? argv[first + a] : "-";
        if (std::strcmp(arg, "-") != 0) {
            allOk &= EvaluateOne(options, arg, 0, out);
            writeFailed |= !WriteAll(out);
            continue;
        }
        const int got = EvaluateInput(options, input, allOk, writeFailed, out);
        if (got < 0) {
            // What was answered before stays answered.
            std::fflush(stdout);
            if (got == CInput::READ_ERROR)
                std::fprintf(stderr, "brisko-eval: cannot read standard input: %s\n", std::strerror(input.Error()));
            else if (options.bAll)
                std::fprintf(stderr, "brisko-eval: standard input is longer than %zu bytes, the most one text "
                                     "can have: not evaluated\n", s_maxText);
            else
                std::fprintf(stderr, "brisko-eval: line %ld of standard input is longer than %zu bytes, the most "
                                     "one text can have: not evaluated\n", input.LineNumber(), s_maxText);
            return 2;
        }
    }
    // A flush before a read may have failed already: the error stays set.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || writeFailed) {
        std::fprintf(stderr, "brisko-eval: cannot write the results: %s\n", std::strerror(errno));
        return 1;
    }
    return allOk ? 0 : 1;
}
