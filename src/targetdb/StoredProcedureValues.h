#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "base/TextForms.h"
#include "platform/DbConnection.h"

// Parameter declarations and read-back conversions shared by the data-table
// classes (DataDDInt, DatatblInt, CommentsInt).
namespace StoredProcedureValues {

inline DbParam In(const char* name, DbType type, std::int32_t size = 0) {
    return DbParam{name, type, DbDirection::In, size};
}
inline DbParam Out(const char* name, DbType type, std::int32_t size = 0) {
    return DbParam{name, type, DbDirection::Out, size};
}

// Read-back values: null gives 0, the zero date or "" (a stored text
// parameter has no number, a row written without audit data no time stamp).
inline double AsDouble(const DbValue& v) {
    if (v.isDouble()) return v.number();
    if (v.isInteger()) return v.integer();
    if (v.isText()) return TextForms::ParseNumber(v.text()).value_or(0.0);
    return 0;
}
inline std::int32_t AsInt(const DbValue& v) {
    if (v.isInteger()) return v.integer();
    if (v.isDouble()) return static_cast<std::int32_t>(TextForms::RoundHalfEven(v.number()));
    return 0;
}
inline DateTime AsDate(const DbValue& v) { return v.isDate() ? v.date() : DateTime(); }
inline std::string AsTrimmedText(const DbValue& v) {
    return v.isText() ? std::string(TextForms::Trim(v.text())) : std::string();
}

}  // namespace StoredProcedureValues
