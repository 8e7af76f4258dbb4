/*
 * Converts run records to and from their JSON text and reads a program folder's record file.
 * RunRecordJson writes every field under a fixed key, and writes each moment twice: as local text
 * with its offset, and as epoch seconds. ParseRunRecord reverses this through the small accessors
 * below. Each accessor throws a Refusal naming its key, and one handler at the end turns the first
 * Refusal into the error text. The enum text functions serve both directions, since Named finds a
 * value by comparing against its text. ReadRunRecord turns the path, the read and the parse into a
 * Missing, Damaged or Read state.
 */
#include "foundation/RunRecord.h"

#include <cstdio>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/TextForms.h"
#include "platform/FileSystem.h"

namespace {

using Json = nlohmann::ordered_json;

// Named searches only these lists, so a mode or outcome left out here could be written but never
// read back.
constexpr RunMode kModes[] = {RunMode::Service, RunMode::CommandLine, RunMode::Window};
constexpr RunOutcome kOutcomes[] = {RunOutcome::Complete, RunOutcome::Incomplete, RunOutcome::Failed,
                                    RunOutcome::Stopped, RunOutcome::NothingToImport};

// LocalTime counts from this date. For example, 0 seconds with an offset of +3600 gives 1970-01-01
// 01:00:00.
const DateTime kUnixEpoch = DateTime::fromParts(1970, 1, 1);

// A missing date is written as null rather than left out, because the reader's Member refuses a
// key that is absent.
Json DateOrNull(const std::optional<DateTime>& d) { return d ? Json(RangeText(*d)) : Json(nullptr); }

// Reading: each accessor throws this with the key's name and what is wrong.
struct Refusal {
    std::string text;
};

// Only absence is refused here; a key present with a null value is returned, and each caller
// decides about null.
const Json& Member(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) throw Refusal{std::string("\"") + key + "\" is missing"};
    return *it;
}

// JSON that holds a positive integer may store it as unsigned, so that case is compared with hi as
// unsigned first. The && short-circuits, so a value such as 2^63 fails before it can be read as a
// negative int64. A number with a fraction, such as 3.0, fails the is_number_integer test.
std::int64_t Whole(const Json& object, const char* key, std::int64_t lo, std::int64_t hi) {
    const Json& v = Member(object, key);
    if (!v.is_number_integer()) throw Refusal{std::string("\"") + key + "\" is not a whole number"};
    const bool inRange = v.is_number_unsigned()
                             ? v.get<std::uint64_t>() <= static_cast<std::uint64_t>(hi) && v.get<std::int64_t>() >= lo
                             : v.get<std::int64_t>() >= lo && v.get<std::int64_t>() <= hi;
    if (!inRange) throw Refusal{std::string("\"") + key + "\" is out of range"};
    return v.get<std::int64_t>();
}

// Limited to 0 through the int32 maximum, so the narrowing cast never changes the value.
std::int32_t Count(const Json& object, const char* key) {
    return static_cast<std::int32_t>(Whole(object, key, 0, std::numeric_limits<std::int32_t>::max()));
}

std::string Text(const Json& object, const char* key) {
    const Json& v = Member(object, key);
    if (!v.is_string()) throw Refusal{std::string("\"") + key + "\" is not a text"};
    return v.get<std::string>();
}

bool Flag(const Json& object, const char* key) {
    const Json& v = Member(object, key);
    if (!v.is_boolean()) throw Refusal{std::string("\"") + key + "\" is not true or false"};
    return v.get<bool>();
}

// Null means no date; any other value must be a text that TextForms::ParseDate accepts.
std::optional<DateTime> RangeDate(const Json& object, const char* key) {
    const Json& v = Member(object, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) throw Refusal{std::string("\"") + key + "\" is not a date"};
    const auto d = TextForms::ParseDate(v.get<std::string>());
    if (!d) throw Refusal{std::string("\"") + key + "\" is not a date: " + v.get<std::string>()};
    return d;
}

// The offset of an IsoText, checked against the moment it names.
std::optional<std::int32_t> OffsetOf(const std::string& text, std::int64_t unixSeconds) {
    // YYYY-MM-DDTHH:MM:SS+HH:MM
    if (text.size() != 25 || text[10] != 'T' || (text[19] != '+' && text[19] != '-') || text[22] != ':') {
        return std::nullopt;
    }
    // A non-digit gives -1, which the single range test below rejects along with hours and minutes
    // that are too large.
    auto digits = [&](std::size_t at) {
        const char a = text[at], b = text[at + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9') return -1;
        return (a - '0') * 10 + (b - '0');
    };
    const int h = digits(20), m = digits(23);
    if (h < 0 || m < 0 || h > 18 || m > 59) return std::nullopt;
    // For example, "+05:30" gives 5*3600 + 30*60 = 19800 seconds, and "-05:30" gives -19800.
    const std::int32_t offset = (text[19] == '-' ? -1 : 1) * (h * 3600 + m * 60);
    // Rendering the epoch again with the offset must reproduce the text exactly. This refuses text
    // whose clock time disagrees with the epoch, such as epoch 0 with "1970-01-01T02:00:00+01:00".
    // It also refuses "-00:00", because IsoText writes a zero offset with '+'.
    if (IsoText(ZonedTime{unixSeconds, offset}) != text) return std::nullopt;
    return offset;
}

ZonedTime Moment(const Json& object, const char* textKey, const char* epochKey) {
    // The epoch must lie between 0 and 2^40 seconds; a negative epoch is refused. The epoch is
    // checked before the text, so its error is reported first.
    const std::int64_t epoch = Whole(object, epochKey, 0, std::int64_t{1} << 40);
    const std::string text = Text(object, textKey);
    const auto offset = OffsetOf(text, epoch);
    if (!offset) throw Refusal{std::string("\"") + textKey + "\" (" + text + ") is not the time of \"" + epochKey + "\""};
    return ZonedTime{epoch, *offset};
}

template <class Enum, std::size_t N>
Enum Named(const Json& object, const char* key, const Enum (&values)[N], std::string_view (*text)(Enum)) {
    const std::string name = Text(object, key);
    for (const Enum e : values) {
        if (text(e) == name) return e;
    }
    throw Refusal{std::string("\"") + key + "\" is unknown: " + name};
}

}  // namespace

// The return after the switch covers a value that matches none of the enum's members.
std::string_view RunModeText(RunMode mode) {
    switch (mode) {
        case RunMode::Service:
            return "service";
        case RunMode::CommandLine:
            return "cli";
        case RunMode::Window:
            return "window";
    }
    return "service";
}

std::string_view RunOutcomeText(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Complete:
            return "complete";
        case RunOutcome::Incomplete:
            return "incomplete";
        case RunOutcome::Failed:
            return "failed";
        case RunOutcome::Stopped:
            return "stopped";
        case RunOutcome::NothingToImport:
            return "nothing-to-import";
    }
    return "failed";
}

// A stopped run gets no status of its own; Failed and NothingToImport share 1.
std::optional<int> BatchExitStatus(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Complete:
            return 0;
        case RunOutcome::Incomplete:
            return 3;
        case RunOutcome::Failed:
        case RunOutcome::NothingToImport:
            return 1;
        case RunOutcome::Stopped:
            return std::nullopt;
    }
    return 1;
}

DateTime LocalTime(ZonedTime moment) { return kUnixEpoch.addSeconds(moment.unixSeconds + moment.utcOffsetSeconds); }

std::string RangeText(DateTime date) {
    std::string text = TextForms::IsoDateTime(date);
    // A space separator from TextForms::IsoDateTime becomes 'T': "2024-03-07 13:00:00" becomes
    // "2024-03-07T13:00:00".
    if (text.size() > 10 && text[10] == ' ') text[10] = 'T';
    return text;
}

std::string IsoText(ZonedTime moment) {
    const std::int32_t offset = moment.utcOffsetSeconds;
    // The offset's size is taken in whole minutes, so leftover seconds are dropped. For example,
    // -19800 gives 330 minutes and the text "-05:30". The % 100 keeps the hours to two digits, so
    // "+HH:MM" and its terminator always fit the 8 bytes.
    const std::int32_t minutes = (offset < 0 ? -offset : offset) / 60;
    char zone[8];
    std::snprintf(zone, sizeof zone, "%c%02d:%02d", offset < 0 ? '-' : '+', static_cast<int>(minutes / 60 % 100),
                  static_cast<int>(minutes % 60));
    return RangeText(LocalTime(moment)) + zone;
}

std::string RunRecordJson(const RunRecord& r) {
    Json j;
    // The format number comes first, so a reader can refuse a later format before it looks at any
    // other key.
    j["format"] = RunRecord::kFormat;
    j["folder"] = r.folder;
    j["mode"] = std::string(RunModeText(r.mode));
    j["start"] = IsoText(r.start);
    j["startEpoch"] = r.start.unixSeconds;
    j["end"] = IsoText(r.end);
    j["endEpoch"] = r.end.unixSeconds;
    // The duration is derived from the two epochs, and ParseRunRecord does not read it back.
    j["durationSeconds"] = r.DurationSeconds();
    j["from"] = DateOrNull(r.from);
    j["to"] = DateOrNull(r.to);
    j["outcome"] = std::string(RunOutcomeText(r.outcome));
    j["exitStatus"] = r.exitStatus ? Json(*r.exitStatus) : Json(nullptr);
    j["valuesWritten"] = r.valuesWritten;
    j["variablesAttempted"] = r.variablesAttempted;
    j["variablesFailedValidation"] = r.variablesFailedValidation;
    j["variablesUnreadable"] = r.variablesUnreadable;
    j["sourceReadErrors"] = r.sourceReadErrors;
    j["facilitiesSkipped"] = r.facilitiesSkipped;
    j["dataFilesSkipped"] = r.dataFilesSkipped;
    j["uploadFailed"] = r.uploadFailed;
    j["problemCount"] = r.problemCount;
    j["problems"] = r.problems;
    Json facilities = Json::array();
    for (const FacilityRecord& f : r.facilities) {
        Json o;
        o["id"] = f.id;
        o["name"] = f.name;
        o["from"] = DateOrNull(f.from);
        o["to"] = DateOrNull(f.to);
        o["valuesWritten"] = f.valuesWritten;
        o["variablesFailedValidation"] = f.variablesFailedValidation;
        o["variablesUnreadable"] = f.variablesUnreadable;
        o["sourceReadErrors"] = f.sourceReadErrors;
        o["lastRunStored"] = DateOrNull(f.lastRunStored);
        o["problem"] = f.problem;
        facilities.push_back(std::move(o));
    }
    j["facilities"] = std::move(facilities);
    // When there is no end, both keys are written as null; ParseRunRecord requires both to be null
    // or both to be present.
    j["lastCompleteEnd"] = r.lastCompleteEnd ? Json(IsoText(*r.lastCompleteEnd)) : Json(nullptr);
    j["lastCompleteEndEpoch"] = r.lastCompleteEnd ? Json(r.lastCompleteEnd->unixSeconds) : Json(nullptr);
    // A path or a file name need not be UTF-8: such bytes become U+FFFD
    // rather than the record going unwritten.
    return j.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

// Two try blocks separate the failures. The first reports text that is not JSON at all. The second
// reports JSON without the record's shape, either through a Refusal from the accessors or a
// library exception.
std::optional<RunRecord> ParseRunRecord(const std::string& text, std::string& error) {
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::exception& e) {
        error = std::string("not JSON (") + e.what() + ")";
        return std::nullopt;
    }
    try {
        if (!j.is_object()) throw Refusal{"not a JSON object"};
        // A format below 1 is out of range, and one above kFormat is refused. An earlier format is
        // read with the current keys.
        const std::int64_t format = Whole(j, "format", 1, std::numeric_limits<std::int32_t>::max());
        if (format > RunRecord::kFormat) {
            throw Refusal{"format " + std::to_string(format) + " is of a later version than this program's (" +
                          std::to_string(RunRecord::kFormat) + ")"};
        }
        RunRecord r;
        r.folder = Text(j, "folder");
        r.mode = Named(j, "mode", kModes, RunModeText);
        r.start = Moment(j, "start", "startEpoch");
        r.end = Moment(j, "end", "endEpoch");
        r.from = RangeDate(j, "from");
        r.to = RangeDate(j, "to");
        r.outcome = Named(j, "outcome", kOutcomes, RunOutcomeText);
        // A null status stays none; any other value must be a whole number from 0 to 255.
        if (Member(j, "exitStatus").is_null()) {
            r.exitStatus = std::nullopt;
        } else {
            r.exitStatus = static_cast<int>(Whole(j, "exitStatus", 0, 255));
        }
        // valuesWritten is the only counter read as int64; the others go through Count and must
        // fit in int32.
        r.valuesWritten = Whole(j, "valuesWritten", 0, std::numeric_limits<std::int64_t>::max());
        r.variablesAttempted = Count(j, "variablesAttempted");
        r.variablesFailedValidation = Count(j, "variablesFailedValidation");
        r.variablesUnreadable = Count(j, "variablesUnreadable");
        r.sourceReadErrors = Count(j, "sourceReadErrors");
        r.facilitiesSkipped = Count(j, "facilitiesSkipped");
        // Every entry must be a text, and one entry of another kind refuses the whole record.
        const Json& skipped = Member(j, "dataFilesSkipped");
        if (!skipped.is_array()) throw Refusal{"\"dataFilesSkipped\" is not a list"};
        for (const Json& name : skipped) {
            if (!name.is_string()) throw Refusal{"\"dataFilesSkipped\" holds something other than a text"};
            r.dataFilesSkipped.push_back(name.get<std::string>());
        }
        r.uploadFailed = Flag(j, "uploadFailed");
        r.problemCount = Count(j, "problemCount");
        r.problems = Text(j, "problems");
        const Json& facilities = Member(j, "facilities");
        if (!facilities.is_array()) throw Refusal{"\"facilities\" is not a list"};
        // Each facility needs all of its keys, with the same checks as the top level.
        for (const Json& o : facilities) {
            if (!o.is_object()) throw Refusal{"\"facilities\" holds something other than an object"};
            FacilityRecord f;
            f.id = Text(o, "id");
            f.name = Text(o, "name");
            f.from = RangeDate(o, "from");
            f.to = RangeDate(o, "to");
            f.valuesWritten = Count(o, "valuesWritten");
            f.variablesFailedValidation = Count(o, "variablesFailedValidation");
            f.variablesUnreadable = Count(o, "variablesUnreadable");
            f.sourceReadErrors = Count(o, "sourceReadErrors");
            f.lastRunStored = RangeDate(o, "lastRunStored");
            f.problem = Text(o, "problem");
            r.facilities.push_back(std::move(f));
        }
        // A null epoch with a non-null text is refused. A present epoch with a null text fails
        // inside Moment, when Text finds no text.
        if (Member(j, "lastCompleteEndEpoch").is_null()) {
            if (!Member(j, "lastCompleteEnd").is_null()) throw Refusal{"\"lastCompleteEndEpoch\" is null"};
        } else {
            r.lastCompleteEnd = Moment(j, "lastCompleteEnd", "lastCompleteEndEpoch");
        }
        return r;
    } catch (const Refusal& e) {
        error = e.text;
    } catch (const Json::exception& e) {
        error = e.what();
    }
    return std::nullopt;
}

std::string RunRecordPath(const std::string& programFolder) {
    return FileSystem::Join(programFolder, kRunRecordFileName);
}

RunRecordRead ReadRunRecord(const std::string& programFolder) {
    RunRecordRead read;
    read.path = RunRecordPath(programFolder);
    // The state stays Missing when no regular file exists at the path, including when a folder
    // sits there.
    if (!FileSystem::IsFile(read.path)) return read;  // Missing
    // The state is set to Damaged before reading, so each early return below reports a file that
    // exists but gives no record.
    read.state = RunRecordRead::State::Damaged;
    const std::optional<std::string> text = FileSystem::ReadFile(read.path);
    if (!text) {
        read.problem = "the file cannot be read";
        return read;
    }
    // ParseRunRecord writes its reason into read.problem when it fails.
    read.record = ParseRunRecord(*text, read.problem);
    if (read.record) read.state = RunRecordRead::State::Read;
    return read;
}
