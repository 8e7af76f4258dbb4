#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/DateTime.h"

struct ProcessWide;

// What an append to the CSV output file is about to do, kept in the program
// folder from just before the append until the facility's last run that
// covers it is stored. A run killed in between leaves it behind, and the
// next run (under the same run lock) finishes the step or undoes it: an
// append found whole has its last run stored, one found cut short is cut
// back to the file's length before, so that every value reaches the output
// exactly once.
struct AppendIntent {
    std::string output;        // the output file appended to
    std::uint64_t before = 0;  // its length before the append
    std::uint64_t after = 0;   // its length once the append is whole
    std::string tail;          // the last bytes appended (at most kTailBytes)
    std::string facility;
    std::optional<DateTime> lastRun;  // stored once the append is whole
    std::string keeper;               // where the last run is kept: kConfiguration or "collector ID"

    static constexpr std::size_t kTailBytes = 64;
    static constexpr const char* kConfiguration = "configuration";
    static std::string CollectorKeeper(std::int32_t collectorId) { return "collector " + std::to_string(collectorId); }

    // The record's file in a program folder.
    static std::string PathIn(const std::string& programFolder);
    // The record's text and back; nothing for a damaged text.
    std::string Text() const;
    static std::optional<AppendIntent> FromText(const std::string& text);
};

// What the output file says of an append whose record was found.
enum class AppendFound {
    Whole,     // every byte of it is there
    CutShort,  // the file ends inside it
    Unknown,   // the file is gone, shorter than before, or holds other bytes
};
AppendFound ExamineAppend(const AppendIntent& intent, std::string& why);

// Finishes or undoes the append that a stopped run left recorded in
// `recordPath`, when its last run belongs to `keeper`: `storeLastRun`
// stores a facility's last run (false with the reason when it cannot). Each
// step taken is told in one activity line. False, with the text that says
// so in `failure`, when the run must not go on: the output could not be cut
// back, or the last run of a whole append could not be stored (the record
// stays for the next run).
bool FinishInterruptedAppend(
    ProcessWide& pw, const std::string& recordPath, const std::string& keeper,
    const std::function<bool(const std::string& facility, DateTime lastRun, std::string& error)>& storeLastRun,
    std::string& failure);
