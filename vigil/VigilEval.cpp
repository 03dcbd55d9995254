/*
 * Writes an evaluation's outcome as one line of text and reads a value line back into a CalcValue.
 * Both directions share s_valueWord and the tag, space and payload after it, so the layout must
 * change in both together. The parsers fill their output only once the whole input has passed.
 */
#include "VigilEval.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

const char s_valueWord[] = "value ";

// The digits of a signed 32-bit decimal, nothing before or after them.
bool ParseInt32(const char* p, const char* end, int32_t* out)
{
    bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    // A lone "-" ends here; ten digits at most keep the sum below far from overflowing 64 bits.
    if (p == end || end - p > 10)
        return false;
    int64_t n = 0;
    for (; p < end; ++p) {
        if (*p < '0' || *p > '9')
            return false;
        n = n * 10 + (*p - '0');
    }
    // Negated while still 64 bits wide, so -2147483648 passes and 2147483648 is refused.
    n = negative ? -n : n;
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(n);
    return true;
}

bool ParseBits(const char* p, const char* end, uint64_t* out)
{
    // Sixteen digits of four bits fill the 64 exactly, so the shifts lose nothing.
    if (end - p != 16)
        return false;
    uint64_t bits = 0;
    for (; p < end; ++p) {
        const char c = *p;
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (digit < 0)
            return false;
        bits = bits << 4 | static_cast<uint64_t>(digit);
    }
    *out = bits;
    return true;
}

} // namespace

std::string VigilEvalAnswer(int ok, const CalcValue& value, int errorCode)
{
    char line[48];
    if (!ok) {
        std::snprintf(line, sizeof line, "error %d", errorCode);
    } else if (value.tag == CV_REAL) {
        uint64_t bits;
        // Copies the bits without converting the number: 1.0 goes out as 3ff0000000000000, and
        // -0.0 keeps its sign.
        std::memcpy(&bits, &value.d, sizeof bits);
        std::snprintf(line, sizeof line, "%s%d %016" PRIx64, s_valueWord, value.tag, bits);
    } else {
        std::snprintf(line, sizeof line, "%s%d %" PRId32, s_valueWord, value.tag, value.i);
    }
    return line;
}

bool VigilParseEvalAnswer(const char* line, std::size_t length, CalcValue* value)
{
    const std::size_t word = sizeof s_valueWord - 1;
    // The shortest line is nine bytes, six for the word, then tag, space and one payload byte;
    // testing length first keeps the reads inside it.
    if (length < word + 3 || std::memcmp(line, s_valueWord, word) != 0 || line[word + 1] != ' ')
        return false;
    const char* payload = line + word + 2;
    const char* end = line + length;
    const int tag = line[word] - '0';
    CalcValue v;
    v.tag = tag;
    if (tag == CV_REAL) {
        uint64_t bits;
        if (!ParseBits(payload, end, &bits))
            return false;
        std::memcpy(&v.d, &bits, sizeof bits);
    } else if (tag == CV_INTEGER || tag == CV_BOOLEAN || tag == CV_NONE) {
        if (!ParseInt32(payload, end, &v.i))
            return false;
        if (tag == CV_BOOLEAN && v.i != 0 && v.i != 1)
            return false;
    } else {
        return false;
    }
    *value = v;
    return true;
}
