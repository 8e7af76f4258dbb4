#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "platform/DbConnection.h"

// One execution of a procedure: its name and the parameter values at the
// moment it ran.
struct FakeCall {
    std::string procedure;
    std::vector<DbValue> inputs;
};

// A database connection that records what it is asked and answers from
// scripts the test sets: rows per query, behaviour per procedure.
class FakeDbCommand : public DbCommand {
public:
    FakeDbCommand(std::string procedure, std::vector<DbParam> params, std::vector<FakeCall>* log)
        : DbCommand(std::move(procedure), std::move(params)), values(this->params().size()), log_(log) {}

    void Set(std::size_t index, const DbValue& value) override { values.at(index) = value; }
    void Execute() override {
        // Outputs are null until the procedure says otherwise.
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (params()[i].direction == DbDirection::Out) values[i] = DbValue();
        }
        inputs.push_back(values);
        if (log_) log_->push_back({procedure(), values});
        if (onExecute) onExecute(*this);
    }
    DbValue Get(std::size_t index) const override { return values.at(index); }

    // Reads or sets a parameter by name.
    DbValue& at(const std::string& name) {
        for (std::size_t i = 0; i < params().size(); ++i) {
            if (params()[i].name == name) return values[i];
        }
        throw std::out_of_range("no parameter " + name);
    }

    std::vector<DbValue> values;
    std::vector<std::vector<DbValue>> inputs;  // values at each execution
    std::function<void(FakeDbCommand&)> onExecute;

private:
    std::vector<FakeCall>* log_;
};

class FakeDbConnection : public DbConnection {
public:
    void Open() override {
        ++opens;
        if (openError) throw *openError;
        open = true;
    }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }

    DbRows Query(const std::string& sql, const std::vector<DbValue>& params) override {
        queries.push_back(sql);
        queryParams.push_back(params);
        if (queryError) throw *queryError;
        return onQuery ? onQuery(sql, params) : DbRows{};
    }
    long Execute(const std::string& sql, const std::vector<DbValue>& params) override {
        statements.push_back(sql);
        statementParams.push_back(params);
        if (executeError) throw *executeError;
        return 1;
    }
    std::unique_ptr<DbCommand> PrepareCall(const std::string& procedure, const std::vector<DbParam>& params) override {
        auto c = std::make_unique<FakeDbCommand>(procedure, params, &calls);
        preparedProcedures.push_back(procedure);
        preparedParams[TextForms::Upper(procedure)] = params;
        const auto it = procedures.find(TextForms::Upper(procedure));
        if (it != procedures.end()) c->onExecute = it->second;
        return c;
    }

    // The executions of one procedure, in order.
    std::vector<std::vector<DbValue>> CallsOf(const std::string& procedure) const {
        std::vector<std::vector<DbValue>> out;
        for (const auto& c : calls) {
            if (TextForms::Upper(c.procedure) == TextForms::Upper(procedure)) out.push_back(c.inputs);
        }
        return out;
    }

    bool open = false;
    int opens = 0;
    std::optional<ZepError> openError;
    std::optional<ZepError> queryError;
    std::optional<ZepError> executeError;
    std::vector<std::string> queries;
    std::vector<std::vector<DbValue>> queryParams;
    std::vector<std::string> statements;
    std::vector<std::vector<DbValue>> statementParams;
    std::function<DbRows(const std::string&, const std::vector<DbValue>&)> onQuery;
    // Behaviour per procedure name (upper case).
    std::map<std::string, std::function<void(FakeDbCommand&)>> procedures;
    std::vector<std::string> preparedProcedures;                 // in the order prepared
    std::map<std::string, std::vector<DbParam>> preparedParams;  // by upper-cased name
    std::vector<FakeCall> calls;                                 // every execution
};
