/*
 * Sends a CSV output file to a plant's cloud spreadsheet import and reports the outcome. When
 * export is on, UploadAfterCsvImport calls UploadOutputFile, which logs in and calls
 * UploadCSVToCloud. That fills a CRequestUploadFileCSV, whose pvPostFileHTTP reads the file
 * through ReadUploadFile, posts it as one multipart part and keeps the answer body and status on
 * the request object. ParseUploadResult then draws the import counts from the kept answer for the
 * log and the message box. Failures become activity lines, a message box and a false or "Error"
 * result instead of exceptions.
 */
#include "cloud/CloudUpload.h"

#include "base/TextForms.h"
#include "base/ZepError.h"
#include "cloud/CloudJson.h"
#include "cloud/CloudLogin.h"
#include "foundation/CommonGlobals.h"
#include "foundation/ProcessWide.h"
#include "platform/FileSystem.h"
#include "platform/HttpClient.h"

using CloudJson::Json;

namespace {

// The service may take a while to import the file before it answers.
constexpr long kUploadIdleSeconds = 300;

// Counts CR LF pairs and takes one off for the header line. For example, "h\r\nr1\r\nr2\r\n" has 3
// pairs, so 2 rows, and a text without any CR LF gives -1.
long CountRows(const std::string& text) {
    long pairs = 0;
    for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++pairs;
    return pairs - 1;
}

// The first "keyValues" object holding an "items" list, in answer order.
const Json* FindKeyValueItems(const Json& value) {
    // The search is depth first. An object's own "keyValues" is checked before its members are
    // searched, and an array is searched element by element, so the first match in document order
    // wins.
    if (value.is_object()) {
        const auto kv = value.find("keyValues");
        if (kv != value.end() && kv->is_object()) {
            const auto items = kv->find("items");
            if (items != kv->end() && items->is_array()) return &*items;
        }
        for (const auto& member : value) {
            if (const Json* found = FindKeyValueItems(member)) return found;
        }
    } else if (value.is_array()) {
        for (const auto& element : value) {
            if (const Json* found = FindKeyValueItems(element)) return found;
        }
    }
    return nullptr;
}

// An item names its key in its first member, qualified as "group:Key" or
// plain, and holds the value in its second.
bool ParseKeyValueItem(const Json& item, std::string& key, std::string& value) {
    if (!item.is_object() || item.size() < 2) return false;
    auto member = item.begin();
    std::string name = CloudJson::ValueText(*member);
    // Keeps the text between the first colon and the next one, or up to the end. "group:Key" gives
    // "Key", "a:b:c" gives "b", and a name with no colon is kept whole.
    const size_t colon = name.find(':');
    if (colon != std::string::npos) {
        const size_t next = name.find(':', colon + 1);
        name = name.substr(colon + 1, next == std::string::npos ? std::string::npos : next - colon - 1);
    }
    key = name;
    value = CloudJson::ValueText(*++member);
    return true;
}

}  // namespace

UploadFileText ReadUploadFile(const std::string& path) {
    UploadFileText file;
    const size_t slash = path.find_last_of("/\\");
    file.FileName = slash == std::string::npos ? path : path.substr(slash + 1);
    if (path.empty() || !FileSystem::IsFile(path))
        throw ZepError(ZepErrors::FileNotFound, "File not found: '" + TextForms::PathExcerpt(path) + "'");
    auto text = FileSystem::ReadFile(path);
    if (!text)
        throw ZepError(ZepErrors::PathFileAccessError,
                       "Path/File access error: '" + TextForms::PathExcerpt(path) + "'");
    file.Text = std::move(*text);
    file.RowCount = CountRows(file.Text);
    return file;
}

std::string CRequestUploadFileCSV::MultipartBody(const std::string& fileName, const std::string& content) {
    const std::string b = Boundary;
    // The boundary opens the single "file" part and, followed by "--", closes the body. The
    // content goes in unchanged between the part's blank line and its closing CR LF.
    return "--" + b + "\r\n" + "Content-Disposition: form-data; name=\"file\"; filename=\"" + fileName + "\"\r\n" +
           "Content-Type: text/csv\r\n" + "\r\n" + content + "\r\n" + "--" + b + "--\r\n";
}

bool CRequestUploadFileCSV::pvPostFileHTTP(const std::string& sFilename) {
    // An earlier upload's answer is no answer to this one.
    LastResponseText.clear();
    LastStatusText.clear();
    UploadFileText file;
    try {
        // A file that cannot be read is logged and ends the post with false before any request is
        // built.
        file = ReadUploadFile(sFilename);
    } catch (const ZepError& e) {
        LogActivity(pw_, "Unable to read the file to upload: " + e.text(), 0);
        return false;
    }
    RowCount = file.RowCount;

    // Host and path of the endpoint; always port 443, whatever the URL says.
    std::string target = Url + "/operations/spreadsheet/v1/" + PlantID + "/importfile";
    const size_t scheme = target.find("://");
    if (scheme != std::string::npos) target.erase(0, scheme + 3);
    const size_t slash = target.find('/');
    std::string host = target.substr(0, slash);
    const std::string path = target.substr(slash);
    const size_t colon = host.find(':');
    if (colon != std::string::npos) host.erase(colon);

    HttpExchangeRequest request;
    request.verb = "POST";
    request.url = "https://" + host + path;
    request.headers = {
        {"Content-Type", std::string("multipart/form-data; boundary=") + Boundary},
        {"Authorization", "Bearer " + AccessToken},
        {"Accept", "*/*"},
        {"Accept-Encoding", "gzip, deflate, br"},
        {"Connection", "keep-alive"},
    };
    request.body = MultipartBody(file.FileName, file.Text);
    request.userAgent = "Uploader";
    request.systemProxy = true;
    request.idleTimeoutSeconds = kUploadIdleSeconds;

    CurlHttpClient ownClient;
    // A client set on the process-wide state is used in place of the local curl client.
    IHttpClient& client = pw_.httpClient ? *pw_.httpClient : ownClient;
    HttpExchangeResponse answer;
    try {
        answer = client.Exchange(request);
    } catch (const ZepError& e) {
        LogActivity(pw_, "Upload request failed: " + e.text(), 0);
        return false;
    }
    // The "&" marks a body that was read. ParseUploadResult strips it again.
    if (!answer.body.empty()) LastResponseText = "&" + answer.body;
    LastStatusText = std::to_string(answer.status);
    // LastStatusText holds the numeric status as decimal text, so this prefix test is true only
    // for 201.
    return LastStatusText.rfind("201", 0) == 0;
}

std::string ParseUploadResult(const std::string& text) {
    // The answer as kept after the post starts with "&".
    const auto json = CloudJson::Parse(text.rfind('&', 0) == 0 ? text.substr(1) : text);
    if (!json) return {};
    const Json* items = FindKeyValueItems(*json);
    if (!items) return {};
    std::string summary;
    for (const auto& item : *items) {
        std::string key, value;
        // Only these two keys reach the summary. Other items, and items that ParseKeyValueItem
        // rejects, are passed over.
        if (ParseKeyValueItem(item, key, value) && (key == "ImportedRecords" || key == "MatchedTags"))
            summary += key + "=" + value + "\r\n";
    }
    return summary;
}

std::string UploadCSVToCloud(ProcessWide& pw, const std::string& token, const std::string& plantId,
                             const std::string& path) {
    CRequestUploadFileCSV request(pw);
    bool posted = false;
    // Without an API base URL nothing is posted, and the same failure box follows with an empty
    // response.
    if (const auto base = ApiBaseUrl(pw.gCsvExpUrl, "api")) {
        request.Url = *base;
        request.PlantID = plantId;
        request.filepath = path;
        request.AccessToken = token;
        posted = request.pvPostFileHTTP(path);
    } else {
        LogActivity(pw, NoApiBaseUrlMessage(pw.gCsvExpUrl), 0);
    }
    if (!posted) {
        pw.gMsgBoxHandler.ZepMsgBox("File upload failed!  Response = '" + request.LastResponseText + "'",
                                    MsgBox::OkOnly);
        return "Error";
    }
    // The summary is empty when the answer holds no keyValues items. It is still logged and shown.
    const std::string summary = ParseUploadResult(request.LastResponseText);
    LogActivity(pw, "File Uploaded " + path, 0);
    LogActivity(pw, "Rows in file " + std::to_string(request.RowCount), 0);
    LogActivity(pw, summary, 0);
    pw.gMsgBoxHandler.ZepMsgBox("File successfully uploaded\r\n" + path + "\r\n\r\n" + summary, MsgBox::OkOnly);
    return "";
}

bool UploadOutputFile(ProcessWide& pw, const std::string& outputFile) {
    // Any exception derived from std::exception, thrown during the login or the upload, is logged
    // and turned into false below.
    try {
        pw.gLog.WriteLog("Start of file upload", 9);
        // A refused login still tries the upload: the service says why it fails.
        std::string token;
        CloudLogin(pw, token, false);
        return UploadCSVToCloud(pw, token, pw.gCsvExpPlantId, outputFile) != "Error";
    } catch (const std::exception& e) {
        LogActivity(pw, std::string("File upload error: ") + e.what(), 0);
        return false;
    }
}

bool UploadAfterCsvImport(ProcessWide& pw, const std::string& outputFile) {
    // With CSV export off there is nothing to upload, and that counts as success.
    if (!pw.gCsvExport) return true;
    const bool uploaded = UploadOutputFile(pw, outputFile);
    LogActivity(pw, uploaded ? "File upload succeeded." : "File upload failed.", 0);
    return uploaded;
}
