#pragma once

#include <cstdint>

#include "base/DateTime.h"
#include "import/CommonTypeVarRec.h"

class ZEPConfiguration;

// Lays one variable's slots over a date range: per slot a stamp (where the
// value is written), a window start and a window end (the source reads the
// samples with start <= time < end). The import run walks them with Eof and
// MoveNext.
class CommonTypeDateManager {
public:
    explicit CommonTypeDateManager(const ZEPConfiguration& config) : config_(config) {}

    // Lays out the slots from `start` to `end` for `variable`, whose daily
    // slots move back by `collectorOffsetMinutes` when the indirect type is on
    // ("KORVANVELM\Y5_INDIRECT_TYPE"). True whenever it returns; throws
    // ZepError when the slots cannot be laid out (second codes, a range too
    // long to count, a bad setting).
    bool Init(DateTime start, DateTime end, CommonTypeVarRecPtr variable, double collectorOffsetMinutes);

    // True past the last slot, or when the current slot's window ends after
    // the range end: only whole windows are imported. (Named so because EOF
    // is a macro of the C library.)
    bool Eof() const;
    void MoveNext() { ++index_; }
    std::int32_t NumberOfSlots() const { return numberOfSlots_; }
    DateTime SlotStart() const;
    DateTime SlotEnd() const;
    DateTime KorvanVelmslotDateStamp() const;

private:
    const ZEPConfiguration& config_;
    std::int32_t index_ = 0;
    std::int32_t numberOfSlots_ = 0;
    std::int32_t minutesPerSlot_ = 0;
    DateTime base_;
    CommonTypeVarRecPtr variable_;
    DateTime endDate_;
};

// "KORVANVELM\Y5_INDIRECT_TYPE": daily slots moved back, and written stamps
// moved forward, by the collector's offset. Throws ZepError when the setting
// is no boolean text, rather than guess where the values belong.
bool IndirectTypeOn(const ZEPConfiguration& config);
