#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DateTime.h"
#include "base/LooseValue.h"
#include "import/CommonTypeArrayStat.h"
#include "import/ImportSource.h"
#include "import/TagFilterRow.h"

class SourceDataArray;
class ZEPLoggerTXT;

// What a variable asks of the source: statistic S of tag T over the window
// startDate <= time < endDate, with its filter, range limits and dead band.
struct SourceQuery : VariableReadSettings {
    DateTime startDate;
    DateTime endDate;
};

// The statistics engine of a validated variable, and how the window's rows of
// the data array reach it.
class EngineHandOver {
public:
    EngineHandOver();
    ~EngineHandOver();
    EngineHandOver(const EngineHandOver&) = delete;
    EngineHandOver& operator=(const EngineHandOver&) = delete;

    // A fresh engine, writing to `log`.
    void Create(ZEPLoggerTXT* log);
    void Reset();
    CommonTypeArrayStat* Engine() const { return engine_.get(); }

    // The statistic of the query over the rows of its window: a number (or
    // a 32-bit count) when `numeric`, else a text that is not blank; Null
    // when there is none. Needs an engine. Throws ZepError where the engine
    // finds no value (see CommonTypeArrayStat), anything else when the
    // engine could not take every record of the window.
    LooseValue GetValue(bool numeric, const SourceQuery& query, SourceDataArray& array, bool sorted);

    // The numeric statistic of the query from totals folded outside the
    // engine over the rows GetValue would hand it. Needs an engine; throws as
    // GetValue does.
    LooseValue ValueFromTotals(const SourceQuery& query, const CommonTypeArrayStat::Totals& totals);

    // The records GetValue hands to the engine for the window [from, to),
    // in the same order: what a statistic of that window is computed from.
    static std::vector<TagFilterRow> WindowRecords(bool numeric, DateTime from, DateTime to, SourceDataArray& array,
                                                   bool sorted);

    // How an engine configured for the query takes samples, for a caller
    // that folds them itself.
    static CommonTypeArrayStat::SampleFold SampleFoldOf(const SourceQuery& query);

private:
    static void ApplyQuery(CommonTypeArrayStat& engine, const SourceQuery& query);
    void ConfigureEngine(const SourceQuery& query);
    // The number of records handed on.
    std::size_t LoadRecords(bool numeric, DateTime from, DateTime to, SourceDataArray& array, bool sorted);

    std::unique_ptr<CommonTypeArrayStat> engine_;
    // The settings the engine has now.
    std::optional<SourceQuery> applied_;
};
