#pragma once

#include <cstdint>
#include <string>

#include "base/HashTable.h"
#include "import/CommonTypeVarRec.h"

struct ProcessWide;

// The variable records of one import, loaded up front and looked up by
// facility and variable as the run walks them. The loaders from a CSV
// variable list (CommonTypeVarCSV) and from the Velm database
// (CommonTypeVarVelm) fill it.
class CommonTypeVar {
public:
    explicit CommonTypeVar(ProcessWide& pw) : pw_(pw) {}
    virtual ~CommonTypeVar() = default;

    std::int32_t Count() const { return records_.Count(); }

protected:
    // Empties the cache and sizes it for a run of `totalVariables`.
    void Reset(std::int32_t totalVariables);
    bool Has(const std::string& key) const { return records_.Exists(key); }
    void Add(const std::string& key, CommonTypeVarRecPtr record) { records_.Add(key, std::move(record)); }
    // The record under `key`, or none.
    CommonTypeVarRecPtr Find(const std::string& key) const;

    ProcessWide& pw_;

private:
    HashTable<CommonTypeVarRecPtr> records_;
};
