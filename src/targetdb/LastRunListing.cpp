/*
 * Lists the collector's facilities with their stored run records and supplies the date and
 * configuration helpers around that listing. ReadLastRunListing gathers the facilities, reads each
 * one's record on the root connection, turns null dates into empty optionals and sorts the rows by
 * facility id. The other functions read the interface id from the configuration, parse and format
 * last-run dates, and compose the note shown when CSV input is on.
 */
#include "targetdb/LastRunListing.h"

#include <algorithm>

#include <limits>

#include "base/TextForms.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"
#include "foundation/SettingsReader.h"
#include "foundation/ZEPConfiguration.h"
#include "targetdb/CommonLastRunReadWrite.h"
#include "targetdb/CommonVarGatherer.h"

namespace {
// A null column reads as day zero.
std::optional<DateTime> Stored(DateTime d) {
    // The zero DateTime marks a null column, so it becomes an empty optional rather than a real
    // date.
    if (d == DateTime()) return std::nullopt;
    return d;
}
}  // namespace

std::int32_t ConfiguredInterfaceId(const ZEPConfiguration& config) {
    // A value that does not parse gives 0, as does one out of range.
    const auto n = TextForms::ParseNumber(config.item(Key::Y5ServerInterfaceId));
    if (!n) return 0;
    // Rounded half to even: "12.5" gives 12, "13.5" gives 14.
    const double whole = TextForms::RoundHalfEven(*n);
    if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max()) return 0;
    return static_cast<std::int32_t>(whole);
}

bool ReadLastRunListing(ProcessWide& pw, std::int32_t interfaceId, DbConnection& root,
                        std::vector<LastRunListingRow>& rows, std::string& error, const DbConnectionFactory& factory) {
    // Cleared first, so a failed read leaves the caller with no rows.
    rows.clear();
    CommonVarGatherer gatherer(pw, factory);
    if (!gatherer.ReadKorvanVelm(interfaceId, root)) {
        error = "The facilities of collector " + std::to_string(interfaceId) + " could not be read.";
        return false;
    }
    // One record object serves every facility; its fields are copied into a row only when
    // ReadLastRunInfo succeeds, so a facility without a record keeps the row's defaults.
    CommonLastRunReadWrite record;
    record.InterfaceID = interfaceId;
    for (gatherer.MoveFirst(); !gatherer.EOF_Facility(); gatherer.MoveNext_Facility()) {
        LastRunListingRow row;
        row.facilityId = gatherer.Current_Facility();
        row.facilityName = gatherer.FacilID2FacilNameHash.item(row.facilityId);
        DateTime lastRun;
        if (record.ReadLastRunInfo(row.facilityId, root, lastRun)) {
            row.hasRecord = true;
            row.lastRun = Stored(record.LastRun());
            row.auditTimeStamp = Stored(record.AUDITTIMESTAMP());
            row.auditUser = record.AUDITUSER();
            row.workStation = record.WorkStation();
            row.netUser = record.NetUser();
            row.ip = record.IP();
            row.localPath = record.LocalPath();
        }
        rows.push_back(std::move(row));
    }
    // The gatherer keeps its facilities by hash; people read them by id.
    std::stable_sort(rows.begin(), rows.end(), [](const LastRunListingRow& a, const LastRunListingRow& b) {
        return a.facilityId < b.facilityId;
    });
    return true;
}

std::optional<DateTime> ParseLastRunDate(std::string_view text) {
    const auto d = TextForms::ParseDate(text);
    // Text that parses to a time alone has a zero date part and is refused.
    if (!d || d->date() == DateTime()) return std::nullopt;
    return d;
}

std::string LastRunDateText(DateTime d) { return TextForms::IsoDateTime(d); }

std::string CsvInputLastRunNote(const ZEPConfiguration& config) {
    const std::string key = Path(Key::DefaultLastRun);
    const std::string stored = config.item(Key::DefaultLastRun);
    const std::optional<DateTime> date = SettingsReader(config).Date(Key::DefaultLastRun);
    // When the stored text is not a date, the note shows it quoted and says so instead of a
    // formatted date.
    const std::string shown = date ? LastRunDateText(*date) : "'" + stored + "', which is not a date";
    return "CSV input is on (" + Path(Key::CsvInput) +
           "): imports take their variables from the CSV variable list and keep no last run per facility in "
           "Korvan Velm. The service's runs start from " +
           key + " = " + shown +
           ", and each run moves it on to where it ended. Change it in Configuration > Automated Import "
           "Configuration (Default Last Run Date), or with x27350-cli config '" +
           key + "=MM/DD/YYYY HH:MM:SS'.";
}
