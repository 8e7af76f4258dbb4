#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/HttpClient.h"

struct ProcessWide;

// One request header, sent as "Key: Value".
class CRequestHeaderCSV {
public:
    std::string Key;
    std::string Value;
};

// What a completed exchange returned; a plain copy that outlives the request.
class CWinHttpResponseCSV {
public:
    int Status = 0;
    std::string StatusText;
    std::string ResponseText;

    void SetProperties(const HttpExchangeResponse& winHttpResponse);
};

// One synchronous HTTPS request of the cloud service: set Url, Verb, body
// and headers, then GetResponse. Used for one request only.
class CWinHttpRequestCSV {
public:
    // Goes through the process's HTTP client, or libcurl when it has none.
    explicit CWinHttpRequestCSV(ProcessWide& pw);

    std::string Url;
    std::string Verb;
    std::string body;

    // Appends; a header set twice is sent twice.
    void SetRequestHeader(const std::string& headerKey, const std::string& headerValue);
    const std::vector<CRequestHeaderCSV>& Headers() const { return headers_; }

    // The answer, whatever its status; nothing when the exchange failed, after
    // the "WinHTTP Request" error box (logged instead in service mode).
    std::optional<CWinHttpResponseCSV> GetResponse();

private:
    ProcessWide& pw_;
    std::vector<CRequestHeaderCSV> headers_;
    CurlHttpClient ownClient_;
};
