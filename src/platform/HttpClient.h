#pragma once

#include <string>
#include <utility>
#include <vector>

// One HTTPS request as the cloud requests build it.
struct HttpExchangeRequest {
    std::string verb;  // "GET", "POST", ...
    std::string url;   // https only
    // Sent in this order, a name given twice is sent twice. Besides these the
    // client writes only Host, Content-Length and, unless given here, Accept.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;       // bytes, sent unchanged
    std::string userAgent;  // no User-Agent header when empty
    // false: straight to the host; true: through the proxy the system
    // environment names (https_proxy, no_proxy).
    bool systemProxy = false;
    // A transfer that moves no byte for this long fails as a time-out.
    long idleTimeoutSeconds = 30;
};

struct HttpExchangeResponse {
    int status = 0;
    std::string statusText;  // reason phrase of the status line
    std::string body;        // decoded when the request asked for an encoding
};

// Sends one request and waits for the whole answer. Every answer is
// returned, 4xx and 5xx included; a transport failure (name, connection,
// TLS, time-out) raises ZepError with the client's error number and text.
class IHttpClient {
public:
    virtual ~IHttpClient() = default;
    virtual HttpExchangeResponse Exchange(const HttpExchangeRequest& request) = 0;
};

// The libcurl client. Server certificates are always verified, against the
// system's certificate authorities unless a bundle is named.
class CurlHttpClient : public IHttpClient {
public:
    struct Options {
        // PEM file of trusted authorities; empty: the file named by
        // X27350_CA_BUNDLE, else the system's.
        std::string caBundle;
        // "HOST:PORT:CONNECT-HOST:CONNECT-PORT" entries: connect elsewhere
        // while the request keeps its host name (a test server on loopback).
        std::vector<std::string> connectTo;
        long connectTimeoutSeconds = 60;
        // > 0: replaces every request's idle time-out.
        long idleTimeoutSeconds = 0;
        // Never use a proxy, whatever the request asks.
        bool noProxy = false;
    };

    // Loaded at the first request; until then the program does without it.
    static constexpr const char* LibraryName = "libcurl.so.4";

    CurlHttpClient() = default;
    explicit CurlHttpClient(Options options) : options_(std::move(options)) {}

    HttpExchangeResponse Exchange(const HttpExchangeRequest& request) override;

    static constexpr const char* CaBundleVariable = "X27350_CA_BUNDLE";
    // Answers larger than this fail rather than fill the memory.
    static constexpr size_t MaxResponseBytes = 64u << 20;

private:
    Options options_;
};
