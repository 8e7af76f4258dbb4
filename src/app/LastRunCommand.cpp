/*
 * Implements the last-run subcommand: it lists each facility of the configured collector with its
 * stored last run, lock date and audit columns, or stores a new last run for one facility.
 * AddLastRunCommand registers the options with CLI11 and sets the flag that RunLastRunCommand uses
 * to choose between listing and setting. RunLastRunCommand sends activity messages to err for the
 * whole call. Both paths require a configured collector id and open a root database connection
 * through OpenRoot, closing it as soon as their database work is done. Setting also checks the
 * configuration password and holds the program folder's run lock while it writes.
 */
#include "app/LastRunCommand.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <vector>

#include "app/CliOutput.h"
#include "app/ImportCommand.h"
#include "base/TextForms.h"
#include "base/ZepError.h"
#include "foundation/ConfigProtection.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "import/CommonLastRun.h"
#include "platform/Clock.h"
#include "platform/DbConnection.h"
#include "targetdb/CollectorLookups.h"
#include "targetdb/CommonLastRunReadWrite.h"
#include "targetdb/CommonLastRunStore.h"
#include "targetdb/LastRunListing.h"

namespace {

// Shared by the error for a date that does not parse.
constexpr const char* kDateForms = "Dates are written YYYY-MM-DD HH:MM[:SS] or MM/DD/YYYY HH:MM[:SS]";

// Characters, not bytes, so that names with accents line up.
std::size_t Width(const std::string& text) {
    // Counts every byte that is not a UTF-8 continuation byte (bit pattern 10xxxxxx): "é" is two
    // bytes but counts as 1.
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The first line is the header and must exist, because the column count comes from it. CSV writes
// each cell through CsvField; the table pads each column to its widest cell plus two blanks.
void PrintTable(const std::vector<std::vector<std::string>>& lines, bool csv, std::ostream& out) {
    if (csv) {
        for (const auto& line : lines) {
            for (std::size_t c = 0; c < line.size(); ++c) out << (c ? "," : "") << CsvField(line[c]);
            out << "\n";
        }
        return;
    }
    std::vector<std::size_t> widths(lines.front().size(), 0);
    for (const auto& line : lines) {
        for (std::size_t c = 0; c < line.size(); ++c) widths[c] = std::max(widths[c], Width(line[c]));
    }
    for (const auto& line : lines) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) {
            text += line[c];
            // Cells "ab" and "abcd" in one column give a width of 4, so "ab" is followed by 4-2+2
            // = 4 blanks; the last column is never padded.
            if (c + 1 < line.size()) text += std::string(widths[c] - Width(line[c]) + 2, ' ');
        }
        // No blanks at the end of a line whose last cells are empty.
        text.erase(text.find_last_not_of(' ') + 1);
        out << text << "\n";
    }
}

// A missing date becomes an empty cell.
std::string DateCell(const std::optional<DateTime>& d) { return d ? LastRunDateText(*d) : std::string(); }

// The root connection, or nothing with the reason on `err` and the exit code in `code`.
std::unique_ptr<DbConnection> OpenRoot(ProcessWide& pw, std::ostream& err, int& code) {
    VelmOpenFailure why;
    std::string error;
    auto root = OpenVelmConnection(pw, {}, "", why, error);
    if (root) return root;
    if (why == VelmOpenFailure::Manager) {
        err << "The connection settings (" << Path(Key::SectionKorvanvelm)
            << "\\KORVANVELM_CONNECTION_...) cannot be used.\n";
        code = 2;
    } else {
        err << "Unable to connect to Korvan Velm: " << error << "\n";
        code = 1;
    }
    return nullptr;
}

// An interface id of 0 means no collector is configured; the raw configured text is shown so the
// user sees what is there.
bool NoCollector(const ProcessWide& pw, std::int32_t id, std::ostream& err) {
    if (id != 0) return false;
    err << "No collector is configured: " << Path(Key::Y5ServerInterfaceId) << " is '"
        << pw.gConfiguration.item(Key::Y5ServerInterfaceId) << "' (set it with x27350-cli config).\n";
    return true;
}

int ListLastRuns(ProcessWide& pw, bool csv, std::ostream& out, std::ostream& err) {
    // With CSV input there are no run records; the note is the whole output and the exit code is
    // 0.
    if (pw.gCsvInput) {
        // No run records to list: the runs start from the configuration's date.
        out << CsvInputLastRunNote(pw.gConfiguration) << "\n";
        return 0;
    }
    const std::int32_t id = ConfiguredInterfaceId(pw.gConfiguration);
    if (NoCollector(pw, id, err)) return 2;
    int code = 1;
    auto root = OpenRoot(pw, err, code);
    if (!root) return code;
    std::vector<LastRunListingRow> rows;
    std::string error;
    const bool read = ReadLastRunListing(pw, id, *root, rows, error);
    // The connection is closed once the rows are read; the lock dates are read afterwards through
    // pw, not through this connection.
    root->Close();
    if (!read) {
        err << "Unable to read last run dates from Korvan Velm: " << error << "\n";
        return 1;
    }
    // Each facility's lock date is in its own database.
    CommonLastRun dates(pw.clock.Now());
    std::string facilities;
    // Facility ids are joined by '~': A, B and C give "A~B~C".
    for (const auto& r : rows) facilities += (facilities.empty() ? "" : "~") + r.facilityId;
    CommonLastRunStore::ReadKorvanVelmFacilLockDates(dates, pw, facilities);

    std::vector<std::vector<std::string>> lines = {{"Facility", "Facility ID", "Last Run Date", "Lock Date",
                                                    "Audit User", "Audit Time", "Workstation", "Netuser",
                                                    "IP Addresses", "Local Path"}};
    bool allLockDates = true;
    for (const auto& r : rows) {
        std::string lockDate;
        // An unreadable lock date does not stop the listing: the cell says "unreadable" and the
        // exit code becomes 1.
        if (const auto why = dates.LockDateUnreadable(r.facilityId)) {
            err << "The lock date of facility " << r.facilityId << " could not be read: " << *why << "\n";
            lockDate = "unreadable";
            allLockDates = false;
        } else {
            lockDate = LastRunDateText(dates.LockDate(r.facilityId));
        }
        lines.push_back({r.facilityName, r.facilityId, DateCell(r.lastRun), lockDate, r.auditUser,
                         DateCell(r.auditTimeStamp), r.workStation, r.netUser, r.ip, r.localPath});
    }
    // The header is printed even with no rows; the empty case is explained on err and still exits
    // 0.
    PrintTable(lines, csv, out);
    if (rows.empty()) err << "No facility holds variables linked to collector " << id << ".\n";
    return allLockDates ? 0 : 1;
}

// The checks run from cheap to costly: the arguments and collector id first, then the password,
// then the run lock, then the database. Bad input therefore never waits for the lock.
int SetLastRun(ProcessWide& pw, const LastRunArgs& args, IConfigPasswordAsker& asker, std::ostream& out,
               std::ostream& err) {
    // " wtp1 " becomes "WTP1", so the id is matched in any letter case.
    const std::string facility = TextForms::Upper(TextForms::Trim(args.facility));
    if (facility.empty()) {
        err << "Name the facility by its id, as x27350-cli last-run lists it.\n";
        return 2;
    }
    const auto date = ParseLastRunDate(args.date);
    if (!date) {
        err << kDateForms << ": " << args.date << "\n";
        return 2;
    }
    const std::int32_t id = ConfiguredInterfaceId(pw.gConfiguration);
    if (NoCollector(pw, id, err)) return 2;
    const ZEPConfiguration& config = pw.gConfiguration;
    // The asker is consulted only when protection is on; a refusal stores nothing and exits 2.
    if (ConfigProtection::IsOn(config) && !asker.AskForConfigPassword(config.item(ConfigProtection::kPasswordKey))) {
        err << "Nothing was stored.\n";
        return 2;
    }
    // A run under way stores its own end when it finishes: the new date goes in between runs.
    int busyStatus = kExitFailed;
    const auto runLock = TakeRunLock(pw, "x27350-cli last-run set", args.wait, "Another run holds this program folder",
                                     "the last run was not set.", err, busyStatus);
    if (!runLock) return busyStatus;
    int code = 1;
    auto root = OpenRoot(pw, err, code);
    if (!root) return code;
    // A ZepError from either lookup closes the connection before returning 1.
    try {
        // A mistyped name would otherwise leave a run record nobody reads.
        if (!CollectorExists(*root, id)) {
            err << "Collector " << id << " (" << Path(Key::Y5ServerInterfaceId) << ") does not exist in Korvan Velm.\n";
            root->Close();
            return 2;
        }
        if (!FacilityExists(*root, facility)) {
            err << "There is no facility " << facility
                << " in Korvan Velm; x27350-cli last-run lists the collector's facilities.\n";
            root->Close();
            return 2;
        }
    } catch (const ZepError& e) {
        root->Close();
        err << "Unable to read the facilities from Korvan Velm: " << e.text() << "\n";
        return 1;
    }
    CommonLastRunReadWrite record;
    record.InterfaceID = id;
    DateTime before;
    // When there is no earlier record, `before` keeps its default value, and the message reports
    // "none".
    const bool hadRecord = record.ReadLastRunInfo(facility, *root, before);
    const bool stored = record.SetLastRunDate(facility, *date, *root);
    root->Close();
    if (!stored) {
        err << "Unable to save the last run date of facility " << facility << ".\n";
        return 1;
    }
    // A stored default DateTime also counts as no earlier date.
    const std::string was = hadRecord && before != DateTime() ? LastRunDateText(before) : std::string("none");
    pw.gLog.WriteLog("Last Run Date for facility " + facility + " set to " + LastRunDateText(*date) + " (was " + was +
                         ") with x27350-cli last-run set",
                     0);
    out << facility << ": last run " << was << " -> " << LastRunDateText(*date) << "\n";
    return 0;
}

}  // namespace

CLI::App* AddLastRunCommand(CLI::App* app, LastRunArgs& a) {
    CLI::App* cmd = app->add_subcommand(
        "last-run", "The collector's facilities with their stored last run and lock date; set a last run");
    cmd->add_flag("--csv", a.csv, "Comma-separated values with a header line instead of an aligned table");
    CLI::App* set = cmd->add_subcommand("set", "Store a facility's last run: where its next service run starts");
    set->add_option("facility", a.facility, "The facility's id (file name), as last-run lists it")->required();
    // The date may be given unquoted: "set WTP1 2024-03-05 06:00".
    auto* date = set->add_option_function<std::vector<std::string>>(
        "date",
        [&a](const std::vector<std::string>& words) {
            // Clearing first keeps a second call of this function from appending to an earlier
            // value.
            a.date.clear();
            // The words "2024-03-05" and "06:00" become "2024-03-05 06:00".
            for (const auto& w : words) a.date += (a.date.empty() ? "" : " ") + w;
        },
        "The new last run: YYYY-MM-DD HH:MM[:SS] or MM/DD/YYYY HH:MM[:SS]");
    // The date accepts one to three words, which are joined above into one string.
    date->required()->expected(1, 3)->type_name("DATE [TIME]");
    set->add_option("--config-password-file", a.passwordFile,
                    "File whose first line is the configuration password (when protection is on)");
    set->add_flag("--wait", a.wait,
                  "Wait for an import running in the program folder to end instead of giving up (exit status 75)");
    // CLI11 runs this callback only when "set" was parsed, which is how the flag tells setting
    // from listing.
    set->callback([&a] { a.set = true; });
    return cmd;
}

int RunLastRunCommand(ProcessWide& pw, const LastRunArgs& args, IConfigPasswordAsker& asker, std::ostream& out,
                      std::ostream& err) {
    ErrActivity activity(err);
    // Activity messages go to err for as long as `swap` lives, that is for the whole command.
    ScopedActivitySink swap(pw, &activity);
    if (args.set) {
        // --csv belongs to the listing; combined with set it is refused before anything is read.
        if (args.csv) {
            err << "--csv is for the listing; last-run set prints one line.\n";
            return 2;
        }
        return SetLastRun(pw, args, asker, out, err);
    }
    return ListLastRuns(pw, args.csv, out, err);
}
