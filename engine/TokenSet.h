#pragma once

#include <cstdint>

// A set of token codes 0..255: eight 32-bit words, a plain 32-byte value.
// The parser builds its follow sets in locals and hands them down by
// reference, so building one is a copy and a few word-wide ORs.
//
// The member-list form of the constructor, AddList and WithList: a count,
// then the members. Count -1 is a range (lowest, highest), count 0 is empty
// (one ignored argument follows), n >= 1 lists n members. A member is taken
// as its low 8 bits. Counts below -1 give no members.
class TokenSet {
public:
    constexpr TokenSet() : m_words{} {}

    template <class... Members>
    constexpr explicit TokenSet(int count, Members... members) : m_words{}
    {
        AddList(count, members...);
    }

    template <class... Members>
    constexpr TokenSet& AddList(int count, Members... members)
    {
        const int list[] = { static_cast<int>(members)..., 0 };
        const int given = static_cast<int>(sizeof...(Members));
        if (count == -1) {
            if (given >= 2)
                AddRange(list[0], list[1]);
        } else {
            for (int n = 0; n < count && n < given; ++n)
                Add(list[n]);
        }
        return *this;
    }

    template <class... Members>
    constexpr TokenSet WithList(int count, Members... members) const
    {
        TokenSet copy(*this);
        copy.AddList(count, members...);
        return copy;
    }

    __attribute__((always_inline)) constexpr TokenSet& Union(const TokenSet& other)
    {
        for (int w = 0; w < 8; ++w)
            m_words[w] |= other.m_words[w];
        return *this;
    }

    constexpr int Contains(int code) const
    {
        const unsigned m = static_cast<unsigned>(code) & 0xFFu;
        return (m_words[m >> 5] >> (m & 31u)) & 1u;
    }

    // Contains for a code already known to lie below 64, as every token the
    // scanner delivers does: the first two words as one, nothing masked.
    // Written as a mask test, it compiles to one bit test and a jump.
    constexpr bool ContainsBelow64(int code) const
    {
        const uint64_t low = m_words[0] | static_cast<uint64_t>(m_words[1]) << 32;
        return (low & static_cast<uint64_t>(1) << code) != 0;
    }

    constexpr uint32_t Word(int w) const { return m_words[w]; }

private:
    constexpr void Add(int code)
    {
        const unsigned m = static_cast<unsigned>(code) & 0xFFu;
        m_words[m >> 5] |= 1u << (m & 31u);
    }

    // Counted in a wider type so that a range ending at 255 ends.
    constexpr void AddRange(int lowest, int highest)
    {
        const int lo = static_cast<int>(static_cast<unsigned>(lowest) & 0xFFu);
        const int hi = static_cast<int>(static_cast<unsigned>(highest) & 0xFFu);
        for (int m = lo; m <= hi; ++m)
            Add(m);
    }

    uint32_t m_words[8];
};
