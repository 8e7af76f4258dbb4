#pragma once

#include <cstdint>
#include <string>

#include "import/CommonTypeVar.h"

class CommonVarGatherer;
class DbConnection;

// The variable records of the variables linked in the Velm database, read
// from each facility's Vardesc and keyed by facility and variable id.
class CommonTypeVarVelm : public CommonTypeVar {
public:
    using CommonTypeVar::CommonTypeVar;

    // Builds a record for every variable of a database gatherer from its
    // facility's Vardesc, one connection per facility. A facility that
    // cannot be reached loads nothing; a row that cannot be read is reported.
    bool ReadKorvanVelm(CommonVarGatherer& gatherer);
    // The record of a facility's variable id, or none.
    CommonTypeVarRecPtr GetVarRecord(const std::string& facilID, std::int32_t varId) const;
    void ExpandVaridToRecord(const std::string& facilID, std::int32_t varId, DbConnection& connection);
};
