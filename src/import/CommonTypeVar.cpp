/*
 * Sizes the record table to twice the variable count, at least one, and returns null for unknown
 * keys.
 */
#include "import/CommonTypeVar.h"

void CommonTypeVar::Reset(std::int32_t totalVariables) {
    records_.SetSize(totalVariables > 0 ? totalVariables * 2 : 1, 0, 0);
}

CommonTypeVarRecPtr CommonTypeVar::Find(const std::string& key) const {
    const CommonTypeVarRecPtr* r = records_.find(key);
    return r ? *r : nullptr;
}
