/*
 * Decides which folder entries are data files and in which order they are read. MaskMatches tests
 * a name against a wildcard mask, and NameBefore orders names case-folded with exact bytes
 * breaking ties. ListDataFiles chains DataFolder::ListFiles, KeepMatching and SortDataFiles,
 * putting dead links through the same two steps so both lists share one order.
 */
#include "source/SourceFiles.h"

#include <algorithm>

#include "platform/DataFolder.h"

namespace {
// Only ASCII lower-case letters fold; every other byte compares as it is.
inline char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool MaskMatches(std::string_view name, std::string_view mask) {
    if (mask == "*.*") return true;
    // Greedy match with one back-track point: the most recent "*".
    std::size_t n = 0, m = 0;
    std::size_t starMask = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || Fold(mask[m]) == Fold(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string_view::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

namespace {
// Name order without regard to case; ties broken by exact bytes.
bool NameBefore(const std::string& a, const std::string& b) {
    const std::size_t k = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < k; ++i) {
        const char x = Fold(a[i]), y = Fold(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    // A name that is a prefix of the other comes first; names differing only by case fall to the
    // byte order, so "A.csv" comes before "a.csv".
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}
}  // namespace

void KeepMatching(std::vector<std::string>& names, std::string_view mask, std::vector<DataFolder::DeadEntry>* dead) {
    names.erase(std::remove_if(names.begin(), names.end(), [&](const std::string& n) { return !MaskMatches(n, mask); }),
                names.end());
    if (dead) {
        dead->erase(std::remove_if(dead->begin(), dead->end(),
                                   [&](const DataFolder::DeadEntry& d) { return !MaskMatches(d.name, mask); }),
                    dead->end());
    }
}

void SortDataFiles(std::vector<std::string>& names, std::vector<DataFolder::DeadEntry>* dead) {
    std::sort(names.begin(), names.end(), NameBefore);
    if (dead) {
        std::sort(dead->begin(), dead->end(), [](const auto& a, const auto& b) { return NameBefore(a.name, b.name); });
    }
}

std::optional<std::vector<std::string>> ListDataFiles(const std::string& folder, std::string_view mask,
                                                      std::vector<DataFolder::DeadEntry>* dead) {
    std::vector<std::string> names;
    // Cleared first, so a failed listing leaves no dead links behind.
    if (dead) dead->clear();
    // A folder that cannot be listed gives no value, which differs from an empty list.
    if (!DataFolder::ListFiles(folder, names, dead)) return std::nullopt;
    KeepMatching(names, mask, dead);
    SortDataFiles(names, dead);
    return names;
}
