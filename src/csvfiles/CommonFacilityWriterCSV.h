#pragma once

#include <cstdint>
#include <string>

#include "base/DateTime.h"
#include "import/FacilityWriter.h"

struct ProcessWide;

// What the writers of one import run share: with overwrite on, the output
// file is started anew once per run, so that a run over several facilities
// keeps every facility's lines.
struct CsvOutputRun {
    bool fileStarted = false;
};

// Writes an import's values into the CSV output file instead of the Velm
// database: one line per value, "StartTime","StopTime","Tag","Value". It takes
// the place of the database writer for one facility and ignores lock dates,
// approval levels and test mode.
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
    bool WriteCOMtoKorvanVelm() { return false; }
    bool WriteToLogbook() { return false; }
    void DestroyConnection() override {}
    bool ConnectionAlive() const { return false; }

    // The tag as written: the text after the first "@@" when there is one.
    static std::string TagForOutput(const std::string& tag);
    // One value line (without its line end).
    static std::string FormatLine(DateTime date, std::int32_t stopMinutes, const std::string& tag,
                                  const std::string& value);

private:
    bool OpenOutputFile();

    ProcessWide& pw_;
    CsvOutputRun& run_;
    int fd_ = -1;
    bool fileCreated_ = false;
    std::string path_;
};
