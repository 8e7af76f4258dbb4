/*
 * A test double for the import source: each read that does not fail returns `answer` for the
 * window last set through StartDate and enddate, and records that window. `failuresLeft` makes the
 * next reads fail with a null value before any answer. `hold` is set again by each
 * PrepareForNextFacility and is cleared by the first non-null answer after that; HoldLastRunDate
 * reports it. The counters let a test check how often the import read, filled the cache or dropped
 * the connection.
 */
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/DateTime.h"
#include "base/LooseValue.h"
#include "import/ImportSource.h"

// A source that answers every slot from a function of its window, and can be
// told to fail a number of times first.
class FakeSource : public IImportSource {
public:
    std::function<LooseValue(DateTime start, DateTime end)> answer = [](DateTime, DateTime) { return LooseValue(1.0); };
    int failuresLeft = 0;
    bool validates = true;
    bool cacheHasData = true;
    int reads = 0, destroyed = 0, cacheFills = 0;
    DateTime cacheStart;
    std::vector<std::pair<DateTime, DateTime>> windows;
    bool hold = true;
    // Set: its failures are ones that asking again cannot clear, with this text.
    std::string lastingFailure;

    void PrepareForNextFacility(double, double, double) override { hold = true; }
    void PrepareForNextVariable() override {}
    void VariableSettings(const VariableReadSettings&) override {}
    void StartDate(DateTime d) override { start_ = d; }
    void enddate(DateTime d) override { end_ = d; }
    bool Validate() override { return validates; }
    std::string LogCustomSourceQuery() override { return "query"; }
    // Keeps the start date in force at fill time, never reports an error, and has data only as
    // `cacheHasData` says.
    bool CacheFill(bool& err) override {
        ++cacheFills;
        cacheStart = start_;
        err = false;
        return cacheHasData;
    }
    LooseValue GetDoubleResult(bool& err) override { return Read(err); }
    LooseValue GetTextResult(bool& err) override { return Read(err); }
    void DestroyConnection() override { ++destroyed; }
    bool HoldLastRunDate() override { return hold; }
    std::string ExecutionErrorText() const override { return lastingFailure; }
    bool ExecutionErrorLasts() const override { return !lastingFailure.empty(); }

private:
    // With `failuresLeft` at 2, the first two reads fail and record no window, and the third read
    // answers.
    LooseValue Read(bool& err) {
        ++reads;
        if (failuresLeft > 0) {
            --failuresLeft;
            err = true;
            return LooseValue::null();
        }
        err = false;
        windows.emplace_back(start_, end_);
        LooseValue v = answer(start_, end_);
        if (!v.isNull()) hold = false;
        return v;
    }
    DateTime start_, end_;
};
