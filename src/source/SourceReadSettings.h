#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/ZepError.h"
#include "source/LineDating.h"

class ZEPConfiguration;

// A whole-number setting of the reader (a column, a count of rows or days):
// halves rounded to even, within -2147483647 .. 2147483647. The lowest 32-bit
// value is refused, as it always has been, so that such a setting fails as a
// type mismatch and not as a missing column.
std::optional<long> WholeSetting(std::string_view text);

// A setting converted when it was read; used, a broken one fails as the
// conversion itself would.
template <typename T>
T Need(const std::optional<T>& v) {
    if (!v) throw ZepError(ZepErrors::TypeMismatch, "Type mismatch");
    return *v;
}

// The line layout the configuration gives now, with `headerRows` header rows.
LineLayout CurrentLineLayout(const ZEPConfiguration& config, std::size_t headerRows);

// The settings a build of the data array reads.
struct ReadSettings {
    std::uint64_t generation = 0;
    std::string root;
    std::string mask;
    std::optional<bool> headerRowExists;
    std::optional<long> numberHeaderRows;
    std::optional<bool> searchAllFiles;
    std::optional<long> tagColumn;
    std::optional<long> resultColumn;
    LineLayout layout;  // without header rows
};

// The read settings, converted once per change of the configuration: every
// value request builds an array, and most of them under the same settings.
class ReadSettingsCache {
public:
    explicit ReadSettingsCache(const ZEPConfiguration& config) : config_(config) {}
    const ReadSettings& Current();

private:
    const ZEPConfiguration& config_;
    bool read_ = false;
    ReadSettings settings_;
};
