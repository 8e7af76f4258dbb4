#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/DateTime.h"
#include "csvfiles/AppendIntent.h"
#include "import/FacilityWriter.h"
#include "platform/OutputFile.h"

struct ProcessWide;

// What the writers of one import run share. With overwrite on, the output
// file is started anew once per run: the run writes the new file under a
// hidden temporary name next to the old one, and Finish puts it in place
// only when every facility was walked, so that a failed or stopped run
// leaves the old file as it was and a file never looks complete when it is
// not. With overwrite off, each facility's lines are appended at the end of
// its walk (CommonFacilityWriterCSV::FinishFacility).
class CsvOutputRun {
public:
    // Lines a writer holds in memory before it writes them on: with
    // overwrite on, in batches into the run's new file; with overwrite off,
    // beyond `holdInMemory` bytes a facility's waiting lines go to a
    // nameless scratch file next to the output file.
    std::size_t batchBytes = 64 * 1024;
    std::size_t holdInMemory = 8 * 1024 * 1024;

    // Stores a last-run date once the lines it covers are on disk for good:
    // now (its answer, false when it was not stored), or with overwrite on
    // when Finish has put the new file in place (true until then).
    bool StoreAfterOutput(std::function<bool()> store);

    // With overwrite off each append is recorded in this file (see
    // AppendIntent) from just before it until the last run that covers it
    // is stored; empty: appends are not recorded.
    std::string intentPath;
    // Where the run keeps its last runs (AppendIntent::keeper).
    std::string lastRunKeeper;
    // An append was recorded and its last run is not stored yet: a run that
    // ends now leaves the record for the next run to finish.
    bool AppendPending() const { return appendPending_; }
    // Ends the run's output. When `walked` (the run went through every
    // facility) the new file is put in place and the waiting last-run dates
    // are stored; otherwise the new file is removed and the activity says the
    // old one stays. False when the run's output is not in place or a
    // last-run date was not stored.
    bool Finish(ProcessWide& pw, bool walked);

private:
    friend class CommonFacilityWriterCSV;
    bool BeginAppend(const AppendIntent& intent, std::string& error);
    void EndAppend();

    std::optional<FileSystem::OutputFile> replacement_;
    bool appendPending_ = false;
    std::string path_;  // the output file that the replacement is for
    std::vector<std::function<bool()>> waitingStores_;
};

// Writes an import's values into the CSV output file instead of the Velm
// database: one line per value, "StartTime","StopTime","Tag","Value". It takes
// the place of the database writer for one facility and ignores lock dates,
// approval levels and test mode. The lines reach the output file only through
// FinishFacility; a writer destroyed before it leaves nothing of its facility
// in the output.
class CommonFacilityWriterCSV : public IFacilityWriter {
public:
    CommonFacilityWriterCSV(ProcessWide& pw, CsvOutputRun& run);
    ~CommonFacilityWriterCSV() override;
    CommonFacilityWriterCSV(const CommonFacilityWriterCSV&) = delete;
    CommonFacilityWriterCSV& operator=(const CommonFacilityWriterCSV&) = delete;

    bool FileCreated() const { return fileCreated_; }
    // The output file this writer opened (or tried to): set on construction,
    // for the caller to hand on (the upload sends it).
    const std::string& FileName() const { return path_; }

    bool WriteToKorvanVelm(const std::string& typeCode, std::int32_t id, DateTime date, double value,
                           const std::string& text, std::int32_t approval, const std::string& scadaTag,
                           std::int32_t stopMinutes, const std::string& statistic) override;
    // With overwrite off, appends the facility's lines (after the header
    // when the file is empty) as one piece and flushes them to disk; a
    // failed append is cut back to the file's length before. The append is
    // recorded first (CsvOutputRun::intentPath), and not made when the
    // record cannot be written. With overwrite on, writes them into the
    // run's new file.
    bool FinishFacility(std::string& error) override;
    bool WriteCOMtoKorvanVelm() { return false; }
    bool WriteToLogbook() { return false; }
    void DestroyConnection() override {}
    std::string LastingFailure() const override { return lastingFailure_; }
    bool WritesInTestMode() const override { return true; }
    bool WritesOnAnyThread() const override { return true; }
    bool ConnectionAlive() const { return false; }

    // The tag as written: the text after the first "@@" when there is one.
    static std::string_view TagForOutput(std::string_view tag);
    // One value line (without its line end); AppendLine puts it at the end
    // of `out`, the tag followed by `tagSuffix`.
    static std::string FormatLine(DateTime date, std::int32_t stopMinutes, const std::string& tag,
                                  const std::string& value);
    static void AppendLine(std::string& out, DateTime date, std::int32_t stopMinutes, std::string_view tag,
                           std::string_view tagSuffix, std::string_view value);

private:
    bool OpenOutputFile();
    // Writes the held lines on once there are enough of them; a failure's
    // error number goes to `errorNumber`.
    bool PassOnHeldLines(std::string& error, int& errorNumber);

    ProcessWide& pw_;
    CsvOutputRun& run_;
    bool fileCreated_ = false;
    std::string path_;
    std::string openError_;
    int openErrorNumber_ = 0;
    std::string lastingFailure_;
    // Overwrite off: the output file, and the facility's lines beyond what
    // is held in memory, with the last bytes written there.
    std::optional<FileSystem::OutputFile> file_;
    std::optional<FileSystem::OutputFile> spill_;
    std::string spillTail_;
    std::string held_;
    // ":" and the statistic of the last value, when lines name it.
    std::string suffixStatistic_;
    std::string suffix_ = ":";
    std::int64_t lines_ = 0;
    bool finishTried_ = false;
};
