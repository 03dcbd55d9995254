// brisko-eval: evaluates texts of the calculator's language from the command
// line or standard input, one result per text.

#include "CalcEngine.h"
#include "CalcText.h"
#include "VarTable.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const s_usage =
    "Usage: brisko-eval [-v|--use-variables] [-a|--auto-define] [--json] [--all]\n"
    "                   [--format answer|list|instant] [--] [TEXT ...]\n";

const char* const s_help =
    "Evaluate each TEXT as one text of Brisko's expression language, in order;\n"
    "variables persist from one text to the next. Without TEXT, each line of\n"
    "standard input is one text (empty lines are skipped).\n"
    "\n"
    "  -v, --use-variables   identifiers may name variables\n"
    "  -a, --auto-define     reading an unknown variable defines it as 0\n"
    "      --all             the whole of standard input is one text\n"
    "      --format FORMAT   answer (default): the answer field's text\n"
    "                        list: the variable list's value text\n"
    "                        instant: the instant popup's line\n"
    "      --json            one JSON object per text\n"
    "      --help            show this help and exit\n"
    "      --version         show the version and exit\n"
    "\n"
    "Exit status: 0 when every text succeeded, 1 when any failed, 2 on a usage error.\n"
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

// Evaluates one text and prints its line; true when it succeeded.
bool EvaluateOne(const Options& options, const char* text, std::string& out)
{
    CCharReader reader(text, std::strlen(text));
    CCalcEngine engine(&reader, nullptr);
    engine.SetUseVariables(options.bUseVariables);
    engine.SetAutoDefine(options.format == FORMAT_INSTANT ? 0 : options.bAutoDefine);
    CalcValue value;
    const int ok = engine.Evaluate(value) >= 0;
    const int code = engine.GetErrorCode();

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
    char payload[40];
    if (value.tag == CV_REAL)
        std::snprintf(payload, sizeof payload, "%.17g", value.d);
    else
        std::snprintf(payload, sizeof payload, "%d", static_cast<int>(value.i));
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, ",\"error\":%d,\"position\":%d}\n", code, engine.GetErrorPosition());
    out += ok ? "{\"ok\":true,\"tag\":\"" : "{\"ok\":false,\"tag\":\"";
    out += TagName(value.tag);
    out += "\",\"value\":";
    JsonString(out, payload);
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
            std::puts("brisko-eval (Brisko) 1.0");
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
    if (first < argc) {
        for (int a = first; a < argc; ++a) {
            allOk &= EvaluateOne(options, argv[a], out);
            writeFailed |= !WriteAll(out);
        }
    } else if (options.bAll) {
        std::string text;
        char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0)
            text.append(chunk, n);
        allOk = EvaluateOne(options, text.c_str(), out);
        writeFailed |= !WriteAll(out);
    } else {
        char* line = nullptr;
        size_t capacity = 0;
        ssize_t length;
        while ((length = getline(&line, &capacity, stdin)) >= 0) {
            if (length > 0 && line[length - 1] == '\n')
                line[--length] = '\0';
            if (length > 0 && line[length - 1] == '\r')
                line[--length] = '\0';
            if (length == 0)
                continue;
            allOk &= EvaluateOne(options, line, out);
            writeFailed |= !WriteAll(out);
        }
        std::free(line);
    }
    if (std::fflush(stdout) != 0 || writeFailed) {
        std::fprintf(stderr, "brisko-eval: cannot write the results: %s\n", std::strerror(errno));
        return 1;
    }
    return allOk ? 0 : 1;
}
