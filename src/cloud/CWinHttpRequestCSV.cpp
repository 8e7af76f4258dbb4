/*
 * Copies the public fields and the collected headers into an HttpExchangeRequest and sends it
 * through the chosen client. The answer is copied into a CWinHttpResponseCSV. A ZepError thrown by
 * the exchange becomes an error box and an empty result.
 */
#include "cloud/CWinHttpRequestCSV.h"

#include "base/ZepError.h"
#include "foundation/ProcessWide.h"

void CWinHttpResponseCSV::SetProperties(const HttpExchangeResponse& winHttpResponse) {
    // Every status is kept; the callers decide which ones count as success.
    Status = winHttpResponse.status;
    StatusText = winHttpResponse.statusText;
    ResponseText = winHttpResponse.body;
}

CWinHttpRequestCSV::CWinHttpRequestCSV(ProcessWide& pw) : pw_(pw) {}

void CWinHttpRequestCSV::SetRequestHeader(const std::string& headerKey, const std::string& headerValue) {
    headers_.push_back({headerKey, headerValue});
}

std::optional<CWinHttpResponseCSV> CWinHttpRequestCSV::GetResponse() {
    HttpExchangeRequest request;
    request.verb = Verb;
    request.url = Url;
    request.body = body;
    for (const auto& h : headers_) request.headers.emplace_back(h.Key, h.Value);
    // ownClient_ is built with every request, but it is used only when the process has no client
    // of its own.
    IHttpClient& client = pw_.httpClient ? *pw_.httpClient : ownClient_;
    try {
        CWinHttpResponseCSV response;
        response.SetProperties(client.Exchange(request));
        return response;
    } catch (const ZepError& e) {
        pw_.gMsgBoxHandler.ZepMsgBox("Error " + std::to_string(e.number()) + " occured!\r\n" + e.description(),
                                     MsgBox::Critical, std::string("WinHTTP Request"));
        return std::nullopt;
    }
}
