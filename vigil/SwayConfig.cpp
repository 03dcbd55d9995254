/*
 * Reads the key bindings out of a sway or i3 configuration, tells whether a binding's command is
 * brisko's instant one, and picks a string member out of a JSON object. ScanBindings runs one
 * CBindingScan: Scan joins continued lines and flattens blocks, Statement acts on each resulting
 * line, and an include leads back into Scan for the files the reader returns. The variables and
 * the set of files read belong to the scan object, so they carry over from file to file and the
 * lines must be taken in order. The JSON functions pass along one position, *at, and move it past
 * what they have read.
 */
#include "SwayConfig.h"

#include "Utf8Append.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <glob.h>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace {

const int MAX_INCLUDE_DEPTH = 10;              // the compositor refuses loops; we stop at a depth
const std::size_t MAX_CONFIG_BYTES = 4 << 20;  // an included file larger than this is not a configuration

const char* const s_blanks = " \t\r";

std::string Trimmed(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(s_blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(s_blanks) - first + 1);
}

// Cuts at blanks only: quotes do not hold a word together, so callers that need the rest of a line
// with its spacing take AfterWords instead.
std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::size_t at = 0;
    for (;;) {
        at = text.find_first_not_of(s_blanks, at);
        if (at == std::string::npos)
            return words;
        const std::size_t end = text.find_first_of(s_blanks, at);
        words.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos)
            return words;
        at = end;
    }
}

// What follows the first n words of text, trimmed.
std::string AfterWords(const std::string& text, std::size_t n)
{
    // Each turn skips blanks and then one word, leaving at on the blank behind it, or at npos when
    // the text ends first, which gives an empty result. With n = 2, "set $mod Mod4" leaves "Mod4".
    std::size_t at = 0;
    for (std::size_t i = 0; i < n && at != std::string::npos; ++i) {
        at = text.find_first_not_of(s_blanks, at);
        if (at != std::string::npos)
            at = text.find_first_of(s_blanks, at);
    }
    return at == std::string::npos ? std::string() : Trimmed(text.substr(at));
}

std::string Unquoted(const std::string& word)
{
    if (word.size() >= 2 && (word[0] == '"' || word[0] == '\'') && word.back() == word[0])
        return word.substr(1, word.size() - 2);
    return word;
}

class CBindingScan {
public:
    CBindingScan(const IncludeReader& include, std::vector<ConfigBinding>* bindings)
        : m_include(include), m_pBindings(bindings)
    {
    }

    void Scan(const std::string& text, const std::string& file, int depth)
    {
        // Noted before the first line is read, so that a file which includes itself, directly or
        // through another, is not scanned again.
        m_files.insert(file);
        std::vector<std::string> blocks;   // the openings of the blocks we are in
        int lineNo = 0;
        for (std::size_t at = 0; at < text.size();) {
            // A line ending in a backslash goes on on the next one.
            const int firstLine = ++lineNo;
            std::string line;
            for (;;) {
                std::size_t end = text.find('\n', at);
                if (end == std::string::npos)
                    end = text.size();
                std::string part = text.substr(at, end - at);
                at = end + 1;
                if (!part.empty() && part.back() == '\r')
                    part.pop_back();
                // A backslash on the very last line has nothing to join and stays in the text. By
                // now at is past the newline, or past the end when there was none, which also ends
                // the outer loop.
                if (part.empty() || part.back() != '\\' || at >= text.size()) {
                    line += part;
                    break;
                }
                part.pop_back();
                line += part;
                ++lineNo;
            }
            const std::string written = Trimmed(line);
            if (written.empty() || written[0] == '#')
                continue;
            if (written == "}") {
                if (!blocks.empty())
                    blocks.pop_back();
                continue;
            }
            if (written.back() == '{') {
                blocks.push_back(Trimmed(written.substr(0, written.size() - 1)));
                continue;
            }
            // The headings of all open blocks go in front, which turns a block into plain lines:
            // inside "bindsym --release {", "Mod4+a exec foo" becomes "bindsym --release Mod4+a
            // exec foo". Inside a mode block the line begins with mode, so Statement drops it.
            std::string whole;
            for (const std::string& opening : blocks)
                whole += opening + " ";
            whole += written;
            Statement(whole, written, file, firstLine, depth);
        }
    }

private:
    void Statement(const std::string& whole, const std::string& written, const std::string& file, int line,
                   int depth)
    {
        const std::vector<std::string> words = Words(whole);
        // Looked at before variables are put in: once $mod is Mod4, replacing first would turn
        // "set $mod Mod1" into "set Mod4 Mod1" and lose the name.
        if ((words[0] == "set" || words[0] == "set_from_resource") && words.size() >= 2 && words[1][0] == '$') {
            // set $name value; set_from_resource $name resource value
            const std::string value = AfterWords(whole, words[0] == "set" ? 2 : 3);
            // The value is expanded now, with the variables known so far, so a later change to a
            // variable used in it does not reach this one. For set_from_resource the value written
            // in the line is taken; the resource is not looked up.
            SetVariable(words[1], Replaced(value));
            return;
        }
        const std::string replaced = Replaced(whole);
        const std::vector<std::string> parts = Words(replaced);
        if (parts[0] == "include" && parts.size() >= 2) {
            if (depth >= MAX_INCLUDE_DEPTH)
                return;
            const std::size_t slash = file.rfind('/');
            const std::string dir = slash == std::string::npos ? std::string(".") : file.substr(0, slash);
            // The included files are scanned at the place of the include line, so the bindings
            // keep their reading order and variables set there hold for the lines that follow. The
            // check stands inside the loop because scanning one file may add others of the same
            // list to m_files.
            for (const IncludedConfig& config : m_include(Unquoted(AfterWords(replaced, 1)), dir))
                if (!m_files.count(config.file))
                    Scan(config.text, config.file, depth + 1);
            return;
        }
        if (parts[0] != "bindsym")
            return;
        ConfigBinding binding;
        binding.file = file;
        binding.line = line;
        binding.text = written;
        // k ends on the keys, behind any flags, so k + 1 words come before the command: in
        // "bindsym --release Mod4+a exec foo" k is 2, and skipping three words leaves "exec foo".
        // A line with nothing after its flags gives no binding.
        std::size_t k = 1;
        for (; k < parts.size() && parts[k].compare(0, 2, "--") == 0; ++k)
            binding.flags.push_back(parts[k]);
        if (k >= parts.size())
            return;
        binding.keys = Unquoted(parts[k]);
        binding.command = AfterWords(replaced, k + 1);
        m_pBindings->push_back(binding);
    }

    void SetVariable(const std::string& name, const std::string& value)
    {
        for (auto& variable : m_variables)
            if (variable.first == name) {
                variable.second = value;
                return;
            }
        m_variables.emplace_back(name, value);
        // The longest name first: $mod must not take the place of $mod2.
        std::stable_sort(m_variables.begin(), m_variables.end(),
                         [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    }

    // Goes through the text once from the left and does not look for variables in what it has put
    // in; Statement expanded the values before they were stored. A $ that starts no known name
    // stays as it is.
    std::string Replaced(const std::string& text) const
    {
        std::string out;
        for (std::size_t at = 0; at < text.size();) {
            bool replaced = false;
            if (text[at] == '$')
                for (const auto& variable : m_variables)
                    if (text.compare(at, variable.first.size(), variable.first) == 0) {
                        out += variable.second;
                        at += variable.first.size();
                        replaced = true;
                        break;
                    }
            if (!replaced)
                out += text[at++];
        }
        return out;
    }

    const IncludeReader& m_include;
    std::vector<ConfigBinding>* m_pBindings;
    std::vector<std::pair<std::string, std::string>> m_variables;   // names with their "$"
    std::set<std::string> m_files;                                  // read already: not again
};

void SkipBlanks(const std::string& json, std::size_t* at)
{
    while (*at < json.size() && (json[*at] == ' ' || json[*at] == '\t' || json[*at] == '\n' || json[*at] == '\r'))
        ++*at;
}

bool ReadHex4(const std::string& json, std::size_t at, unsigned long* code)
{
    if (at + 4 > json.size())
        return false;
    *code = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const int digit = HexDigitValue(json[i]);
        if (digit < 0)
            return false;
        *code = *code * 16 + static_cast<unsigned long>(digit);
    }
    return true;
}

// A JSON string at *at (its opening quote).
bool ReadJsonString(const std::string& json, std::size_t* at, std::string* value)
{
    // *at moves only on success, to just behind the closing quote. On failure *value may hold the
    // part read so far, so callers go by the return value.
    value->clear();
    for (std::size_t i = *at + 1; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            *at = i + 1;
            return true;
        }
        if (c != '\\') {
            *value += c;
            continue;
        }
        if (++i == json.size())
            return false;
        switch (json[i]) {
        case 'b': *value += '\b'; break;
        case 'f': *value += '\f'; break;
        case 'n': *value += '\n'; break;
        case 'r': *value += '\r'; break;
        case 't': *value += '\t'; break;
        case 'u': {
            unsigned long code = 0;
            if (!ReadHex4(json, i + 1, &code))
                return false;
            i += 4;
            unsigned long low = 0;
            if (code >= 0xD800 && code < 0xDC00 && i + 2 < json.size() && json[i + 1] == '\\' && json[i + 2] == 'u'
                && ReadHex4(json, i + 3, &low) && low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                i += 6;
            }
            AppendUtf8(code, value);
            break;
        }
        default: *value += json[i]; break;   // \" \\ \/
        }
    }
    return false;
}

// Past one JSON value of any kind at *at.
bool SkipJsonValue(const std::string& json, std::size_t* at)
{
    SkipBlanks(json, at);
    if (*at >= json.size())
        return false;
    std::string ignored;
    if (json[*at] == '"')
        return ReadJsonString(json, at, &ignored);
    if (json[*at] == '{' || json[*at] == '[') {
        const char close = json[*at] == '{' ? '}' : ']';
        ++*at;
        SkipBlanks(json, at);
        if (*at < json.size() && json[*at] == close) {
            ++*at;
            return true;
        }
        for (;;) {
            if (close == '}') {
                SkipBlanks(json, at);
                if (*at >= json.size() || json[*at] != '"' || !ReadJsonString(json, at, &ignored))
                    return false;
                SkipBlanks(json, at);
                if (*at >= json.size() || json[*at] != ':')
                    return false;
                ++*at;
            }
            if (!SkipJsonValue(json, at))
                return false;
            SkipBlanks(json, at);
            if (*at < json.size() && json[*at] == ',') {
                // After a comma another value must follow: in "[1,]" the next call stands on "]",
                // moves nowhere and returns false.
                ++*at;
                continue;
            }
            if (*at < json.size() && json[*at] == close) {
                ++*at;
                return true;
            }
            return false;
        }
    }
    // A number, true, false or null.
    const std::size_t start = *at;
    while (*at < json.size() && std::string(",}] \t\r\n").find(json[*at]) == std::string::npos)
        ++*at;
    return *at > start;
}

} // namespace

std::vector<ConfigBinding> ScanBindings(const std::string& text, const std::string& file, const IncludeReader& include)
{
    std::vector<ConfigBinding> bindings;
    CBindingScan scan(include, &bindings);
    scan.Scan(text, file, 0);
    return bindings;
}

std::vector<IncludedConfig> ReadIncludedConfigs(const std::string& pattern, const std::string& dir)
{
    std::string full = pattern;
    const char* home = std::getenv("HOME");
    if (home && (full == "~" || full.compare(0, 2, "~/") == 0))
        full = home + full.substr(1);
    else if (full.empty() || full[0] != '/')
        full = dir + "/" + full;
    std::vector<IncludedConfig> configs;
    glob_t found {};
    // glob sorts its matches by name, and the scan depends on the order, as a later set replaces
    // an earlier one. A pattern that matches nothing makes glob fail, and the result is then
    // empty.
    if (glob(full.c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            struct stat st;
            if (stat(found.gl_pathv[i], &st) != 0 || !S_ISREG(st.st_mode)
                || static_cast<std::size_t>(st.st_size) > MAX_CONFIG_BYTES)
                continue;
            std::ifstream in(found.gl_pathv[i], std::ios::binary);
            configs.push_back({ found.gl_pathv[i], std::string(std::istreambuf_iterator<char>(in), {}) });
        }
    }
    globfree(&found);
    return configs;
}

bool RunsBriskoInstant(const std::string& command)
{
    const std::vector<std::string> words = Words(command);
    std::size_t k = 0;
    if (k >= words.size() || words[k] != "exec")
        return false;
    ++k;
    while (k < words.size() && words[k].compare(0, 2, "--") == 0)   // i3's --no-startup-id
        ++k;
    if (k >= words.size())
        return false;
    const std::string program = Unquoted(words[k]);
    const std::size_t slash = program.rfind('/');
    if (program.substr(slash == std::string::npos ? 0 : slash + 1) != "brisko")
        return false;
    if (++k >= words.size() || Unquoted(words[k]) != "--instant")
        return false;
    // Its output may go elsewhere; a text after it is another command.
    for (++k; k < words.size(); ++k) {
        // Only digits or & may stand before the arrow: "2>/dev/null" and "&>log" pass, while
        // "hello" has no arrow and "a>b" has a letter before it, so either makes this another
        // command.
        const std::size_t arrow = words[k].find('>');
        if (arrow == std::string::npos || words[k].find_first_not_of("0123456789&") < arrow)
            return false;
    }
    return true;
}

bool JsonStringMember(const std::string& json, const char* key, std::string* value)
{
    std::size_t at = 0;
    SkipBlanks(json, &at);
    if (at >= json.size() || json[at] != '{')
        return false;
    ++at;
    for (;;) {
        SkipBlanks(json, &at);
        std::string name;
        if (at >= json.size() || json[at] != '"' || !ReadJsonString(json, &at, &name))
            return false;
        SkipBlanks(json, &at);
        if (at >= json.size() || json[at] != ':')
            return false;
        ++at;
        SkipBlanks(json, &at);
        // Only members of the outer object are compared, since SkipJsonValue passes nested ones
        // whole. A member with the right name but another kind of value is passed over too, and
        // the search goes on.
        if (name == key && at < json.size() && json[at] == '"')
            return ReadJsonString(json, &at, value);
        if (!SkipJsonValue(json, &at))
            return false;
        SkipBlanks(json, &at);
        if (at >= json.size() || json[at] != ',')
            return false;
        ++at;
    }
}
