#pragma once

#include "CalcValue.h"

#include <cstdint>
#include <string>
#include <vector>

// Identifier text (exact bytes, case-sensitive) to value. Lookups take the
// name as it stands, with no copy, since every variable read comes here.
class CVarTable {
public:
    CVarTable() = default;
    ~CVarTable() { RemoveAll(); }
    CVarTable(const CVarTable&) = delete;
    CVarTable& operator=(const CVarTable&) = delete;

    int Lookup(const char* name, CalcValue& value) const;
    void SetAt(const char* name, const CalcValue& value);
    int RemoveKey(const char* name);
    void RemoveAll();

    int GetCount() const { return m_nCount; }

private:
    struct Entry {
        std::string key;
        uint32_t hash;
        int next;          // next entry of the bucket, or of the free list
        bool used;
        CalcValue value;
    };

    static uint32_t Hash(const char* name, size_t& length);
    int Find(const char* name, size_t length, uint32_t hash) const;
    void Grow();

    std::vector<int> m_buckets;   // first entry of each bucket, -1 for none
    std::vector<Entry> m_entries;
    int m_nFree = -1;
    int m_nCount = 0;
};

extern CVarTable g_varTable;

void SetVariable(const char* name, const CalcValue& value);
int RemoveVariable(const char* name);
