/*
 * The connection's shared parts: column lookup by name that ignores case, a connection-string
 * setter that throws while the connection is open, and the Data Source item of the stored string.
 */
#include "platform/DbConnection.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "platform/OdbcConnectionString.h"

int DbRows::column(const std::string& name) const {
    const std::string wanted = TextForms::Upper(name);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // When names repeat, the first matching column wins.
        if (TextForms::Upper(columns[i]) == wanted) return static_cast<int>(i);
    }
    return -1;
}

void DbConnection::ConnectionString(const std::string& text) {
    if (IsOpen()) throw ZepError(DbErrors::NotAllowedWhenOpen, "Operation is not allowed when the object is open.");
    connectionString_ = text;
}

std::string DbConnection::DataSource() const { return ConnectionStringItem(connectionString_, "Data Source"); }
