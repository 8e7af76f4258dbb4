/*
 * Formats a date-time as a SQL literal: a TO_DATE call for kind 1, quoted ISO text for kind 2.
 */
#include "targetdb/SqlDateLiteral.h"

#include "base/TextForms.h"

std::string SqlDateLiteral(int dbType, DateTime date) {
    if (dbType == 1) return "TO_DATE('" + TextForms::OracleDateTime(date) + "','dd-Mon-yyyy HH:MI:SS AM')";
    if (dbType == 2) return "'" + TextForms::IsoDateTime(date) + "'";
    return {};
}
