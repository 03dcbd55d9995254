// brisko-eval's contract, checked through the built binary: what a user or a
// script sees on standard output, standard error and in the exit status.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Result {
    std::string out;
    std::string err;
    int status = -1;   // exit status, or -1 when the process did not exit normally
};

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<char*> MakeArgv(const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(BRISKO_EVAL_PATH));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Named after this process: ctest runs the cases side by side.
std::string TempPrefix()
{
    return ::testing::TempDir() + "brisko-cli-" + std::to_string(getpid()) + "-";
}

// Standard input from the file or directory at inPath; the two outputs go
// through files, so that texts of many megabytes can neither fill a pipe nor
// deadlock the test.
Result EvalFrom(const std::vector<std::string>& args, const std::string& inPath)
{
    const std::string outPath = TempPrefix() + "out";
    const std::string errPath = TempPrefix() + "err";
    std::vector<char*> argv = MakeArgv(args);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, BRISKO_EVAL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);

    Result r;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << BRISKO_EVAL_PATH;
        return r;
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.out = ReadFile(outPath);
    r.err = ReadFile(errPath);
    for (const std::string& path : { outPath, errPath })
        std::remove(path.c_str());
    return r;
}

Result Eval(const std::vector<std::string>& args, const std::string& input = std::string())
{
    const std::string inPath = TempPrefix() + "in";
    {
        std::ofstream in(inPath, std::ios::binary | std::ios::trunc);
        in.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    Result r = EvalFrom(args, inPath);
    std::remove(inPath.c_str());
    return r;
}

// brisko-eval with all three of its files on pipes of ours, for input that
// arrives while it runs.
struct Piped {
    pid_t pid = -1;
    int in = -1;    // its standard input
    int out = -1;   // its standard output
    int err = -1;
};

Piped StartPiped(const std::vector<std::string>& args)
{
    // A writer that finds brisko-eval gone gets EPIPE, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2], err[2];
    Piped p;
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe";
        return p;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    for (int fd : { in[0], in[1], out[0], out[1], err[0], err[1] })
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char*> argv = MakeArgv(args);
    if (posix_spawn(&p.pid, BRISKO_EVAL_PATH, &actions, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot run " << BRISKO_EVAL_PATH;
        p.pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Gigabytes of input in fewer, larger reads.
    fcntl(in[1], F_SETPIPE_SZ, 1 << 20);
    p.in = in[1];
    p.out = out[0];
    p.err = err[0];
    return p;
}

std::string ReadToEnd(int fd)
{
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(n));
    close(fd);
    return text;
}

// Ends the input (when still open), reads what is left and waits for the end.
Result FinishPiped(Piped& p)
{
    Result r;
    if (p.in >= 0)
        close(p.in);
    r.out = ReadToEnd(p.out);
    r.err = ReadToEnd(p.err);
    int wstatus = 0;
    while (p.pid > 0 && waitpid(p.pid, &wstatus, 0) < 0) {
    }
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    return r;
}

// Writes count bytes: text, then blanks.
bool WriteTextAndBlanks(int fd, const std::string& text, size_t count)
{
    std::string chunk = text;
    chunk.resize(1u << 20, ' ');
    size_t written = 0;
    while (written < count) {
        const size_t n = std::min(chunk.size(), count - written);
        const ssize_t w = write(fd, chunk.data(), n);
        if (w <= 0)
            return false;
        written += static_cast<size_t>(w);
        if (written >= text.size())
            chunk.assign(chunk.size(), ' ');
    }
    return true;
}

// The whole of standard input as one text.
Result RunAll(const std::string& text, std::vector<std::string> options = {})
{
    options.push_back("--all");
    return Eval(options, text);
}

// The escapes of bytes outside UTF-8 may be written in either case.
std::string LowerEscapes(std::string s)
{
    for (size_t p = s.find("\\u00"); p != std::string::npos; p = s.find("\\u00", p + 1))
        for (size_t k = p + 4; k < p + 6 && k < s.size(); ++k)
            s[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[k])));
    return s;
}

// The fields of one JSON line, strings kept as written (escapes included).
struct JsonLine {
    long line = 0;            // 0 when the object has no line key
    bool ok = false;
    bool valueNull = false;   // value is null, not a string
    std::string tag, value, text;
    long error = 0, position = 0;
};

// Reads a line of exactly the contract's shape: the keys in their order,
// nothing else, and the line break at the end.
bool ParseJsonLine(const std::string& line, JsonLine& j)
{
    size_t p = 0;
    auto literal = [&](const char* s) {
        const size_t n = std::strlen(s);
        if (line.compare(p, n, s) != 0)
            return false;
        p += n;
        return true;
    };
    auto quoted = [&](std::string& out) {
        if (!literal("\""))
            return false;
        const size_t start = p;
        while (p < line.size() && line[p] != '"')
            p += line[p] == '\\' ? 2 : 1;
        if (p >= line.size())
            return false;
        out = line.substr(start, p - start);
        ++p;
        return true;
    };
    auto number = [&](long& out) {
        const char* begin = line.c_str() + p;
        char* end = nullptr;
        out = std::strtol(begin, &end, 10);
        if (end == begin)
            return false;
        p += static_cast<size_t>(end - begin);
        return true;
    };
    if (!literal("{"))
        return false;
    if (literal("\"line\":") && !(number(j.line) && literal(",")))
        return false;
    if (!literal("\"ok\":"))
        return false;
    if (literal("true"))
        j.ok = true;
    else if (literal("false"))
        j.ok = false;
    else
        return false;
    if (!(literal(",\"tag\":") && quoted(j.tag) && literal(",\"value\":")))
        return false;
    j.valueNull = literal("null");
    if (!j.valueNull && !quoted(j.value))
        return false;
    return literal(",\"text\":") && quoted(j.text) && literal(",\"error\":") && number(j.error) &&
           literal(",\"position\":") && number(j.position) && literal("}\n") && p == line.size();
}

// One JSON line of a failed text: no value, and no line key for a text
// that is not a line of standard input.
void ExpectFailureJson(const std::string& line, const std::string& text, long error, long position)
{
    JsonLine j;
    ASSERT_TRUE(ParseJsonLine(line, j)) << line;
    EXPECT_EQ(j.line, 0) << line;
    EXPECT_FALSE(j.ok) << line;
    EXPECT_EQ(j.tag, "none") << line;
    EXPECT_TRUE(j.valueNull) << line;
    EXPECT_EQ(j.text, text) << line;
    EXPECT_EQ(j.error, error) << line;
    EXPECT_EQ(j.position, position) << line;
}

// The object of a blank line of standard input.
std::string BlankJson(long line)
{
    return "{\"line\":" + std::to_string(line) +
           ",\"ok\":true,\"tag\":\"none\",\"value\":null,\"text\":\"\",\"error\":0,\"position\":0}\n";
}

// --- Texts, variables and standard input ------------------------------------

TEST(CliTexts, ArgumentsAreEvaluatedInOrderAndShareVariables)
{
    const Result r = Eval({"-v", "x := 2", "y := x * 3", "x + y", "y / 0", "x - 1"});
    EXPECT_EQ(r.out, "2\n6\n8\nDivision By Zero\n1\n");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
}

TEST(CliTexts, AnAssignmentBeforeAFailureStaysDone)
{
    const Result r = Eval({"-v", "x := 1; 1/0", "x", "z := 1/0", "z"});
    EXPECT_EQ(r.out, "Division By Zero\n1\nDivision By Zero\nIllegal Variable\n");
}

TEST(CliStdin, EachLineIsOneTextAndBlankLinesAnswerEmpty)
{
    // CRLF, a CR-only line, empty lines, a missing final line break and a CR
    // inside a line (a blank to the scanner).
    const Result r = Eval({"-v"}, "x := 5\r\n\r\n\nx + 1\n\r\n1\r+\r2\r\n\n2 * x");
    EXPECT_EQ(r.out, "5\n\n\n6\n\n3\n\n10\n");
    EXPECT_EQ(r.status, 0);
}

TEST(CliStdin, BlankLinesKeepTheAnswersInStepInEveryForm)
{
    // Spaces and tabs make a blank line, with or without its CR; the texts
    // after blank lines still see the variables set before them.
    const std::string input = "x := 2.0\n\n \t \r\n\t\n1/0\nx * 2\n   \n";
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"-v"}, "2\n\n\n\nDivision By Zero\n4\n\n"},
        {{"-v", "--format", "list"}, "2.\n\n\n\nDivision By Zero\n4.\n\n"},
        {{"-v", "--format", "instant"}, "x := 2.0: 2\n\n\n\n1/0: Division By Zero\nx * 2: 4\n\n"},
        {{"-v", "--json"},
         R"({"line":1,"ok":true,"tag":"real","value":"2","text":"2","error":0,"position":9})" "\n" +
         BlankJson(2) + BlankJson(3) + BlankJson(4) +
         R"({"line":5,"ok":false,"tag":"none","value":null,"text":"Division By Zero","error":6,"position":4})" "\n"
         R"({"line":6,"ok":true,"tag":"real","value":"4","text":"4","error":0,"position":6})" "\n" +
         BlankJson(7)},
        {{"-v", "--json", "--format", "instant"},
         R"({"line":1,"ok":true,"tag":"real","value":"2","text":"x := 2.0: 2","error":0,"position":9})" "\n" +
         BlankJson(2) + BlankJson(3) + BlankJson(4) +
         R"({"line":5,"ok":false,"tag":"none","value":null,"text":"1/0: Division By Zero","error":6,"position":4})" "\n"
         R"({"line":6,"ok":true,"tag":"real","value":"4","text":"x * 2: 4","error":0,"position":6})" "\n" +
         BlankJson(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Result r = Eval(c.args, input);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, 1);   // the division, not the blank lines
        EXPECT_EQ(r.err, "");
    }
    // Blank lines alone are no failure; a NUL byte is not blank, though the
    // text it starts is empty to the engine.
    struct StatusCase {
        std::string input;
        std::string out;
        int status;
    };
    const StatusCase statusCases[] = {
        {" \n\t\t\n\r\n", "\n\n\n", 0},
        {std::string("\0 \n", 3), "Beg Factor\n", 1},
    };
    for (const StatusCase& c : statusCases) {
        SCOPED_TRACE(c.out);
        const Result r = Eval({}, c.input);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
    }
}

TEST(CliStdin, OnlyOneTrailingCrIsStripped)
{
    // The second CR is left to the scanner, which reads it as a blank; a
    // line of two CRs is therefore a text of blanks, not an empty line.
    const Result r = Eval({}, "7\r\r\n\r\r\n");
    EXPECT_EQ(r.out, "7\nBeg Factor\n");
    EXPECT_EQ(r.status, 1);
}

TEST(CliStdin, EmptyInputEvaluatesNothing)
{
    const Result r = Eval({}, "");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 0);
    // Blank lines are still answered, each with an empty line.
    const Result blank = Eval({}, "\n\r\n\n");
    EXPECT_EQ(blank.out, "\n\n\n");
    EXPECT_EQ(blank.status, 0);
}

TEST(CliStdin, AllMakesTheWholeInputOneText)
{
    const Result r = RunAll("x := 4;\ny := x + 1,\r\n x * y # a comment\n", {"-v"});
    EXPECT_EQ(r.out, "20\n");
    EXPECT_EQ(r.status, 0);
    // The empty input is one empty text.
    const Result empty = RunAll("");
    EXPECT_EQ(empty.out, "Beg Factor\n");
    EXPECT_EQ(empty.status, 1);
}

TEST(CliStdin, TextArgumentsWinOverStandardInput)
{
    const Result r = Eval({"--all", "1 + 1"}, "5 * 5");
    EXPECT_EQ(r.out, "2\n");
}

TEST(CliStdin, DashReadsStandardInputWhereItStands)
{
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string out;
        int status;
    };
    const Case cases[] = {
        {{"-"}, "1+1\n\n3\n", "2\n\n3\n", 0},
        {{"--", "-"}, "7\n", "7\n", 0},
        // Variables are shared across the texts and the lines.
        {{"-v", "--", "x := 2", "-", "x * 10"}, "x + 1\nx := 5\n", "2\n3\n5\n50\n", 0},
        {{"1 +", "-"}, "2\n", "Beg Factor\n2\n", 1},
        {{"-", "2"}, "1 +\n", "Beg Factor\n2\n", 1},
        // The second one finds the input at its end: no lines.
        {{"-", "5", "-", "6"}, "1\n2", "1\n2\n5\n6\n", 0},
        // After "-" come texts, not options.
        {{"-", "-v"}, "1\n", "1\nIllegal Variable\n", 1},
        {{"--all", "-"}, "3;\n4\n", "4\n", 0},
        {{"--all", "1", "-", "2"}, "3;\n4\n", "1\n4\n2\n", 0},
        // With --all a second one is the rest of the input: the empty text.
        {{"--all", "-", "-"}, "1\n", "1\nBeg Factor\n", 1},
        // Only lines of standard input carry their number.
        {{"--json", "1", "-", "2"}, "3\n\n",
         R"({"ok":true,"tag":"integer","value":"1","text":"1","error":0,"position":2})" "\n"
         R"({"line":1,"ok":true,"tag":"integer","value":"3","text":"3","error":0,"position":2})" "\n" +
         BlankJson(2) +
         R"({"ok":true,"tag":"integer","value":"2","text":"2","error":0,"position":2})" "\n", 0},
        // Line numbers count from the start of the input, whichever "-" reads it.
        {{"--json", "-", "-"}, "\n", BlankJson(1), 0},
        {{"--json", "--all", "-"}, "2 *\n3\n",
         R"({"ok":true,"tag":"integer","value":"6","text":"6","error":0,"position":7})" "\n", 0},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        const Result r = Eval(c.args, c.input);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, "");
    }
}

TEST(CliStdin, TextsBeforeDashAreAnsweredBeforeItsInputArrives)
{
    Piped p = StartPiped({"1+1", "-", "3"});
    ASSERT_GT(p.pid, 0);
    pollfd out = { p.out, POLLIN, 0 };
    // Generous: an answer that is held back never comes at all.
    ASSERT_EQ(poll(&out, 1, 20000), 1) << "the text before - is not answered while the input is open";
    char chunk[256];
    const ssize_t n = read(p.out, chunk, sizeof chunk);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(chunk, static_cast<size_t>(n)), "2\n");
    const std::string input = "4\n";
    ASSERT_EQ(write(p.in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    const Result r = FinishPiped(p);
    EXPECT_EQ(r.out, "4\n3\n");
    EXPECT_EQ(r.status, 0);
}

TEST(CliStdin, AnswersComeAsTheLinesArriveInAPipe)
{
    // The input stays open throughout: each answer must come while
    // brisko-eval waits for the next line, not when the input ends.
    struct Case {
        const char* input;
        const char* answers;   // what must arrive before the next input
    };
    const Case cases[] = {
        {"1+1\n", "2\n"},
        {"x := 6\n2*", "6\n"},              // a line cut by the pipe waits for its end
        {"x\n", "12\n"},
        {"1/0\n\n4\r\n", "Division By Zero\n\n4\n"},
    };
    Piped p = StartPiped({"-v"});
    ASSERT_GT(p.pid, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string input = c.input;
        ASSERT_EQ(write(p.in, input.data(), input.size()), static_cast<ssize_t>(input.size()));
        std::string got;
        const std::string want = c.answers;
        while (got.size() < want.size()) {
            pollfd out = { p.out, POLLIN, 0 };
            // Generous: an answer that is held back never comes at all.
            ASSERT_EQ(poll(&out, 1, 20000), 1) << "no answer while the input is open; got '" << got << "'";
            char chunk[256];
            const ssize_t n = read(p.out, chunk, sizeof chunk);
            ASSERT_GT(n, 0);
            got.append(chunk, static_cast<size_t>(n));
        }
        EXPECT_EQ(got, want);
    }
    const Result r = FinishPiped(p);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
}

TEST(CliStdin, ReadErrorIsReportedNotTakenAsTheEnd)
{
    // A directory as standard input: read() fails with EISDIR.
    const std::string dir = TempPrefix() + "dir";
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
    struct Case {
        std::vector<std::string> args;
        std::string out;   // the texts before "-" are answered; none after it is evaluated
    };
    const Case cases[] = {
        {{}, ""},
        {{"--all"}, ""},
        {{"-v", "--json"}, ""},
        {{"--all", "--format", "instant"}, ""},
        {{"1", "-", "2"}, "1\n"},
        {{"--all", "--", "1+1", "-", "3"}, "2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.size());
        const Result r = EvalFrom(c.args, dir);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "brisko-eval: cannot read standard input: Is a directory\n");
    }
    rmdir(dir.c_str());
}

TEST(CliStdin, TextsLongerThanPositionsCountAreRefused)
{
    // A text's end is read as one more character, so 2147483646 bytes are
    // the most a text may have: its end is then at position INT_MAX.
    const size_t most = static_cast<size_t>(INT_MAX) - 1;
    struct Case {
        std::vector<std::string> args;
        std::string before;   // whole lines before the long one
        std::string text;     // the long text's first bytes, blanks after them
        size_t length;        // the long text's length
        std::string out;
        std::string err;
        int status;
    };
    const std::string refusedLine =
        " of standard input is longer than 2147483646 bytes, the most one text can have: not evaluated\n";
    const Case cases[] = {
        {{"--json", "--all"}, "", "7 *", most, "", "", 1},   // ends in Beg Factor at INT_MAX
        {{"--all"}, "", "1", most + 1, "",
         "brisko-eval: standard input is longer than 2147483646 bytes, the most one text can have: not evaluated\n", 2},
        // One byte more than a text of the most with CR and line break: refused
        // before the line ends.
        {{}, "1+1\n\n", "2", most + 3, "2\n\n", "brisko-eval: line 3" + refusedLine, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        Piped p = StartPiped(c.args);
        ASSERT_GT(p.pid, 0);
        ASSERT_EQ(write(p.in, c.before.data(), c.before.size()), static_cast<ssize_t>(c.before.size()));
        // A refused text stops brisko-eval before it has all of it.
        WriteTextAndBlanks(p.in, c.text, c.length);
        const Result r = FinishPiped(p);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.err, c.err);
        if (c.status != 1) {
            EXPECT_EQ(r.out, c.out);
            continue;
        }
        JsonLine j;
        ASSERT_TRUE(ParseJsonLine(r.out, j)) << r.out;
        EXPECT_EQ(j.text, "Beg Factor");
        EXPECT_EQ(j.position, INT_MAX);
    }
}

// --- Variable options ---------------------------------------------------------

TEST(CliVariables, OptionsGateVariables)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const Case cases[] = {
        {{"q"}, "Illegal Variable\n"},
        {{"q := 1"}, "Illegal Variable\n"},
        {{"-a", "q"}, "Illegal Variable\n"},           // -a alone names no variable
        {{"-v", "q"}, "Illegal Variable\n"},           // unknown and not auto-defined
        {{"-v", "q := 3", "q"}, "3\n3\n"},
        {{"-v", "-a", "q + 1"}, "1\n"},
        {{"-va", "q + 1", "q := q + 2", "q"}, "1\n2\n2\n"},
        {{"-av", "q"}, "0\n"},
        {{"--use-variables", "--auto-define", "q * 2"}, "0\n"},
        {{"-va", "sin", "sin(0)"}, "0\n0\n"},          // a function name alone is a variable
        {{"-v", "sin := 1"}, "0.841470984808\n"},      // and cannot be assigned
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args)
            shown += "[" + a + "]";
        EXPECT_EQ(Eval(c.args).out, c.out) << shown;
    }
}

TEST(CliVariables, AutoDefinedVariableIsTheIntegerZero)
{
    const Result r = Eval({"-va", "--json", "fresh", "fresh / 2"});
    EXPECT_EQ(r.out,
              "{\"ok\":true,\"tag\":\"integer\",\"value\":\"0\",\"text\":\"0\",\"error\":0,\"position\":6}\n"
              "{\"ok\":true,\"tag\":\"integer\",\"value\":\"0\",\"text\":\"0\",\"error\":0,\"position\":10}\n");
}

// --- The three text forms -----------------------------------------------------

struct FormCase {
    const char* text;
    const char* answer;
    const char* list;
};

TEST(CliFormats, AnswerAndListForms)
{
    const FormCase cases[] = {
        {"1 + 2 * 3", "7", "7"},
        {"0x80000000", "-2147483648", "-2147483648"},
        {"2147483647", "2147483647", "2147483647."},   // ten digits make a real
        {"7 / 2", "3", "3"},
        {"3.0", "3", "3."},
        {"100.0", "100", "100."},
        {"0.5", "0.5", "0.5"},
        {"0.1", "0.1", "0.10000000000000001"},
        {"1 / 3.0", "0.333333333333", "0.33333333333333331"},
        {"0.012", "0.012", "1.2e-002"},
        {"1e20", "1e+020", "1.e+020"},
        {"1e308", "1.79769313486e+308", "1.7976931348623157e+308"},
        {"-0.0", "-0", "-0."},
        {"0.0", "0", "0."},
        {"1 < 2", "true", "true"},
        {"1 = 2", "false", "false"},
        {"1 +", "Beg Factor", "Beg Factor"},
        {"1 / 0", "Division By Zero", "Division By Zero"},
        {"error(0)", "No Error", "No Error"},
        {"error(18)", "Illegal Function Call", "Illegal Function Call"},
        {"error(19)", "unknown error", "unknown error"},
        {"error(25)", "unknown error", "unknown error"},
        {"error(-1)", "unknown error", "unknown error"},
    };
    for (const FormCase& c : cases) {
        EXPECT_EQ(Eval({c.text}).out, std::string(c.answer) + "\n") << c.text;
        EXPECT_EQ(Eval({"--format", "answer", c.text}).out, std::string(c.answer) + "\n") << c.text;
        EXPECT_EQ(Eval({"--format", "list", c.text}).out, std::string(c.list) + "\n") << c.text;
    }
}

TEST(CliFormats, InstantForm)
{
    const std::string fifty = "1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+1+10";   // 25 terms
    ASSERT_EQ(fifty.size(), 50u);
    const std::string fiftyOne = fifty + "0";
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"1+2", "1+2: 3"},
        {"1/0", "1/0: Division By Zero"},
        {"error(30)", "error(30): unknown"},
        {"error(4)", "error(4): Internal Error"},
        {"", ": Beg Factor"},
        {"0.1", "0.1: 0.1"},
        {"2*3\r\n", "2*3  : 6"},
        {"1\t+\x01" "2\x7f", "1 + 2 : 3"},
        {fifty, fifty + ": 34"},
        {fiftyOne, fifty + "... : 124"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval({"--format", "instant", "--", c.text}).out, c.shown + "\n") << c.text;
}

TEST(CliFormats, InstantFormNeverDefinesAVariableByReading)
{
    const Result r = Eval({"-va", "--format=instant", "w", "w := 2", "w + 1"});
    EXPECT_EQ(r.out, "w: Illegal Variable\nw := 2: 2\nw + 1: 3\n");
    EXPECT_EQ(r.status, 1);
}

// --- JSON ------------------------------------------------------------------------

TEST(CliJson, SuccessObjectsExactly)
{
    struct Case {
        const char* text;
        const char* line;
    };
    const Case cases[] = {
        {"1+2", R"({"ok":true,"tag":"integer","value":"3","text":"3","error":0,"position":4})"},
        {"0xFFFFFFFF", R"({"ok":true,"tag":"integer","value":"-1","text":"-1","error":0,"position":11})"},
        {"0.1", R"({"ok":true,"tag":"real","value":"0.10000000000000001","text":"0.1","error":0,"position":4})"},
        {"1e308", R"({"ok":true,"tag":"real","value":"1.7976931348623157e+308","text":"1.79769313486e+308","error":0,"position":6})"},
        {"-0.0", R"({"ok":true,"tag":"real","value":"-0","text":"-0","error":0,"position":5})"},
        {"1 < 2", R"({"ok":true,"tag":"boolean","value":"1","text":"true","error":0,"position":6})"},
        {"2 < 1", R"({"ok":true,"tag":"boolean","value":"0","text":"false","error":0,"position":6})"},
        {"exp(1000)", R"({"ok":true,"tag":"real","value":"inf","text":"inf","error":0,"position":10})"},
        {"ln(0)", R"({"ok":true,"tag":"real","value":"-inf","text":"-inf","error":0,"position":6})"},
        {"-sqrt(-1)", R"({"ok":true,"tag":"real","value":"nan","text":"nan","error":0,"position":10})"},
        {"sqrt(-1)", R"({"ok":true,"tag":"real","value":"-nan","text":"-nan","error":0,"position":9})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval({"--json", "--", c.text}).out, std::string(c.line) + "\n") << c.text;
    // A swallowed scanner error: with x defined, ‹x 1e› ends at the exponent error and succeeds.
    const Result swallowed = Eval({"--json", "-v", "x := 4", "x 1e"});
    EXPECT_EQ(swallowed.out,
              "{\"ok\":true,\"tag\":\"integer\",\"value\":\"4\",\"text\":\"4\",\"error\":0,\"position\":7}\n"
              "{\"ok\":true,\"tag\":\"integer\",\"value\":\"4\",\"text\":\"4\",\"error\":3,\"position\":5}\n");
}

TEST(CliJson, FailureObjects)
{
    struct Case {
        const char* text;
        const char* shown;
        int error;
        int position;
    };
    const Case cases[] = {
        {"", "Beg Factor", 7, 1},
        {"1 +", "Beg Factor", 7, 4},
        {"1 + )", "Beg Factor", 7, 6},
        {"1 2", "Syntax Error", 11, 4},
        {"7 % 0", "Division By Zero", 6, 6},
        {"error(21)", "unknown error", 21, 10},
        {"error(0)", "No Error", 0, 9},
        {"q", "Illegal Variable", 17, 2},
    };
    for (const Case& c : cases) {
        const Result r = Eval({"--json", "--", c.text});
        EXPECT_EQ(r.status, 1) << c.text;
        ExpectFailureJson(r.out, c.shown, c.error, c.position);
    }
    // The instant form's "unknown" goes into text unchanged.
    ExpectFailureJson(Eval({"--json", "--format", "instant", "error(99)"}).out, "error(99): unknown", 99, 10);
}

TEST(CliJson, AFailedTextHasNoValueWhateverTheEngineReached)
{
    // Each of these fails after the engine has a value of some type in hand.
    struct Case {
        std::vector<std::string> args;
        std::string input;
        std::string line;
    };
    const std::string divided =
        "\"ok\":false,\"tag\":\"none\",\"value\":null,\"text\":\"Division By Zero\",\"error\":6,\"position\":4}\n";
    const Case cases[] = {
        {{"--json", "1/0"}, "", "{" + divided},
        {{"--json", "sqrt(2) 3"}, "",
         R"({"ok":false,"tag":"none","value":null,"text":"Syntax Error","error":11,"position":10})" "\n"},
        {{"--json", "1 < 2 2"}, "",
         R"({"ok":false,"tag":"none","value":null,"text":"Syntax Error","error":11,"position":8})" "\n"},
        {{"--json", "--format", "list"}, "1/0\n", "{\"line\":1," + divided},
        {{"--json", "--all"}, "1/0", "{" + divided},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const Result r = Eval(c.args, c.input);
        EXPECT_EQ(r.out, c.line);
        EXPECT_EQ(r.status, 1);
    }
}

TEST(CliJson, TextIsEscaped)
{
    // The instant form is the one that carries the user's bytes into text.
    // Control bytes are blanks by then, so only quote and backslash remain
    // to escape among the ASCII bytes.
    const Result r = Eval({"--json", "--format", "instant", "1 + 2 \\ \"q\" \\\\ \t"});
    EXPECT_EQ(r.out,
              "{\"ok\":true,\"tag\":\"integer\",\"value\":\"3\",\"text\":\"1 + 2 \\\\ \\\"q\\\" \\\\\\\\  : 3\","
              "\"error\":0,\"position\":8}\n");
}

TEST(CliJson, InvalidUtf8BytesAreEscapedAndValidUtf8PassesThrough)
{
    struct Case {
        std::string text;
        std::string json;   // the JSON text field, without its quotes
    };
    const Case cases[] = {
        {"\xC3\xA9 1", "\xC3\xA9 1: 1"},                                // é
        {"\xE2\x82\xAC 1", "\xE2\x82\xAC 1: 1"},                        // €
        {"\xF0\x9F\x98\x80 1", "\xF0\x9F\x98\x80 1: 1"},                // U+1F600
        {"\xF4\x8F\xBF\xBF 1", "\xF4\x8F\xBF\xBF 1: 1"},                // U+10FFFF
        {"\xC3 1", "\\u00c3 1: 1"},                                      // lead byte alone
        {"\xA9 1", "\\u00a9 1: 1"},                                      // continuation alone
        {"\xC0\xAF 1", "\\u00c0\\u00af 1: 1"},                           // overlong "/"
        {"\xE0\x80\xAF 1", "\\u00e0\\u0080\\u00af 1: 1"},                // overlong, 3 bytes
        {"\xED\xA0\x80 1", "\\u00ed\\u00a0\\u0080 1: 1"},                // surrogate
        {"\xF4\x90\x80\x80 1", "\\u00f4\\u0090\\u0080\\u0080 1: 1"},    // past U+10FFFF
        {"\xF8\x88\x80\x80\x80 1", "\\u00f8\\u0088\\u0080\\u0080\\u0080 1: 1"},
        {"\xFE 1", "\\u00fe 1: 1"},
        {"\xE2\x82 1", "\\u00e2\\u0082 1: 1"},                           // cut short
    };
    for (const Case& c : cases) {
        const Result r = Eval({"--json", "--format", "instant", c.text});
        const std::string out = LowerEscapes(r.out);
        const std::string field = "\"text\":\"" + c.json + "\"";
        EXPECT_NE(out.find(field), std::string::npos) << out;
        EXPECT_EQ(r.status, 0) << out;
    }
}

TEST(CliJson, LongUtf8ExpressionIsCutOnACharacterBoundary)
{
    // 49 ASCII bytes, then "é": the 50-byte cut would split it.
    const std::string text = std::string(24, '1') + "+" + std::string(24, '1') + "\xC3\xA9";
    ASSERT_EQ(text.size(), 51u);
    const Result r = Eval({"--json", "--format", "instant", text});
    EXPECT_EQ(r.out.find("\\u00"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(std::string(24, '1') + "+" + std::string(24, '1') + "... : "), std::string::npos)
        << r.out;
}

// --- Exit status and options ------------------------------------------------------

TEST(CliOptions, ExitStatusFollowsEveryText)
{
    EXPECT_EQ(Eval({"1", "2"}).status, 0);
    const Result mixed = Eval({"1", "1 +", "2"});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_EQ(mixed.out, "1\nBeg Factor\n2\n");   // a failure does not stop the run
    EXPECT_EQ(Eval({}, "1\n2 2\n3\n").status, 1);
    EXPECT_EQ(RunAll("1; 2").status, 0);
}

TEST(CliOptions, UsageErrors)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--bogus", "1"},
        {"-x", "1"},
        {"-vx", "1"},
        {"--format"},
        {"-v", "--format"},
        {"--format", "bad", "1"},
        {"--format", "ANSWER", "1"},
        {"--format=bad", "1"},
        {"--format=", "1"},
        {"--json=1", "1"},
    };
    for (const std::vector<std::string>& args : cases) {
        const Result r = Eval(args, "1\n");
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err, "") << args[0];
        EXPECT_EQ(r.out, "") << args[0];
    }
}

TEST(CliOptions, FormatTakesItsValueEitherWay)
{
    EXPECT_EQ(Eval({"--format=list", "3.0"}).out, "3.\n");
    EXPECT_EQ(Eval({"--format", "list", "3.0"}).out, "3.\n");
    EXPECT_EQ(Eval({"--format=instant", "3.0"}).out, "3.0: 3\n");
    EXPECT_EQ(Eval({"--format=answer", "3.0"}).out, "3\n");
    // The last one given holds.
    EXPECT_EQ(Eval({"--format=list", "--format", "answer", "3.0"}).out, "3\n");
}

TEST(CliOptions, TextsThatLookLikeOptions)
{
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status;
    };
    const Case cases[] = {
        {{"-2+3"}, "1\n", 0},
        {{"-(1)"}, "-1\n", 0},
        {{"-.5"}, "-0.5\n", 0},
        {{"--", "-v"}, "Illegal Variable\n", 1},       // "-" then the variable v
        {{"-v", "--", "--json"}, "Beg Factor\n", 1},
        {{"--", "--"}, "Beg Factor\n", 1},
        {{"1", "-v"}, "1\nIllegal Variable\n", 1},      // options come before the texts
        {{"1", "--json"}, "1\nBeg Factor\n", 1},
        {{"1", "--bogus"}, "1\nBeg Factor\n", 1},
    };
    for (const Case& c : cases) {
        const Result r = Eval(c.args);
        EXPECT_EQ(r.out, c.out) << c.args.back();
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_EQ(r.err, "") << c.args.back();
    }
    // "--" with no text after it reads standard input.
    EXPECT_EQ(Eval({"--"}, "4 * 4\n").out, "16\n");
}

TEST(CliOptions, HelpAndVersion)
{
    for (const char* option : {"--help", "--version"}) {
        const Result r = Eval({option, "1 +"});
        EXPECT_EQ(r.status, 0) << option;
        EXPECT_NE(r.out, "") << option;
        EXPECT_EQ(r.out.back(), '\n') << option;
        EXPECT_EQ(r.err, "") << option;
    }
    EXPECT_NE(Eval({"--help"}).out.find("--format"), std::string::npos);
    EXPECT_NE(Eval({"--version"}).out.find("brisko-eval"), std::string::npos);
}

// --- Bad input: never a crash or a hang, always the documented result ---------------

TEST(CliRobustness, LongRunsOfOpeningsAndNotsAreTooDeep)
{
    const std::string tenMb(10u << 20, '(');
    for (char c : {'(', '!'}) {
        const Result r = RunAll(std::string(tenMb.size(), c), {"--json"});
        EXPECT_EQ(r.status, 1) << c;
        JsonLine j;
        ASSERT_TRUE(ParseJsonLine(r.out, j)) << r.out.substr(0, 400);
        EXPECT_FALSE(j.ok) << c;
        EXPECT_EQ(j.text, "Nest Too Deep") << c;
        EXPECT_EQ(j.error, 16) << c;
    }
    // Short of the limits, both nest.
    EXPECT_EQ(RunAll(std::string(14, '(') + "1" + std::string(14, ')')).out, "1\n");
    EXPECT_EQ(RunAll(std::string(15, '(') + "1" + std::string(15, ')')).out, "Nest Too Deep\n");
    EXPECT_EQ(RunAll(std::string(256, '!') + "(1 = 1)").out, "true\n");
    EXPECT_EQ(RunAll(std::string(100000, '!') + "(1 = 1)").out, "Nest Too Deep\n");
}

TEST(CliRobustness, IdentifierOfOneMegabyte)
{
    // Split into pieces of 127 letters: two identifiers in a row.
    const std::string name(1u << 20, 'x');
    EXPECT_EQ(RunAll(name).out, "Syntax Error\n");
    EXPECT_EQ(RunAll(name, {"-va"}).out, "Syntax Error\n");
    EXPECT_EQ(RunAll(name + " := 1", {"-v"}).out, "Syntax Error\n");
    // 127 letters are one name, 128 are two.
    EXPECT_EQ(RunAll(std::string(127, 'x') + " := 1; " + std::string(127, 'x'), {"-v"}).out, "1\n");
    EXPECT_EQ(RunAll(std::string(128, 'x') + " := 1", {"-v"}).out, "Syntax Error\n");
}

// What ‹1+›, the byte b and ‹2› evaluate to.
std::string ExpectedWithByte(int b)
{
    if (b == 0x00 || b == 0xFF)
        return "Beg Factor";   // both end the text
    if (b >= '0' && b <= '9')
        return std::to_string(1 + (b - '0') * 10 + 2);
    if (std::isalpha(b) || b == '_')
        return "Illegal Variable";   // the identifier ‹b2›
    switch (b) {
    case '.': return "1.2";
    case '(': return "Beg Left Parenthesis";
    case '!': return "Beg Boolean Type";
    case '~': return "Syntax Error";
    }
    if (b > 0x20 && b < 0x7F)
        return "Beg Factor";   // no factor starts with it; "#" comments out the rest
    return "3";                // every other byte reads as a blank
}

TEST(CliRobustness, EveryByte)
{
    for (int b = 0; b < 256; ++b) {
        std::string text = "1+";
        text += static_cast<char>(b);
        text += "2";
        const std::string expected = ExpectedWithByte(b);
        const bool ok = (expected[0] >= '0' && expected[0] <= '9');
        const Result r = RunAll(text);
        EXPECT_EQ(r.out, expected + "\n") << "byte " << b;
        EXPECT_EQ(r.status, ok ? 0 : 1) << "byte " << b;
    }
    // All the bytes in one text, once upwards from 1 and once downwards.
    std::string up;
    for (int b = 1; b < 256; ++b)
        up += static_cast<char>(b);
    EXPECT_EQ(RunAll(up).out, "Beg Factor\n");   // ‹!› then the double quotation mark
    std::string down(up.rbegin(), up.rend());
    EXPECT_EQ(RunAll(down).out, "Beg Factor\n");   // 0xFF ends it at once
    // Without the 0xFF, the first token is "~": a factor starter with no form.
    EXPECT_EQ(RunAll(down.substr(1)).out, "Syntax Error\n");
}

TEST(CliRobustness, TextsEndingInTheMiddle)
{
    struct Case {
        const char* text;
        const char* out;
    };
    const Case cases[] = {
        // numbers
        {"1.", "1"},
        {"12345678901", "12345678901"},
        {"0x", "0"},
        {"0X", "0"},
        {"0b", "0"},
        {"0x1f", "31"},
        {"1e", "Beg Factor"},
        {"1e+", "Beg Factor"},
        {"1e-", "Beg Factor"},
        {"1.5e", "Beg Factor"},
        {"2 * 1.5e-", "Beg Factor"},
        {"1..", "Syntax Error"},
        {".", "0"},
        // comments
        {"#", "Beg Factor"},
        {"1 + 2 # no line break", "3"},
        {"1 + # no line break", "Beg Factor"},
        {"1 + # line\n2", "3"},
        // operators
        {"1 +", "Beg Factor"},
        {"1 -", "Beg Factor"},
        {"1 *", "Beg Factor"},
        {"1 %", "Beg Factor"},
        {"1 <", "Beg Factor"},
        {"1 <=", "Beg Factor"},
        {"1 <>", "Beg Factor"},
        {"1 ==", "Beg Factor"},
        {"1 !=", "Beg Factor"},
        {"1 !", "Syntax Error"},
        {"1 :", "Syntax Error"},
        {"1 &", "Beg Factor"},
        {"1 |", "Beg Factor"},
        {"!", "Beg Factor"},
        {"-", "Beg Factor"},
        {"(", "Beg Factor"},
        {"(1", "Beg Left Parenthesis"},
        {"sin(", "Beg Factor"},
        {"sin(1", "Beg Left Parenthesis"},
        {"1;", "1"},
        {"1,", "1"},
        {"1;;", "Beg Factor"},
        {"1 \\", "1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunAll(c.text).out, std::string(c.out) + "\n") << c.text;
    // An assignment cut short assigns nothing.
    EXPECT_EQ(RunAll("x :=", {"-v"}).out, "Beg Factor\n");
    EXPECT_EQ(Eval({"-v", "x :=", "x"}).out, "Beg Factor\nIllegal Variable\n");
}

} // namespace
