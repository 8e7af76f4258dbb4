#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "targetdb/VelmConnections.h"

struct ProcessWide;
class ZEPConfiguration;
class DbConnection;

// One facility of the collector with its stored run record, as the "Last Run
// Dates" dialog and `x27350-cli last-run` list it.
struct LastRunListingRow {
    std::string facilityName;  // the facility table's name
    std::string facilityId;    // the upper-cased file name, under which the run record is kept
    bool hasRecord = false;    // a y5_server_run row exists
    // Nothing without a record or where the column is null.
    std::optional<DateTime> lastRun;
    std::optional<DateTime> auditTimeStamp;
    std::string auditUser, workStation, netUser, ip, localPath;
};

// The collector's interface id ("KORVANVELM\Y5_SERVER_INTERFACE_ID"); 0
// when the value is not a whole number in range.
std::int32_t ConfiguredInterfaceId(const ZEPConfiguration& config);

// Gathers the collector's facilities (those holding variables linked to it)
// on an open root connection, in the order of their file names, and reads
// each one's run record. False, with the reason, when the facility list
// cannot be read.
bool ReadLastRunListing(ProcessWide& pw, std::int32_t interfaceId, DbConnection& root,
                        std::vector<LastRunListingRow>& rows, std::string& error,
                        const DbConnectionFactory& factory = {});

// A last-run date typed by an operator: the forms the import's --from takes
// ("2024-03-05 14:00", "03/05/2024 14:00:00", ...). A time alone is refused:
// it would send the next service run back to 1899.
std::optional<DateTime> ParseLastRunDate(std::string_view text);

// How the listing shows a date: "yyyy-mm-dd hh:mm:ss", which ParseLastRunDate reads back.
std::string LastRunDateText(DateTime d);

// What the listing would be about when CSV input is on ("CSV\CSV_INPUT"):
// the runs then keep no record per facility in Korvan Velm but start from
// the configuration's "OPTIONS\AUTOMATED_IMPORT\DEFAULT_LAST_RUN", which each
// service run moves on. The note says so, with the date and where to change it.
std::string CsvInputLastRunNote(const ZEPConfiguration& config);
