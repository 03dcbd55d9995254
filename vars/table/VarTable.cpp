/*
 * A hash table with chaining, kept in two vectors: a bucket holds the index of its first entry,
 * and entries link onward by index through next. Lookup, SetAt and RemoveKey hash the name once
 * and find it through Find. A removed slot goes on a free list that SetAt draws from before it
 * lengthens m_entries. The links are indices, so they still hold after the vector reallocates.
 */
#include "VarTable.h"

#include <cstring>

CVarTable g_varTable;

void SetVariable(const char* name, const CalcValue& value) { g_varTable.SetAt(name, value); }
int RemoveVariable(const char* name) { return g_varTable.RemoveKey(name); }

// FNV-1a, measuring the name on the way.
uint32_t CVarTable::Hash(const char* name, size_t& length)
{
    uint32_t h = 2166136261u;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name);
    const unsigned char* start = p;
    while (*p) {
        h ^= *p++;
        h *= 16777619u;
    }
    length = static_cast<size_t>(p - start);
    return h;
}

int CVarTable::Find(const char* name, size_t length, uint32_t hash) const
{
    // With no buckets, before the first SetAt and after RemoveAll, size() - 1 would wrap round and
    // the index would lie outside the vector.
    if (m_buckets.empty())
        return -1;
    // The bucket count is 16 doubled some number of times, so the mask gives the hash modulo the
    // size: with 16 buckets, hash 0x2A3 falls in bucket 3.
    for (int e = m_buckets[hash & (m_buckets.size() - 1)]; e >= 0; e = m_entries[e].next) {
        const Entry& entry = m_entries[e];
        if (entry.hash == hash && entry.key.size() == length && std::memcmp(entry.key.data(), name, length) == 0)
            return e;
    }
    return -1;
}

int CVarTable::Lookup(const char* name, CalcValue& value) const
{
    size_t length;
    const uint32_t hash = Hash(name, length);
    const int e = Find(name, length, hash);
    if (e < 0)
        return 0;
    value = m_entries[e].value;
    return 1;
}

void CVarTable::SetAt(const char* name, const CalcValue& value)
{
    size_t length;
    const uint32_t hash = Hash(name, length);
    const int found = Find(name, length, hash);
    if (found >= 0) {
        m_entries[found].value = value;
        return;
    }
    // Growing must come before a slot or bucket is chosen, since Grow rebuilds the free list and
    // every chain. The 17th name finds 16 entries in 16 buckets and doubles them to 32.
    if (static_cast<size_t>(m_nCount) >= m_buckets.size())
        Grow();
    int e;
    if (m_nFree >= 0) {
        e = m_nFree;
        m_nFree = m_entries[e].next;
        m_entries[e].key.assign(name, length);
        m_entries[e].hash = hash;
        m_entries[e].value = value;
        m_entries[e].used = true;
    } else {
        e = static_cast<int>(m_entries.size());
        m_entries.push_back(Entry{ std::string(name, length), hash, -1, true, value });
    }
    int& head = m_buckets[hash & (m_buckets.size() - 1)];
    m_entries[e].next = head;
    head = e;
    ++m_nCount;
}

int CVarTable::RemoveKey(const char* name)
{
    size_t length;
    const uint32_t hash = Hash(name, length);
    if (Find(name, length, hash) < 0)
        return 0;
    // link points at the index that leads to the entry, be it the bucket's head or a next field,
    // so both are unlinked the same way. Find has shown that the name is in this chain, so the
    // walk stops before -1.
    int* link = &m_buckets[hash & (m_buckets.size() - 1)];
    while (m_entries[*link].hash != hash || m_entries[*link].key.size() != length
           || std::memcmp(m_entries[*link].key.data(), name, length) != 0)
        link = &m_entries[*link].next;
    const int e = *link;
    *link = m_entries[e].next;
    m_entries[e].key.clear();
    m_entries[e].key.shrink_to_fit();
    m_entries[e].used = false;
    m_entries[e].next = m_nFree;
    m_nFree = e;
    if (--m_nCount == 0)
        RemoveAll();   // the last one gone: start afresh
    return 1;
}

void CVarTable::RemoveAll()
{
    // Swapping with an empty temporary gives the memory back, which clear() would not.
    std::vector<int>().swap(m_buckets);
    std::vector<Entry>().swap(m_entries);
    m_nFree = -1;
    m_nCount = 0;
}

// Buckets double whenever there are as many entries as buckets.
void CVarTable::Grow()
{
    const size_t size = m_buckets.empty() ? 16 : m_buckets.size() * 2;
    m_buckets.assign(size, -1);
    m_nFree = -1;
    // Pushing at the front from the last entry down leaves each chain, and the free list, with its
    // lowest index first.
    for (size_t i = m_entries.size(); i-- > 0;) {
        Entry& entry = m_entries[i];
        int& head = entry.used ? m_buckets[entry.hash & (size - 1)] : m_nFree;
        entry.next = head;
        head = static_cast<int>(i);
    }
}
