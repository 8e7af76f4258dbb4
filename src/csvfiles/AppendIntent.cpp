/*
 * Writes, reads and acts on the on-disk record of an append to the CSV output file.
 * AppendIntent::Text writes the record as a fixed first line, seven escaped key=value lines and
 * "end". FromText accepts only that exact layout with consistent lengths. FinishInterruptedAppend
 * parses a record left behind, asks ExamineAppend how the output file stands, and then stores the
 * last run date, cuts the file back, or only logs. It removes the record through RemoveRecord
 * unless storing the date or cutting back failed. ReadAt and the escape and count helpers serve
 * only these steps.
 */
#include "csvfiles/AppendIntent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/TextForms.h"
#include "foundation/CommonGlobals.h"
#include "platform/FileSystem.h"
#include "platform/OutputFile.h"

namespace {
// These are the record's file name in the program folder and the fixed first line that marks its
// layout. FromText refuses any other first line.
const char* const kFileName = "x27350.append-intent";
const char* const kFirstLine = "x27350 append 1";

// One value a line: a backslash, line feed and carriage return are written
// as \\, \n and \r.
std::string Escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        // Escaping keeps each value on one line, so a value holding a line feed or carriage return
        // still makes exactly one line. For example, "a\nb" is written as a, backslash, n, b.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

std::optional<std::string> Unescaped(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        // A backslash at the very end, or one followed by anything but a backslash, n or r, makes
        // the whole record unreadable.
        if (++i == text.size()) return std::nullopt;
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return std::nullopt;
        }
    }
    return out;
}

std::optional<std::uint64_t> Count(const std::string& text) {
    // At most nineteen digits keep n below 10^19, which fits a 64-bit unsigned value, so the loop
    // cannot overflow. Signs, spaces and an empty text are refused.
    if (text.empty() || text.size() > 19) return std::nullopt;
    std::uint64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return n;
}

// `count` bytes of `path` from `offset` (following a link, as the append did).
std::optional<std::string> ReadAt(const std::string& path, std::uint64_t offset, std::size_t count, std::string& why) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        why = std::string("it cannot be read (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::string bytes(count, '\0');
    std::size_t done = 0;
    while (done < count) {
        // pread reads at the given offset and may return fewer bytes than asked, so the loop
        // continues from done. A call interrupted by a signal is retried, and a return of 0 means
        // the file ended before offset + count.
        const ssize_t n = ::pread(fd, bytes.data() + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = n < 0 ? std::string("it cannot be read (") + std::strerror(errno) + ")" : "it ended early";
            ::close(fd);
            return std::nullopt;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return bytes;
}

bool RemoveRecord(ProcessWide& pw, const std::string& recordPath) {
    // A record that is already gone counts as removed. Any other unlink failure is logged and
    // returns false, which leaves the record for the next run.
    if (::unlink(recordPath.c_str()) != 0 && errno != ENOENT) {
        LogActivity(
            pw, "The record " + recordPath + " of the last append could not be removed: " + std::strerror(errno), 0);
        return false;
    }
    // Gone for good: a record that came back would be finished a second time.
    std::string error;
    FileSystem::SyncFolder(FileSystem::ParentFolder(recordPath), error);
    return true;
}
}  // namespace

std::string AppendIntent::PathIn(const std::string& programFolder) {
    return FileSystem::Join(programFolder, kFileName);
}

std::string AppendIntent::Text() const {
    // before and after are written as decimal digits, and lastrun as an ISO date or empty when
    // there is none. The closing "end" line lets FromText tell a whole record from one cut short.
    std::string t = std::string(kFirstLine) + "\n";
    t += "output=" + Escaped(output) + "\n";
    t += "before=" + std::to_string(before) + "\n";
    t += "after=" + std::to_string(after) + "\n";
    t += "tail=" + Escaped(tail) + "\n";
    t += "facility=" + Escaped(facility) + "\n";
    t += "lastrun=" + (lastRun ? TextForms::IsoDateTime(*lastRun) : std::string()) + "\n";
    t += "keeper=" + Escaped(keeper) + "\n";
    t += "end\n";
    return t;
}

std::optional<AppendIntent> AppendIntent::FromText(const std::string& text) {
    const auto lines = TextForms::Split(text, "\n");
    // The first line, eight fields in their order, "end" and the empty rest after the last line end.
    static const char* const kFields[] = {"output", "before", "after", "tail", "facility", "lastrun", "keeper"};
    constexpr std::size_t kCount = sizeof kFields / sizeof kFields[0];
    // Splitting on line feeds gives the first line, seven field lines, "end" and one empty piece
    // after the final line feed: ten pieces. A record with a line missing or added is refused.
    if (lines.size() != kCount + 3 || lines[0] != kFirstLine || lines[kCount + 1] != "end" ||
        !lines[kCount + 2].empty()) {
        return std::nullopt;
    }
    std::string values[kCount];
    for (std::size_t i = 0; i < kCount; ++i) {
        const std::string key = std::string(kFields[i]) + "=";
        // Each line must start with its own key, in this fixed order. A missing or reordered field
        // fails the whole record.
        if (lines[i + 1].compare(0, key.size(), key) != 0) return std::nullopt;
        const auto value = Unescaped(std::string_view(lines[i + 1]).substr(key.size()));
        if (!value) return std::nullopt;
        values[i] = *value;
    }
    AppendIntent intent;
    intent.output = values[0];
    const auto before = Count(values[1]);
    const auto after = Count(values[2]);
    // A record must name an output file and cannot describe a shrinking append. For example,
    // before 100 with after 90 is refused.
    if (!before || !after || *after < *before || intent.output.empty()) return std::nullopt;
    intent.before = *before;
    intent.after = *after;
    intent.tail = values[3];
    // The tail must fit inside the append itself. With before 100 and after 120, a tail longer
    // than 20 bytes is refused, as is any tail over kTailBytes.
    if (intent.tail.size() > kTailBytes || intent.tail.size() > intent.after - intent.before) return std::nullopt;
    intent.facility = values[4];
    // An empty lastrun means there is no date to store. A non-empty lastrun that does not parse
    // fails the record.
    if (!values[5].empty()) {
        intent.lastRun = TextForms::ParseDate(values[5]);
        if (!intent.lastRun) return std::nullopt;
    }
    intent.keeper = values[6];
    return intent;
}

AppendFound ExamineAppend(const AppendIntent& intent, std::string& why) {
    struct stat st {};
    // stat follows a link, so the size and type are those of the file that a path-based append
    // would have written to.
    if (::stat(intent.output.c_str(), &st) != 0) {
        why = std::string("it cannot be found (") + std::strerror(errno) + ")";
        return AppendFound::Unknown;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "it is not a regular file";
        return AppendFound::Unknown;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // A file shorter than its length before the append no longer holds even that, so neither
    // finishing nor cutting back is chosen.
    if (size < intent.before) {
        why = "it is shorter (" + std::to_string(size) + " bytes) than before the append (" +
              std::to_string(intent.before) + " bytes)";
        return AppendFound::Unknown;
    }
    if (size < intent.after) {
        why = "it ends " + std::to_string(intent.after - size) + " bytes short of the append's end";
        return AppendFound::CutShort;
    }
    // A file at or past after counts as whole only if the bytes just before after match the tail.
    // With after 160 and a 40-byte tail, bytes 120 to 159 are read. Bytes past after are not
    // looked at.
    const auto tail = ReadAt(intent.output, intent.after - intent.tail.size(), intent.tail.size(), why);
    if (!tail) return AppendFound::Unknown;
    if (*tail != intent.tail) {
        why = "its bytes at the append's end are not those appended";
        return AppendFound::Unknown;
    }
    return AppendFound::Whole;
}

bool FinishInterruptedAppend(
    ProcessWide& pw, const std::string& recordPath, const std::string& keeper,
    const std::function<bool(const std::string& facility, DateTime lastRun, std::string& error)>& storeLastRun,
    std::string& failure) {
    struct stat st {};
    // lstat does not follow a link. A record path that is a link or another non-regular file
    // yields no text and is treated below as a damaged record.
    if (::lstat(recordPath.c_str(), &st) != 0) return true;  // nothing was left
    const auto text = S_ISREG(st.st_mode) ? FileSystem::ReadFile(recordPath) : std::nullopt;
    const auto intent = text ? AppendIntent::FromText(*text) : std::nullopt;
    if (!intent) {
        LogActivity(pw,
                    "The record " + recordPath +
                        " of an append to the output file cannot be read; it is removed. If the last run was "
                        "stopped, check the end of the output file for a value given twice or cut short.",
                    0);
        return RemoveRecord(pw, recordPath);
    }
    const std::string of = " of facility '" + intent->facility + "' to the output file " + intent->output;
    std::string why;
    switch (ExamineAppend(*intent, why)) {
        case AppendFound::Whole: {
            if (!intent->lastRun) return RemoveRecord(pw, recordPath);
            if (intent->keeper != keeper) {
                // The configuration changed in between: this run cannot store that date.
                LogActivity(pw,
                            "The append" + of + " by a run that was stopped is whole, but its last run date " +
                                TextForms::SystemDateTime(*intent->lastRun) + " is kept in the " + intent->keeper +
                                ", not by this run (" + keeper +
                                "): set it there (x27350-cli last-run set), or those values are written again.",
                            0);
                return RemoveRecord(pw, recordPath);
            }
            std::string error;
            // When the date cannot be stored, the record is kept and false stops the run, so the
            // next run meets the same whole append and tries again.
            if (!storeLastRun(intent->facility, *intent->lastRun, error)) {
                failure = "The append" + of + " by a run that was stopped is whole, but its last run date " +
                          TextForms::SystemDateTime(*intent->lastRun) + " could not be stored: " + error +
                          ". Nothing is imported until it is stored.";
                return false;
            }
            LogActivity(pw,
                        "The append" + of + " by a run that was stopped is whole: its last run date " +
                            TextForms::SystemDateTime(*intent->lastRun) + " is now stored.",
                        0);
            return RemoveRecord(pw, recordPath);
        }
        case AppendFound::CutShort: {
            std::string error;
            auto file = FileSystem::OutputFile::OpenForAppend(intent->output, error);
            // Cutting back to before takes out the partial append entirely. The sync makes that
            // length durable before the record goes, and any failure keeps the record for the next
            // run.
            if (!file || !file->CutBack(intent->before, error) || !file->Sync(error)) {
                failure = "The append" + of + " by a run that was stopped is cut short (" + why +
                          ") and could not be taken out: " + error + ". Nothing is imported until it is.";
                return false;
            }
            LogActivity(pw,
                        "The append" + of + " by a run that was stopped was cut short (" + why +
                            "); the file was cut back to its " + std::to_string(intent->before) +
                            " bytes before it, and the values are imported again.",
                        0);
            return RemoveRecord(pw, recordPath);
        }
        case AppendFound::Unknown:
            break;
    }
    // In the unknown case neither the output file nor the stored date is touched, but the record
    // is still removed.
    LogActivity(pw,
                "The append" + of + " by a run that was stopped cannot be checked: " + why +
                    ". The file is left as it is and the facility's last run date is not stored, so its values "
                    "may be written again.",
                0);
    return RemoveRecord(pw, recordPath);
}
