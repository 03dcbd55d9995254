#pragma once

#include <cstddef>

// A byte that goes on with a UTF-8 sequence rather than beginning a character.
inline bool Utf8Continues(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// How many of a text's first bytes to keep so that cutting at most n of them
// splits no character: n when byte n begins one, otherwise where the character
// holding byte n begins, at most three bytes back. Where the text is no UTF-8
// it is cut at n. Byte n must be readable; a terminator will do.
inline size_t Utf8Cut(const char* text, size_t n)
{
    size_t cut = n;
    for (int back = 0; back < 3 && cut > 0 && Utf8Continues(text[cut]); ++back)
        --cut;
    return Utf8Continues(text[cut]) ? n : cut;
}
