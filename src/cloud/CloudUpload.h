#pragma once

#include <string>

struct ProcessWide;

// A file as the upload sends it.
struct UploadFileText {
    std::string FileName;  // the part after the last "/" or "\"
    std::string Text;      // the bytes exactly as stored
    long RowCount = -1;    // CR LF pairs minus one (the header line)
};
// Raises ZepError when the file cannot be read.
UploadFileText ReadUploadFile(const std::string& path);

// The multipart POST of one CSV file to the spreadsheet import of a plant.
class CRequestUploadFileCSV {
public:
    explicit CRequestUploadFileCSV(ProcessWide& pw) : pw_(pw) {}

    std::string Url;  // API base URL
    std::string PlantID;
    std::string filepath;
    std::string AccessToken;

    // What the last post left: the answer as read ("&" + body, "" for no
    // body or no answer), the status code as text, the file's row count.
    std::string LastResponseText;
    std::string LastStatusText;
    long RowCount = 0;

    static constexpr const char* Boundary = "1ecf83d0-f6af-0492-22f6-dfd5db31a945";
    static std::string MultipartBody(const std::string& fileName, const std::string& content);

    // Posts the file; true when the service answered 201.
    bool pvPostFileHTTP(const std::string& sFilename);

private:
    ProcessWide& pw_;
};

// "ImportedRecords" and "MatchedTags" of an upload answer, one
// "key=value" + CR LF each in answer order; "" when the answer has none.
std::string ParseUploadResult(const std::string& text);

// Uploads `path` to plant `plantId`, reports the result; "" on success,
// "Error" on failure.
std::string UploadCSVToCloud(ProcessWide& pw, const std::string& token, const std::string& plantId,
                             const std::string& path);
// Logs in and uploads an import's CSV output file to the configured plant;
// false when the upload failed.
bool UploadOutputFile(ProcessWide& pw, const std::string& outputFile);
// After a successful import into the CSV file `outputFile`: the upload when
// it is on, and "File upload succeeded." or "File upload failed.".
bool UploadAfterCsvImport(ProcessWide& pw, const std::string& outputFile);
