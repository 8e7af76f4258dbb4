#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/DateTime.h"

struct ProcessWide;
class DbConnection;
class DbCommand;

// Comments on daily values through Velm's stored procedures. Velm offers no
// procedure to read them back: Seekcmts does nothing and NoMatch stays true.
class CommentsInt {
public:
    explicit CommentsInt(const ProcessWide& pw);
    ~CommentsInt();
    CommentsInt(const CommentsInt&) = delete;
    CommentsInt& operator=(const CommentsInt&) = delete;

    void Connect(DbConnection& connection);
    void WriteData(DateTime date, std::int32_t varId, const std::string& comment);
    void deletecmts(DateTime date, std::int32_t varId);
    bool NoMatch() const { return noMatch_; }
    void Seekcmts(DateTime date, std::int32_t varId, std::string& comment, std::string& auditUser,
                  DateTime& auditTimeStamp);

private:
    void RequireConnection() const;

    const ProcessWide& pw_;
    DbConnection* connection_ = nullptr;
    bool noMatch_ = true;
    std::unique_ptr<DbCommand> write_, delete_;
};
