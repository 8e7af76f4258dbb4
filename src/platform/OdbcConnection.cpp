/*
 * Runs SQL text and stored procedures over ODBC through the wide-character API: UTF-8 is turned
 * into UTF-16 on the way in and back on the way out. Open allocates the environment and connection
 * handles into an OdbcSession, which it shares with each OdbcCommand made by PrepareCall. Query
 * and Execute run text through a statement handle freed when they return. A command prepares its
 * call once, keeps one ParamSlot per parameter as the buffer the driver reads and writes, and
 * registers itself in the session, so that Close can detach it before the connection is freed. A
 * failing ODBC call becomes a ZepError carrying the driver's first diagnostic.
 */
#include "platform/OdbcConnection.h"

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

#include "base/TextForms.h"
#include "base/ZepError.h"

namespace {

using WString = std::basic_string<SQLWCHAR>;

// UTF-8 to UTF-16; a byte that does not start a valid sequence becomes U+FFFD.
WString ToWide(const std::string& s) {
    WString out;
    // Each input byte yields at most one UTF-16 unit (a four-byte sequence gives two), so the
    // input size is always enough.
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else {
            // 110xxxxx starts two bytes, 1110xxxx three, 11110xxx four; a continuation byte or a
            // byte from F8 up gives 0, and that byte becomes one U+FFFD.
            std::size_t need = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
            // A sequence cut off by the end of the string is not decoded: the lead byte becomes
            // U+FFFD and the scan moves on one byte.
            if (need && i + need <= s.size()) {
                // Keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
                // 0x07 for four.
                char32_t v = c & (0xFF >> (need + 1));
                bool ok = true;
                for (std::size_t k = 1; k < need; ++k) {
                    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
                    if ((cc & 0xC0) != 0x80) {
                        ok = false;
                        break;
                    }
                    v = (v << 6) | (cc & 0x3F);
                }
                const char32_t min = need == 2 ? 0x80 : need == 3 ? 0x800 : 0x10000;
                // Refuses overlong forms (C0 80 decodes to 0, below 0x80), values above U+10FFFF
                // and encoded surrogates; then len stays 1, only the lead byte is replaced, and
                // the following bytes are read again on their own.
                if (ok && v >= min && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF)) {
                    cp = v;
                    len = need;
                }
            }
        }
        i += len;
        // Example: U+1F600 less 0x10000 is 0xF600; 0xF600 >> 10 is 0x3D, giving 0xD83D, and 0xF600
        // & 0x3FF is 0x200, giving 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<SQLWCHAR>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<SQLWCHAR>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<SQLWCHAR>(cp));
        }
    }
    return out;
}

// Converts exactly n units, not up to a terminator. Example: D83D DE00 gives 0x10000 + (0x3D <<
// 10) + 0x200 = U+1F600; a surrogate without its partner becomes U+FFFD.
std::string FromWide(const SQLWCHAR* s, std::size_t n) {
    std::string out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        TextForms::AppendUtf8(out, cp);
    }
    return out;
}

// The first diagnostic record of a handle as the program's error: the
// driver's native error number and its message.
ZepError DiagError(SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    // Five SQLSTATE characters plus the terminator the driver writes.
    SQLWCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::vector<SQLWCHAR> message(1024);
    SQLSMALLINT length = 0;
    SQLRETURN rc = SQLGetDiagRecW(type, handle, 1, state, &native, message.data(),
                                  static_cast<SQLSMALLINT>(message.size()), &length);
    // When the text did not fit, length reports its full size, so the buffer is grown to that plus
    // the terminator and the record is read again.
    if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(message.size())) {
        message.resize(static_cast<std::size_t>(length) + 1);
        rc = SQLGetDiagRecW(type, handle, 1, state, &native, message.data(), static_cast<SQLSMALLINT>(message.size()),
                            &length);
    }
    if (!SQL_SUCCEEDED(rc))
        return ZepError(ZepErrors::Unspecified, std::string(what) + " failed without a diagnostic message");
    // Capped at the buffer, less the terminator, in case the second read still reports more than
    // it wrote.
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), message.size() - 1);
    std::string text = FromWide(message.data(), n);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    // Some drivers give an empty message; the SQLSTATE at least tells the class of the failure.
    if (text.empty()) text = std::string(what) + " failed (SQLSTATE " + FromWide(state, 5) + ")";
    return ZepError(native, text);
}

// SQL_SUCCESS_WITH_INFO counts as success, and its diagnostics are not read.
void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const char* what) {
    if (!SQL_SUCCEEDED(rc)) throw DiagError(type, handle, what);
}

[[noreturn]] void ThrowClosed() {
    throw ZepError(DbErrors::ConnectionClosed, "Operation is not allowed when the object is closed.");
}

// DateTime holds whole seconds, so the fraction sent is always zero.
SQL_TIMESTAMP_STRUCT ToTimestamp(DateTime d) {
    SQL_TIMESTAMP_STRUCT ts{};
    ts.year = static_cast<SQLSMALLINT>(d.year());
    ts.month = static_cast<SQLUSMALLINT>(d.month());
    ts.day = static_cast<SQLUSMALLINT>(d.day());
    ts.hour = static_cast<SQLUSMALLINT>(d.hour());
    ts.minute = static_cast<SQLUSMALLINT>(d.minute());
    ts.second = static_cast<SQLUSMALLINT>(d.second());
    ts.fraction = 0;
    return ts;
}

DateTime FromTimestamp(const SQL_TIMESTAMP_STRUCT& ts) {
    if (!DateTime::validParts(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second)) {
        throw ZepError(DbErrors::BadParameter, "The database returned a date and time the program cannot hold");
    }
    DateTime d = DateTime::fromParts(ts.year, ts.month, ts.day, ts.hour, ts.minute, ts.second);
    // The fraction is in nanoseconds; whole seconds are kept.
    if (ts.fraction >= 500000000u) d = d.addSeconds(1);
    return d;
}

// One parameter's binding: its C and SQL types and the buffer the driver
// reads from (input) or writes into (output).
struct ParamSlot {
    // Every kind of value has its own field and cType picks the one the driver uses. Once bound,
    // the driver keeps the addresses of the buffer and the indicator until execution, so a slot
    // must not move or have its text or bytes reassigned between Bind and execution.
    SQLSMALLINT ioType = SQL_PARAM_INPUT;
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLSMALLINT sqlType = SQL_VARCHAR;
    SQLULEN columnSize = 0;
    SQLSMALLINT digits = 0;
    SQLINTEGER integer = 0;
    double number = 0;
    SQL_TIMESTAMP_STRUCT timestamp{};
    WString text;
    std::string bytes;
    SQLLEN indicator = SQL_NULL_DATA;

    // For text and bytes this points into the string, so replacing the string moves it;
    // OdbcCommand binds again before every Execute for that reason.
    SQLPOINTER Buffer() {
        switch (cType) {
            case SQL_C_SLONG:
                return &integer;
            case SQL_C_DOUBLE:
                return &number;
            case SQL_C_TYPE_TIMESTAMP:
                return &timestamp;
            case SQL_C_WCHAR:
                return text.data();
            case SQL_C_BINARY:
                return bytes.data();
            default:
                return nullptr;
        }
    }
    // For text this counts the terminator kept at the end of text, since the driver may write one
    // into an output buffer.
    SQLLEN BufferLength() const {
        switch (cType) {
            case SQL_C_SLONG:
                return sizeof integer;
            case SQL_C_DOUBLE:
                return sizeof number;
            case SQL_C_TYPE_TIMESTAMP:
                return sizeof timestamp;
            case SQL_C_WCHAR:
                return static_cast<SQLLEN>(text.size() * sizeof(SQLWCHAR));
            case SQL_C_BINARY:
                return static_cast<SQLLEN>(bytes.size());
            default:
                return 0;
        }
    }

    // number1 is the parameter's 1-based position in the statement.
    void Bind(SQLHSTMT stmt, SQLUSMALLINT number1) {
        Check(SQLBindParameter(stmt, number1, ioType, cType, sqlType, columnSize, digits, Buffer(), BufferLength(),
                               &indicator),
              SQL_HANDLE_STMT, stmt, "SQLBindParameter");
    }
};

// A parameter of a text query: its type follows its value.
ParamSlot InferredSlot(const DbValue& v) {
    // A null is bound as one-character wide text with a null indicator, so it needs no type from
    // its value.
    ParamSlot p;
    if (v.isNull()) {
        p.cType = SQL_C_WCHAR;
        p.sqlType = SQL_WVARCHAR;
        p.columnSize = 1;
        p.text.assign(1, 0);
        p.indicator = SQL_NULL_DATA;
    } else if (v.isDate()) {
        p.cType = SQL_C_TYPE_TIMESTAMP;
        p.sqlType = SQL_TYPE_TIMESTAMP;
        // 19 characters is the length of a timestamp written as "yyyy-mm-dd hh:mm:ss", without a
        // fraction.
        p.columnSize = 19;
        p.timestamp = ToTimestamp(v.date());
        p.indicator = 0;
    } else if (v.isInteger()) {
        p.cType = SQL_C_SLONG;
        p.sqlType = SQL_INTEGER;
        p.columnSize = 10;
        p.integer = v.integer();
        p.indicator = 0;
    } else if (v.isDouble()) {
        p.cType = SQL_C_DOUBLE;
        p.sqlType = SQL_DOUBLE;
        p.columnSize = 15;
        p.number = v.number();
        p.indicator = 0;
    } else if (v.isBytes()) {
        p.cType = SQL_C_BINARY;
        p.bytes = v.bytes();
        const std::size_t n = p.bytes.size();
        // Up to 8000 bytes is an ordinary varbinary everywhere; above that
        // the long type (bytea, varbinary(max) or BLOB for its column).
        p.sqlType = n > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
        // Example: 9000 bytes give SQL_LONGVARBINARY, column size 9000 and indicator 9000; an
        // empty value is declared with size 1 and indicator 0.
        p.columnSize = n == 0 ? 1 : n;
        p.indicator = static_cast<SQLLEN>(n);
        // An empty value still needs a buffer to point at.
        if (n == 0) p.bytes.assign(1, '\0');
    } else {
        p.cType = SQL_C_WCHAR;
        p.text = ToWide(v.text());
        const std::size_t n = p.text.size();
        // The limit counts UTF-16 units while the indicator counts bytes: "abc" gives
        // SQL_WVARCHAR, column size 3 and indicator 6. The terminator pushed after is not part of
        // the value.
        p.sqlType = n > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
        p.columnSize = n == 0 ? 1 : n;
        p.indicator = static_cast<SQLLEN>(n * sizeof(SQLWCHAR));
        p.text.push_back(0);
    }
    return p;
}

// Reads a long value (text or bytes) of the current row in pieces.
template <typename Char>
bool ReadLong(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT cType, std::basic_string<Char>& out) {
    // Each SQLGetData on the same column returns the next piece; SQL_SUCCESS_WITH_INFO means more
    // remains, SQL_SUCCESS means this was the last.
    Char buf[2048];
    // Text pieces end in a terminator; byte pieces do not.
    const std::size_t room = sizeof buf / sizeof *buf - (cType == SQL_C_BINARY ? 0 : 1);
    for (;;) {
        SQLLEN ind = 0;
        const SQLRETURN g = SQLGetData(h, col, cType, buf, sizeof buf, &ind);
        if (g == SQL_NO_DATA) return true;
        Check(g, SQL_HANDLE_STMT, h, "SQLGetData");
        // A null value is seen on the first piece, while out is still empty.
        if (ind == SQL_NULL_DATA) return false;
        // ind gives what remains from this piece on, or SQL_NO_TOTAL. Example: 5000 units of text
        // give ind 10000 bytes, so the first piece takes min(5000, 2047) = 2047 units.
        const std::size_t size = ind == SQL_NO_TOTAL ? room : static_cast<std::size_t>(ind) / sizeof(Char);
        out.append(buf, std::min(size, room));
        if (g == SQL_SUCCESS) return true;
    }
}

// One cell of the current row, by the column's SQL type; false for null.
bool ReadCell(SQLHSTMT h, SQLUSMALLINT col, SQLSMALLINT type, LooseValue& cell) {
    // Integer types up to 32 bits are read as SQLINTEGER, floating and exact numerics as double,
    // dates and times as text, binary types as bytes, and every other type as wide text.
    SQLLEN ind = 0;
    switch (type) {
        case SQL_INTEGER:
        case SQL_SMALLINT:
        case SQL_TINYINT:
        case SQL_BIT: {
            SQLINTEGER v = 0;
            Check(SQLGetData(h, col, SQL_C_SLONG, &v, sizeof v, &ind), SQL_HANDLE_STMT, h, "SQLGetData");
            if (ind == SQL_NULL_DATA) return false;
            cell = LooseValue(static_cast<std::int32_t>(v));
            return true;
        }
        case SQL_BIGINT: {
            SQLBIGINT v = 0;
            Check(SQLGetData(h, col, SQL_C_SBIGINT, &v, sizeof v, &ind), SQL_HANDLE_STMT, h, "SQLGetData");
            if (ind == SQL_NULL_DATA) return false;
            // A value that fits 32 bits stays an integer; one that does not, such as 5000000000,
            // becomes a double.
            if (v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()) {
                cell = LooseValue(static_cast<std::int32_t>(v));
            } else {
                cell = LooseValue(static_cast<double>(v));
            }
            return true;
        }
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
        case SQL_NUMERIC:
        case SQL_DECIMAL: {
            double v = 0;
            Check(SQLGetData(h, col, SQL_C_DOUBLE, &v, sizeof v, &ind), SQL_HANDLE_STMT, h, "SQLGetData");
            if (ind == SQL_NULL_DATA) return false;
            cell = LooseValue(v);
            return true;
        }
        case SQL_TYPE_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TIMESTAMP:
        case SQL_DATE: {
            SQL_TIMESTAMP_STRUCT v{};
            Check(SQLGetData(h, col, SQL_C_TYPE_TIMESTAMP, &v, sizeof v, &ind), SQL_HANDLE_STMT, h, "SQLGetData");
            if (ind == SQL_NULL_DATA) return false;
            cell = LooseValue(TextForms::IsoDateTime(FromTimestamp(v)));
            return true;
        }
        case SQL_TYPE_TIME:
        case SQL_TIME: {
            SQL_TIME_STRUCT v{};
            Check(SQLGetData(h, col, SQL_C_TYPE_TIME, &v, sizeof v, &ind), SQL_HANDLE_STMT, h, "SQLGetData");
            if (ind == SQL_NULL_DATA) return false;
            char buf[32];
            // Each field is taken modulo 100 so that it prints as at most two digits and the text
            // always fits buf.
            std::snprintf(buf, sizeof buf, "%02u:%02u:%02u", static_cast<unsigned>(v.hour % 100u),
                          static_cast<unsigned>(v.minute % 100u), static_cast<unsigned>(v.second % 100u));
            cell = LooseValue(std::string(buf));
            return true;
        }
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: {
            std::string bytes;
            if (!ReadLong(h, col, SQL_C_BINARY, bytes)) return false;
            cell = LooseValue(std::move(bytes));
            return true;
        }
        default: {
            WString text;
            if (!ReadLong(h, col, SQL_C_WCHAR, text)) return false;
            cell = LooseValue(FromWide(text.data(), text.size()));
            return true;
        }
    }
}

// Binds the parameters (their buffers live in `slots`, which must outlive the
// statement's use of them) and runs the text.
SQLRETURN ExecuteDirect(SQLHSTMT h, const std::string& sql, const std::vector<DbValue>& params,
                        std::vector<ParamSlot>& slots) {
    const WString text = ToWide(sql);
    // Binding starts only after every slot is in place, since the driver keeps their addresses;
    // reserving keeps the pushes from reallocating.
    slots.reserve(params.size());
    for (const DbValue& v : params) slots.push_back(InferredSlot(v));
    for (std::size_t i = 0; i < slots.size(); ++i) slots[i].Bind(h, static_cast<SQLUSMALLINT>(i + 1));
    // text lives until this call returns, and SQL_NTS makes the driver find its length by the
    // terminator.
    return SQLExecDirectW(h, const_cast<SQLWCHAR*>(text.c_str()), SQL_NTS);
}

}  // namespace

// Declared ahead so that OdbcSession can hold pointers to commands.
class OdbcCommand;

// The ODBC handles of one open connection, shared with the commands prepared
// on it, so that closing the connection can release their statements first
// and a command that outlives its connection fails cleanly.
struct OdbcSession {
    // A command keeps this object alive through its shared pointer, but Release frees the handles
    // whenever the connection closes; commands holds raw pointers, inserted by each command's
    // constructor and erased by its destructor.
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    std::set<OdbcCommand*> commands;

    ~OdbcSession() { Release(); }
    void Release();
};

// A statement handle freed with its owner.
class StatementHandle {
public:
    // If the allocation throws, the constructor never finishes and no handle is freed; a driver's
    // refusal of the query time-out is ignored.
    StatementHandle(SQLHDBC dbc, std::int32_t queryTimeout) {
        Check(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &h_), SQL_HANDLE_DBC, dbc, "SQLAllocHandle");
        if (queryTimeout > 0) {
            // Drivers without query time-outs say so; that is not an error here.
            SQLSetStmtAttr(h_, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(queryTimeout)),
                           0);
        }
    }
    ~StatementHandle() {
        if (h_ != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, h_);
    }
    StatementHandle(const StatementHandle&) = delete;
    StatementHandle& operator=(const StatementHandle&) = delete;
    SQLHSTMT get() const { return h_; }
    // Gives the handle up without freeing it (its connection already did).
    void Abandon() { h_ = SQL_NULL_HSTMT; }

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
};

class OdbcCommand : public DbCommand {
public:
    // stmt_ is initialized from session_->dbc, which only works because session_ is declared
    // before stmt_; changing their order would read an empty pointer.
    OdbcCommand(std::shared_ptr<OdbcSession> session, std::int32_t queryTimeout, const std::string& procedure,
                const std::vector<DbParam>& params)
        : DbCommand(procedure, params), session_(std::move(session)), stmt_(session_->dbc, queryTimeout) {
        // Example: procedure "p" with two parameters gives "{call p(?,?)}".
        const WString sql = ToWide(OdbcCallText(procedure, params.size()));
        Check(SQLPrepareW(stmt_.get(), const_cast<SQLWCHAR*>(sql.c_str()), SQL_NTS), SQL_HANDLE_STMT, stmt_.get(),
              "SQLPrepare");
        slots_.resize(params.size());
        for (std::size_t i = 0; i < params.size(); ++i) Declare(slots_[i], params[i]);
        // Registered last, after every step that can throw: a constructor that throws runs no
        // destructor, so an earlier insert would leave a pointer to a command that never existed.
        session_->commands.insert(this);
    }
    ~OdbcCommand() override {
        if (session_) session_->commands.erase(this);
    }

    // The connection was closed under the command: its statement is gone.
    void Detach() {
        stmt_.Abandon();
        detached_ = true;
    }

    // index is 0-based. Only the slot's buffer changes here; binding waits for Execute. A null
    // sets the indicator alone and leaves the old buffer content in place.
    void Set(std::size_t index, const DbValue& value) override {
        if (index >= slots_.size()) throw ZepError(DbErrors::BadParameter, "No parameter " + std::to_string(index));
        const DbParam& p = params()[index];
        ParamSlot& s = slots_[index];
        if (value.isNull()) {
            s.indicator = SQL_NULL_DATA;
            return;
        }
        switch (p.type) {
            case DbType::Date:
                if (!value.isDate()) break;
                s.timestamp = ToTimestamp(value.date());
                s.indicator = 0;
                return;
            case DbType::Int:
                // A double is taken for an Int parameter when finite and within the 32-bit range,
                // rounded half away from zero: 2.5 gives 3, -2.5 gives -3; text and dates fall
                // through to the error.
                if (value.isInteger())
                    s.integer = value.integer();
                else if (value.isDouble() && std::isfinite(value.number()) &&
                         std::abs(value.number()) <= std::numeric_limits<std::int32_t>::max())
                    s.integer = static_cast<SQLINTEGER>(std::lround(value.number()));
                else
                    break;
                s.indicator = 0;
                return;
            case DbType::Double:
                if (value.isDouble())
                    s.number = value.number();
                else if (value.isInteger())
                    s.number = value.integer();
                else
                    break;
                s.indicator = 0;
                return;
            case DbType::VarChar:
            case DbType::NVarChar:
                if (!value.isText()) break;
                s.text = ToWide(value.text());
                s.indicator = static_cast<SQLLEN>(s.text.size() * sizeof(SQLWCHAR));
                // The whole value goes to the driver; the database decides
                // whether it fits its column.
                s.columnSize = std::max<SQLULEN>(static_cast<SQLULEN>(std::max(p.size, 1)), s.text.size());
                s.text.push_back(0);
                return;
        }
        // Reached when a value's kind does not fit the parameter's type, such as text for Int or a
        // number for a Date.
        throw ZepError(DbErrors::BadParameter,
                       "The value given for parameter '" + p.name + "' of " + procedure() + " does not fit its type");
    }

    void Execute() override {
        // A command whose connection was closed, or closed and opened again with a new session,
        // fails here rather than touching a freed handle.
        if (detached_ || !session_->connected) ThrowClosed();
        SQLHSTMT h = stmt_.get();
        SQLFreeStmt(h, SQL_CLOSE);  // a cursor left open by the last execution
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            ParamSlot& s = slots_[i];
            // Output text buffers are replaced before each run, and every slot is bound again
            // because Set may have replaced a buffer since the last run.
            if (s.ioType == SQL_PARAM_OUTPUT) PrepareOutput(s, params()[i]);
            s.Bind(h, static_cast<SQLUSMALLINT>(i + 1));
        }
        const SQLRETURN rc = SQLExecute(h);
        // SQL_NO_DATA from SQLExecute is accepted as a successful run.
        if (rc != SQL_NO_DATA) Check(rc, SQL_HANDLE_STMT, h, "SQLExecute");
        // Some drivers hand output parameters over only once every result
        // has been consumed.
        for (;;) {
            const SQLRETURN more = SQLMoreResults(h);
            if (more == SQL_NO_DATA) break;
            Check(more, SQL_HANDLE_STMT, h, "SQLMoreResults");
        }
        // Closes the cursor so the statement can run again; the output values stay in the slots
        // for Get.
        SQLFreeStmt(h, SQL_CLOSE);
    }

    // Reads the value left in the slot by Set or by the last Execute; a null indicator gives an
    // empty value.
    DbValue Get(std::size_t index) const override {
        if (index >= slots_.size()) throw ZepError(DbErrors::BadParameter, "No parameter " + std::to_string(index));
        const ParamSlot& s = slots_[index];
        if (s.indicator == SQL_NULL_DATA) return {};
        switch (params()[index].type) {
            case DbType::Date:
                return DbValue(FromTimestamp(s.timestamp));
            case DbType::Int:
                return DbValue(static_cast<std::int32_t>(s.integer));
            case DbType::Double:
                return DbValue(s.number);
            case DbType::VarChar:
            case DbType::NVarChar: {
                // Text ends at the first terminator and is further capped by the indicator in
                // bytes: indicator 10 allows 5 units; a negative indicator such as SQL_NO_TOTAL
                // leaves only the terminator as bound.
                std::size_t n = 0;
                while (n < s.text.size() && s.text[n] != 0) ++n;
                if (s.indicator >= 0) n = std::min(n, static_cast<std::size_t>(s.indicator) / sizeof(SQLWCHAR));
                return DbValue(FromWide(s.text.data(), n));
            }
        }
        return {};
    }

private:
    // Fixes the C and SQL types of each slot from its declaration; every value starts as null
    // until Set gives one.
    static void Declare(ParamSlot& s, const DbParam& p) {
        s.ioType = p.direction == DbDirection::Out ? SQL_PARAM_OUTPUT : SQL_PARAM_INPUT;
        s.indicator = SQL_NULL_DATA;
        switch (p.type) {
            case DbType::Date:
                s.cType = SQL_C_TYPE_TIMESTAMP;
                s.sqlType = SQL_TYPE_TIMESTAMP;
                s.columnSize = 19;
                break;
            case DbType::Int:
                s.cType = SQL_C_SLONG;
                s.sqlType = SQL_INTEGER;
                s.columnSize = 10;
                break;
            case DbType::Double:
                s.cType = SQL_C_DOUBLE;
                s.sqlType = SQL_DOUBLE;
                s.columnSize = 15;
                break;
            case DbType::VarChar:
            case DbType::NVarChar:
                s.cType = SQL_C_WCHAR;
                // A VarChar parameter is still bound from wide text, and the driver converts it to
                // the narrow SQL type.
                s.sqlType = p.type == DbType::VarChar ? SQL_VARCHAR : SQL_WVARCHAR;
                s.columnSize = static_cast<SQLULEN>(std::max(p.size, 1));
                s.text.assign(1, 0);
                break;
        }
    }

    // Room for the largest value the parameter can return (two UTF-16 units
    // per character covers characters outside the basic plane).
    static void PrepareOutput(ParamSlot& s, const DbParam& p) {
        // Drops a value left from Set or from a previous run before the driver writes the new one.
        s.indicator = SQL_NULL_DATA;
        if (s.cType == SQL_C_WCHAR) {
            s.columnSize = static_cast<SQLULEN>(std::max(p.size, 1));
            // Example: size 10 gives 21 units: 20 for characters outside the basic plane, plus the
            // terminator.
            s.text.assign(static_cast<std::size_t>(std::max(p.size, 1)) * 2 + 1, 0);
        }
    }

    std::shared_ptr<OdbcSession> session_;
    StatementHandle stmt_;
    std::vector<ParamSlot> slots_;
    bool detached_ = false;
};

// Commands are detached before the connection handle is freed, because freeing it also frees their
// statements, and a command freeing its own later would use a handle already gone.
void OdbcSession::Release() {
    for (OdbcCommand* c : commands) c->Detach();
    commands.clear();
    if (dbc != SQL_NULL_HDBC) {
        // A handle that never connected is freed without a disconnect; the handles are reset to
        // null, so a second Release does nothing.
        if (connected) SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        dbc = SQL_NULL_HDBC;
    }
    connected = false;
    if (env != SQL_NULL_HENV) {
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        env = SQL_NULL_HENV;
    }
}

// Builds the ODBC escape for a call: "p" with no parameters gives "{call p}", with three "{call
// p(?,?,?)}".
std::string OdbcCallText(const std::string& procedure, std::size_t parameterCount) {
    std::string text = "{call " + procedure;
    if (parameterCount > 0) {
        text += '(';
        for (std::size_t i = 0; i < parameterCount; ++i) text += i ? ",?" : "?";
        text += ')';
    }
    return text + "}";
}

OdbcConnection::OdbcConnection(OdbcDriverNames drivers) : drivers_(std::move(drivers)) {}

OdbcConnection::~OdbcConnection() { Close(); }

bool OdbcConnection::IsOpen() const { return session_ && session_->connected; }

// The new session is kept only after the connect succeeds; when any step throws, the local shared
// pointer is the only holder and its destruction runs Release, freeing what was allocated.
void OdbcConnection::Open() {
    if (IsOpen()) throw ZepError(DbErrors::NotAllowedWhenOpen, "Operation is not allowed when the object is open.");
    auto session = std::make_shared<OdbcSession>();
    Check(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &session->env), SQL_HANDLE_ENV, SQL_NULL_HANDLE,
          "SQLAllocHandle");
    // ODBC requires the version to be set on the environment before a connection handle is
    // allocated from it.
    Check(SQLSetEnvAttr(session->env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0),
          SQL_HANDLE_ENV, session->env, "SQLSetEnvAttr");
    Check(SQLAllocHandle(SQL_HANDLE_DBC, session->env, &session->dbc), SQL_HANDLE_ENV, session->env, "SQLAllocHandle");
    // A driver's refusal of the login time-out is ignored, as with the query time-out.
    if (ConnectionTimeout() > 0) {
        SQLSetConnectAttr(session->dbc, SQL_ATTR_LOGIN_TIMEOUT,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(ConnectionTimeout())), 0);
    }
    const WString text = ToWide(OdbcString());
    SQLWCHAR completed[1024];
    SQLSMALLINT completedLength = 0;
    // SQL_DRIVER_NOPROMPT means the driver never asks for missing details; an incomplete
    // connection string fails with its diagnostic.
    Check(SQLDriverConnectW(session->dbc, nullptr, const_cast<SQLWCHAR*>(text.c_str()), SQL_NTS, completed,
                            static_cast<SQLSMALLINT>(sizeof completed / sizeof *completed), &completedLength,
                            SQL_DRIVER_NOPROMPT),
          SQL_HANDLE_DBC, session->dbc, "SQLDriverConnect");
    session->connected = true;
    session_ = std::move(session);
}

void OdbcConnection::Close() {
    if (!session_) return;
    session_->Release();
    session_.reset();
}

// The statement handle and the slots both live until the function returns, so the bound buffers
// outlast every fetch.
DbRows OdbcConnection::Query(const std::string& sql, const std::vector<DbValue>& params) {
    if (!IsOpen()) ThrowClosed();
    StatementHandle stmt(session_->dbc, CommandTimeout());
    SQLHSTMT h = stmt.get();
    std::vector<ParamSlot> slots;
    const SQLRETURN rc = ExecuteDirect(h, sql, params, slots);
    DbRows result;
    // SQL_NO_DATA gives a result with no columns and no rows.
    if (rc == SQL_NO_DATA) return result;
    Check(rc, SQL_HANDLE_STMT, h, "SQLExecDirect");

    SQLSMALLINT count = 0;
    Check(SQLNumResultCols(h, &count), SQL_HANDLE_STMT, h, "SQLNumResultCols");
    std::vector<SQLSMALLINT> types(static_cast<std::size_t>(count));
    for (SQLSMALLINT c = 1; c <= count; ++c) {
        SQLWCHAR name[256];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        Check(
            SQLDescribeColW(h, static_cast<SQLUSMALLINT>(c), name, 256, &nameLength, &type, &size, &digits, &nullable),
            SQL_HANDLE_STMT, h, "SQLDescribeCol");
        // The name buffer holds 255 units plus the terminator, and a longer name reports its full
        // length, hence the cap.
        result.columns.push_back(FromWide(name, std::min<std::size_t>(static_cast<std::size_t>(nameLength), 255)));
        types[static_cast<std::size_t>(c - 1)] = type;
    }

    for (;;) {
        const SQLRETURN f = SQLFetch(h);
        if (f == SQL_NO_DATA) break;
        Check(f, SQL_HANDLE_STMT, h, "SQLFetch");
        std::vector<LooseValue> row;
        row.reserve(types.size());
        for (std::size_t c = 0; c < types.size(); ++c) {
            row.emplace_back();
            // ReadCell leaves the cell as it was when the value is null, so it is set to the null
            // value here.
            if (!ReadCell(h, static_cast<SQLUSMALLINT>(c + 1), types[c], row.back())) row.back() = LooseValue::null();
        }
        result.rows.push_back(std::move(row));
    }
    return result;
}

// Returns the rows affected, 0 when the driver returns SQL_NO_DATA, and -1 when it cannot say.
long OdbcConnection::Execute(const std::string& sql, const std::vector<DbValue>& params) {
    if (!IsOpen()) ThrowClosed();
    StatementHandle stmt(session_->dbc, CommandTimeout());
    SQLHSTMT h = stmt.get();
    std::vector<ParamSlot> slots;
    const SQLRETURN rc = ExecuteDirect(h, sql, params, slots);
    if (rc == SQL_NO_DATA) return 0;
    Check(rc, SQL_HANDLE_STMT, h, "SQLExecDirect");
    SQLLEN affected = -1;
    if (!SQL_SUCCEEDED(SQLRowCount(h, &affected))) affected = -1;
    return static_cast<long>(affected);
}

std::unique_ptr<DbCommand> OdbcConnection::PrepareCall(const std::string& procedure,
                                                       const std::vector<DbParam>& params) {
    if (!IsOpen()) ThrowClosed();
    // The command shares this session, so Close later detaches it and its Execute fails with the
    // closed error.
    return std::make_unique<OdbcCommand>(session_, CommandTimeout(), procedure, params);
}
