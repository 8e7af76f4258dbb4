/*
 * Tells by a direct query, not a stored procedure, whether a data table holds a row of a variable
 * at an exact date stamp.
 */
#include "targetdb/DataTableLookup.h"

#include <string>

#include "import/VarTypeFunctions.h"
#include "platform/DbConnection.h"
#include "targetdb/SqlDateLiteral.h"

bool DataTableHoldsRow(DbConnection& facility, std::string_view typeCode, std::int32_t varId, DateTime stamp,
                       int dbType) {
    // The table name comes from the type code; any returned row makes the result true.
    return !facility
                .Query("Select VARID from " + VarTypeFunctions::DataTableName(typeCode) +
                       " WHERE VARID = " + std::to_string(varId) + " AND DATESTAMP= " + SqlDateLiteral(dbType, stamp))
                .empty();
}
