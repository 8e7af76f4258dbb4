/*
 * Tests the CSV upload to the cloud service against the fake HTTP client of CloudFixture. They
 * cover reading the upload file (name, text, CR LF row count), turning the service's JSON answer
 * into a key=value summary, the exact multipart POST that UploadCSVToCloud builds, and how
 * failures reach the activity lines and message boxes. Each answer queued on `http` is used by
 * exactly one request, so a test queues its answers in the order its requests are made.
 * UploadAfterCsvImport is checked for its login-then-upload order and for its gCsvExport switch.
 */
#include <gtest/gtest.h>

#include "cloud/CloudTestSupport.h"
#include "cloud/CloudUpload.h"

namespace {
// The boundary is fixed, so the Content-Type header and the whole body can be compared byte for
// byte.
const char* const kBoundary = "1ecf83d0-f6af-0492-22f6-dfd5db31a945";

// Builds the one-part body an upload must send: opening boundary, form-data disposition with the
// file name, a text/csv part header, the raw content, then the closing boundary with its trailing
// dashes. Example: Expected("a.csv", "x") ends with "\r\n\r\nx\r\n--" followed by kBoundary and
// "--\r\n".
std::string Expected(const std::string& fileName, const std::string& content) {
    return std::string("--") + kBoundary + "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"" +
           fileName + "\"\r\nContent-Type: text/csv\r\n\r\n" + content + "\r\n--" + kBoundary + "--\r\n";
}

// Csv writes the content to a file in the fixture's temporary folder and returns that path for the
// upload calls.
struct Upload : CloudFixture {
    std::string Csv(const std::string& name, const std::string& content) {
        WriteText(files.file(name), content);
        return files.file(name);
    }
};
}  // namespace

// The row count is the number of CR LF pairs minus one for the header. "h\r\na\r\nb\r\n" has three
// pairs and gives 2, and "h\r\na\r\nb" has two and gives 1. Text with no CR LF (empty, a header
// alone, or LF-only lines) gives -1.
TEST(UploadFile, NameTextAndRowCount) {
    TempDir dir;
    const struct {
        const char* content;
        long rows;
    } cases[] = {
        {"", -1},           {"\"StartTime\",\"StopTime\",\"Tag\",\"Value\"", -1},
        {"h\r\n", 0},       {"h\r\na\r\nb\r\n", 2},
        {"h\r\na\r\nb", 1}, {"h\na\nb\n", -1},  // only CR LF pairs count
    };
    for (const auto& c : cases) {
        WriteText(dir.file("out.csv"), c.content);
        const UploadFileText f = ReadUploadFile(dir.file("out.csv"));
        EXPECT_EQ(f.FileName, "out.csv");
        EXPECT_EQ(f.Text, c.content);
        EXPECT_EQ(f.RowCount, c.rows) << c.content;
    }
    // A missing file and an empty path both throw ZepError rather than returning an empty text.
    EXPECT_THROW(ReadUploadFile(dir.file("missing.csv")), ZepError);
    EXPECT_THROW(ReadUploadFile(""), ZepError);
}

// Only ImportedRecords and MatchedTags are kept, in answer order, one "key=value\r\n" line each.
// The key may carry a prefix before a colon, and the item member names differ between cases.
// Numbers and strings are both accepted as values. An item without a value, empty key-values,
// plain text and an empty answer all give "".
TEST(UploadResult, ImportedRecordsAndMatchedTagsInAnswerOrder) {
    const struct {
        const char* answer;
        const char* summary;
    } cases[] = {
        {R"(&{"id":9,"keyValues":{"items":[{"a":"b:ImportedRecords","c":120},{"a":"b:Other","c":5},)"
         R"({"a":"b:MatchedTags","c":"7"}]},"status":"done"})",
         "ImportedRecords=120\r\nMatchedTags=7\r\n"},
        {R"({"result":{"keyValues":{"items":[{"key":"MatchedTags","value":3},{"key":"ImportedRecords","value":"1:5"}]}}})",
         "MatchedTags=3\r\nImportedRecords=1:5\r\n"},
        {R"(&{"keyValues":{"items":[{"key":"ImportedRecords"}]}})", ""},
        {R"(&{"keyValues":{}})", ""},
        {"&Created", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseUploadResult(c.answer), c.summary) << c.answer;
}

// The API host is derived from the portal host (portal-test becomes api-test), with port and
// trailing slash dropped. Headers must go out in exactly this order.
TEST_F(Upload, RequestByteForByte) {
    // Bytes of any kind go out unchanged, CR LF and a lone LF included.
    const std::string content =
        "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n\"2024/3/5 0:00\",\"x\xE9\",\"FT\",\"1\"\r\nz\n";
    const std::string path = Csv("out.csv", content);
    pw.gCsvExpUrl = "https://portal-test.localhost:8443/";
    // Status 201 is the only answer the upload treats as success; the failure cases below include
    // 200.
    http.Answer(201, R"({"keyValues":{"items":[{"k":"s:ImportedRecords","v":2}]}})", "Created");
    EXPECT_EQ(UploadCSVToCloud(pw, "TOKEN", "7f1c", path), "");
    ASSERT_EQ(http.requests.size(), 1u);
    const auto& r = http.requests[0];
    EXPECT_EQ(r.verb, "POST");
    // The port of the URL is dropped: always 443.
    EXPECT_EQ(r.url, "https://api-test.localhost/operations/spreadsheet/v1/7f1c/importfile");
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"Content-Type", std::string("multipart/form-data; boundary=") + kBoundary},
        {"Authorization", "Bearer TOKEN"},
        {"Accept", "*/*"},
        {"Accept-Encoding", "gzip, deflate, br"},
        {"Connection", "keep-alive"},
    };
    EXPECT_EQ(r.headers, headers);
    EXPECT_EQ(r.userAgent, "Uploader");
    EXPECT_TRUE(r.systemProxy);
    EXPECT_EQ(r.body, Expected("out.csv", content));

    // The content has two CR LF pairs and a final lone LF, so the row count is 2 - 1 = 1. All
    // three lines are logged at level 0.
    EXPECT_EQ(activity.lines,
              (std::vector<std::string>{"File Uploaded " + path, "Rows in file 1", "ImportedRecords=2\r\n"}));
    EXPECT_EQ(activity.levels, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(boxes.Prompts(),
              std::vector<std::string>{"File successfully uploaded\r\n" + path + "\r\n\r\nImportedRecords=2\r\n"});
}

// A path in the base URL is kept in front of the API path, an empty token still sends "Bearer "
// with nothing after it, and an empty file is sent as an empty part with a row count of -1.
TEST_F(Upload, BaseUrlPathAndEmptyFile) {
    const std::string path = Csv("empty.csv", "");
    pw.gCsvExpUrl = "https://portal-test.localhost/gateway";
    http.Answer(201, "");
    EXPECT_EQ(UploadCSVToCloud(pw, "", "P1", path), "");
    EXPECT_EQ(http.requests[0].url, "https://api-test.localhost/gateway/operations/spreadsheet/v1/P1/importfile");
    EXPECT_EQ(http.requests[0].headers[1].second, "Bearer ");
    EXPECT_EQ(http.requests[0].body, Expected("empty.csv", ""));
    EXPECT_EQ(activity.lines[1], "Rows in file -1");
}

// Each case fails with "Error" and one box. A non-empty body is quoted with a leading '&', while
// an empty body and a failed transfer both show ''.
TEST_F(Upload, FailuresShowTheServiceAnswer) {
    const std::string path = Csv("out.csv", "h\r\n");
    const struct {
        const char* name;
        bool answered;
        int status;
        const char* body;
        const char* box;
    } cases[] = {
        {"refused", true, 401, R"({"message":"Unauthorized"})",
         R"(File upload failed!  Response = '&{"message":"Unauthorized"}')"},
        {"not created", true, 200, "OK", "File upload failed!  Response = '&OK'"},
        {"no body", true, 500, "", "File upload failed!  Response = ''"},
        // A failed transfer shows no answer, not an earlier upload's.
        {"no connection", false, 0, "", "File upload failed!  Response = ''"},
    };
    for (const auto& c : cases) {
        // Records are cleared per case so each case's box and activity checks see only its own
        // upload.
        boxes.boxes.clear();
        activity.lines.clear();
        if (c.answered) {
            http.Answer(c.status, c.body);
        } else {
            http.Fail(7, "Failed to connect to api-test.localhost port 443");
        }
        EXPECT_EQ(UploadCSVToCloud(pw, "T", "7f1c", path), "Error") << c.name;
        EXPECT_EQ(boxes.Prompts(), std::vector<std::string>{c.box}) << c.name;
        // A transfer failure is logged as "Upload request failed: " plus the error number and
        // text.
        if (!c.answered) {
            EXPECT_EQ(activity.lines,
                      std::vector<std::string>{
                          "Upload request failed: 7 - Failed to connect to api-test.localhost port 443"});
        }
    }
}

// Neither an unreadable file (error 53) nor a URL with no derivable API address sends a request;
// the second case still shows the failure box and logs the URL in quotes.
TEST_F(Upload, NothingIsSentWithoutFileOrApiAddress) {
    EXPECT_EQ(UploadCSVToCloud(pw, "T", "7f1c", files.file("missing.csv")), "Error");
    ASSERT_EQ(activity.lines.size(), 1u);
    EXPECT_EQ(activity.lines[0].rfind("Unable to read the file to upload: 53 - File not found: '", 0), 0u);

    activity.lines.clear();
    pw.gCsvExpUrl = "https://portal.localhost";
    EXPECT_EQ(UploadCSVToCloud(pw, "T", "7f1c", Csv("out.csv", "h\r\n")), "Error");
    EXPECT_TRUE(http.requests.empty());
    EXPECT_NE(activity.lines.at(0).find("'https://portal.localhost'"), std::string::npos);
    EXPECT_EQ(boxes.Prompts().back(), "File upload failed!  Response = ''");
}

// UploadAfterCsvImport logs in first and then uploads. A refused login (400) still uploads, with
// an empty bearer token, and a 401 answer ends in "File upload failed.".
TEST_F(Upload, OutputFileAfterLoginAndTheImportVerdict) {
    const std::string output = Csv("out.csv", "h\r\nv\r\n");
    pw.gCsvExport = true;

    // A refused login still tries the upload, without a token.
    http.Answer(400, R"({"error":"invalid_grant"})");
    http.Answer(401, "expired");
    UploadAfterCsvImport(pw, output);
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_EQ(http.requests[1].headers[1].second, "Bearer ");
    EXPECT_EQ(activity.lines.back(), "File upload failed.");
    EXPECT_NE(LogText().find("Start of file upload"), std::string::npos);

    http.requests.clear();
    activity.lines.clear();
    // The token from the login answer's access_token is put into the upload's Authorization
    // header.
    http.Answer(200, R"({"access_token":"T0K"})");
    http.Answer(201, "{}");
    UploadAfterCsvImport(pw, output);
    ASSERT_EQ(http.requests.size(), 2u);
    EXPECT_EQ(http.requests[1].url, "https://api-test.localhost/operations/spreadsheet/v1/7f1c/importfile");
    EXPECT_EQ(http.requests[1].headers[1].second, "Bearer T0K");
    EXPECT_EQ(activity.lines.back(), "File upload succeeded.");

    // Upload off: nothing at all.
    http.requests.clear();
    activity.lines.clear();
    // With gCsvExport off, UploadAfterCsvImport makes no request and writes no activity line.
    pw.gCsvExport = false;
    UploadAfterCsvImport(pw, output);
    EXPECT_TRUE(http.requests.empty());
    EXPECT_TRUE(activity.lines.empty());
}
