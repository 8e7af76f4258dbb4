/*
 * Lays out a variable's slots: Init rounds both range ends to slot stamps, shifted by the
 * collector offset when the indirect type is on, and counts the slots between them, adjusted for
 * daily codes. Each stamp is then base plus index times slot length, its window adds the
 * variable's start and stop minutes, and Eof ends the walk.
 */
#include "import/CommonTypeDateManager.h"

#include <cmath>
#include <limits>

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "foundation/ZEPConfiguration.h"
#include "import/VarTypeFunctions.h"

namespace {

constexpr Key kIndirectTypeKey = Key::Y5IndirectType;

// Rounds down toward earlier times, unlike integer division: -30 seconds gives -1 minute, where
// -30/60 alone gives 0.
std::int64_t FloorMinutes(DateTime d) {
    const std::int64_t s = d.seconds();
    return s / 60 - (s % 60 < 0 ? 1 : 0);
}

// Minute boundaries crossed from a to b, as a magnitude.
std::int64_t MinutesBetween(DateTime a, DateTime b) {
    const std::int64_t m = FloorMinutes(b) - FloorMinutes(a);
    return m < 0 ? -m : m;
}

std::string VariableText(const CommonTypeVarRec& v) { return v.gName() + " (#" + std::to_string(v.gNumber()) + ")"; }

}  // namespace

bool IndirectTypeOn(const ZEPConfiguration& config) {
    const std::string text = config.item(kIndirectTypeKey);
    const std::optional<bool> on = SettingsText::Boolean(text);
    if (!on)
        throw ZepError(ZepErrors::TypeMismatch, "Setting " + Path(kIndirectTypeKey) + " is '" +
                                                    TextForms::Excerpt(text) + "'; it must be TRUE or FALSE");
    return *on;
}

bool CommonTypeDateManager::Init(DateTime start, DateTime end, CommonTypeVarRecPtr variable,
                                 double collectorOffsetMinutes) {
    if (!variable) throw ZepError(ZepErrors::InvalidArgument, "No variable record to lay out slots for");
    variable_ = std::move(variable);
    const CommonTypeVarRec& v = *variable_;
    const std::string& code = v.gVarType();

    minutesPerSlot_ = VarTypeFunctions::MinutesPerSlot(code);
    // Zero or negative means a slot shorter than a minute; stamps move in whole minutes, so the
    // layout is refused.
    if (minutesPerSlot_ <= 0)
        throw ZepError(ZepErrors::InvalidArgument, "Cannot lay out the slots of " + VariableText(v) + ": type code '" +
                                                       code + "' has " + VarTypeFunctions::FrequencyName(code) +
                                                       " slots, and slots shorter than one minute are not supported");

    const bool indirect = IndirectTypeOn(config_);
    const DateTime first = indirect ? VarTypeFunctions::SlotDateStampIndirect(start, code, collectorOffsetMinutes)
                                    : VarTypeFunctions::SlotDateStamp(start, code);
    const DateTime last = indirect ? VarTypeFunctions::SlotDateStampIndirect(end, code, collectorOffsetMinutes)
                                   : VarTypeFunctions::SlotDateStamp(end, code);

    const std::int64_t minutes = MinutesBetween(first, last);
    // Rounded to the nearest whole slot: stamps 1440 minutes apart with 60-minute slots give 24.
    std::int64_t slots = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(minutes) / minutesPerSlot_));

    base_ = first;
    endDate_ = end;
    index_ = 0;

    if (VarTypeFunctions::IsDaily(code)) {
        if (v.gInterfaceType() == 1) {
            // The window of a day reaches into the next, so the day before
            // the range start has a window inside the range too.
            base_ = base_.addDays(-1);
            ++slots;
        } else {
            // The last, partial day counts when its window is already over.
            const std::int64_t m = MinutesBetween(last, end);
            // m is the minutes from the last stamp to the range end: with m = 1000, a window of
            // 360 to 900 adds a slot, 360 to 1200 does not.
            if (v.gStopTimeMinutes() < m && v.gStartTimeMinutes() < m) ++slots;
        }
    }

    // Checked before narrowing, since the count and the walk index are 32-bit.
    if (slots > std::numeric_limits<std::int32_t>::max())
        throw ZepError(ZepErrors::Overflow, "Too many slots (" + std::to_string(slots) + ") for " + VariableText(v) +
                                                " from " + TextForms::DisplayDate(start) + " to " +
                                                TextForms::DisplayDate(end));
    numberOfSlots_ = static_cast<std::int32_t>(slots);
    return true;
}

DateTime CommonTypeDateManager::KorvanVelmslotDateStamp() const {
    // The index is widened first, so the product is taken in 64 bits.
    return base_.addMinutes(static_cast<std::int64_t>(index_) * minutesPerSlot_);
}

DateTime CommonTypeDateManager::SlotStart() const {
    // With no variable, that is before Init, the window adds nothing to the stamp.
    const std::int32_t offset = variable_ ? variable_->gStartTimeMinutes() : 0;
    return KorvanVelmslotDateStamp().addMinutes(offset);
}

DateTime CommonTypeDateManager::SlotEnd() const {
    const std::int32_t offset = variable_ ? variable_->gStopTimeMinutes() : 0;
    return KorvanVelmslotDateStamp().addMinutes(offset);
}

// A window past the range end stops the walk even when the count allows more; later slots only
// have later windows.
bool CommonTypeDateManager::Eof() const { return index_ >= numberOfSlots_ || SlotEnd() > endDate_; }
