/*
 * Sends one HTTPS request through libcurl, which is loaded with dlopen at the first Exchange and
 * reached only through the function pointers kept in CurlApi. Curl() loads and initializes the
 * library under a mutex and hands every later caller the same table; HeaderList, Set and Exchange
 * all call through it. Exchange checks and assembles the caller's headers, sets the transfer
 * options, and runs the transfer while OnBody and OnHeader fill one Received record. A transport
 * failure or an oversized answer becomes a ZepError; any HTTP status, error statuses included,
 * comes back as a response.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/ZepError.h"

namespace {

// libcurl is loaded at the first request, not with the program: a run that
// never speaks HTTP (most imports) does not pay for loading it and the TLS
// and directory libraries it brings (about 4 ms and 6 MB at every start).
struct CurlApi {
    // Each pointer has the exact type of the libcurl function of the same name, so every call
    // through it is checked against the curl headers; LoadCurl fills all nine or throws.
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_perform) easy_perform = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// Looks up one symbol and stores it cast to the pointer type of f; a missing symbol throws with
// CURLE_FAILED_INIT, so a CurlApi that leaves LoadCurl never holds a null pointer.
template <typename F>
void Resolve(void* library, const char* name, F& f) {
    f = reinterpret_cast<F>(::dlsym(library, name));
    if (!f) throw ZepError(CURLE_FAILED_INIT, std::string("The HTTP library has no ") + name);
}

CurlApi LoadCurl() {
    // RTLD_NOW resolves every symbol the library needs at once, so a broken install fails here
    // rather than during a transfer; RTLD_LOCAL keeps its symbols out of the global namespace.
    void* library = ::dlopen(CurlHttpClient::LibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        // dlerror can return null, in which case the message names the library instead.
        throw ZepError(CURLE_FAILED_INIT, std::string("The HTTP library could not be loaded: ") +
                                              (why ? why : CurlHttpClient::LibraryName));
    }
    CurlApi api;
    Resolve(library, "curl_global_init", api.global_init);
    Resolve(library, "curl_easy_init", api.easy_init);
    Resolve(library, "curl_easy_cleanup", api.easy_cleanup);
    Resolve(library, "curl_easy_setopt", api.easy_setopt);
    Resolve(library, "curl_easy_perform", api.easy_perform);
    Resolve(library, "curl_easy_getinfo", api.easy_getinfo);
    Resolve(library, "curl_easy_strerror", api.easy_strerror);
    Resolve(library, "curl_slist_append", api.slist_append);
    Resolve(library, "curl_slist_free_all", api.slist_free_all);
    // Runs at most once per successful load, because Curl() keeps the table; when it fails,
    // nothing is kept and the next request repeats the whole load.
    const CURLcode rc = api.global_init(CURL_GLOBAL_DEFAULT);
    if (rc != CURLE_OK) throw ZepError(rc, api.easy_strerror(rc));
    return api;  // the library stays loaded for the rest of the process
}

// Loaded once; a failed load is tried again at the next request.
const CurlApi& Curl() {
    static std::mutex mutex;
    static std::unique_ptr<const CurlApi> api;
    // Every call takes the mutex, so a thread asking for the table waits while another thread is
    // still loading, and two threads never load at once.
    const std::lock_guard<std::mutex> lock(mutex);
    if (!api) api = std::make_unique<const CurlApi>(LoadCurl());
    return *api;
}

// HTTP header names are case-insensitive, so "content-type" given by a caller matches
// "Content-Type".
bool SameName(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// Decides which of libcurl's own headers to suppress: the caller's header, in any case, wins.
bool HasHeader(const HttpExchangeRequest& r, const char* name) {
    for (const auto& h : r.headers)
        if (SameName(h.first, name)) return true;
    return false;
}

// A header that would break the request apart (a line break smuggled in
// through a value, a name that is no name) is refused, not sent.
void CheckHeader(const std::string& name, const std::string& value) {
    // A colon, CR, LF, space or tab would end or split the name on the wire, and an empty name
    // gives no header at all.
    const bool badName = name.empty() || name.find_first_of(":\r\n \t", 0) != std::string::npos;
    // The set is built with an explicit length of 3 so that the NUL byte is part of it; a plain
    // literal would end before it.
    const bool badValue = value.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
    if (badName || badValue) throw ZepError(CURLE_BAD_FUNCTION_ARGUMENT, "Invalid request header '" + name + "'");
}

// Owns one curl_slist and frees it through the loaded library; copying is deleted so that the list
// is freed once. It holds the request headers and the connect-to entries alike.
class HeaderList {
public:
    HeaderList() = default;
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;
    ~HeaderList() {
        if (list_) Curl().slist_free_all(list_);
    }
    void Add(const std::string& line) {
        // slist_append returns a new head, or null while the old list is still intact, so list_ is
        // replaced only after the check and the destructor still frees whatever was built.
        curl_slist* grown = Curl().slist_append(list_, line.c_str());
        if (!grown) throw ZepError(CURLE_OUT_OF_MEMORY, "Out of memory");
        list_ = grown;
    }
    curl_slist* get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

// Filled by OnBody and OnHeader through their user pointers during one transfer.
struct Received {
    std::string body;
    std::string statusText;
    bool tooLarge = false;
};

// Returning fewer bytes than offered makes libcurl abort with a write error; tooLarge records that
// the abort came from the size limit. Example: with 64 MiB minus 10 bytes stored, a 16-byte piece
// is refused.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Received*>(user);
    const size_t n = size * count;
    if (r->body.size() + n > CurlHttpClient::MaxResponseBytes) {
        r->tooLarge = true;
        return 0;
    }
    r->body.append(data, n);
    return n;
}

// Keeps the reason phrase of the last status line (an interim 100 answer
// comes before the real one).
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Received*>(user);
    const size_t n = size * count;
    std::string line(data, n);
    if (line.rfind("HTTP/", 0) == 0) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // Example: "HTTP/1.1 404 Not Found\r\n" is trimmed, the first space is at 8, the next at
        // 12, and the reason is "Not Found"; "HTTP/2 200" has no second space and gives an empty
        // reason.
        const size_t code = line.find(' ');
        const size_t reason = code == std::string::npos ? code : line.find(' ', code + 1);
        r->statusText = reason == std::string::npos ? std::string() : line.substr(reason + 1);
    }
    return n;
}

// The option wins over the environment variable; an empty result sets no CAINFO, leaving libcurl's
// default.
std::string CaBundle(const CurlHttpClient::Options& o) {
    if (!o.caBundle.empty()) return o.caBundle;
    const char* env = std::getenv(CurlHttpClient::CaBundleVariable);
    return env ? std::string(env) : std::string();
}

// Every option is checked, so an option the loaded library refuses stops the request before any
// transfer, with libcurl's text.
template <typename T>
void Set(CURL* curl, CURLoption option, T value) {
    const CURLcode rc = Curl().easy_setopt(curl, option, value);
    if (rc != CURLE_OK) throw ZepError(rc, Curl().easy_strerror(rc));
}

}  // namespace

HttpExchangeResponse CurlHttpClient::Exchange(const HttpExchangeRequest& request) {
    const CurlApi& api = Curl();
    // The handle is freed by easy_cleanup on every exit below, throws included.
    std::unique_ptr<CURL, void (*)(CURL*)> handle(api.easy_init(), api.easy_cleanup);
    if (!handle) throw ZepError(CURLE_FAILED_INIT, "Failed initialization");
    CURL* curl = handle.get();

    // libcurl writes its detailed failure text here; it is preferred over the generic text for the
    // code.
    char errorText[CURL_ERROR_SIZE] = {};
    Received received;
    HeaderList headers;
    for (const auto& [name, value] : request.headers) {
        CheckHeader(name, value);
        // "Name;" is how an empty value is sent.
        headers.Add(value.empty() ? name + ";" : name + ": " + value);
    }
    // Only what the caller set: no "Expect: 100-continue" pause and no
    // content type of the client's own choosing.
    if (!HasHeader(request, "Expect")) headers.Add("Expect:");
    // Examples: GET with no body and HEAD send nothing; GET with a body, POST, and DELETE with an
    // empty body count as sending one. "Content-Type:" with no value drops the header libcurl
    // would add itself.
    const bool sendsBody = !(request.verb == "GET" && request.body.empty()) && request.verb != "HEAD";
    if (sendsBody && !HasHeader(request, "Content-Type")) headers.Add("Content-Type:");

    Set(curl, CURLOPT_ERRORBUFFER, errorText);
    Set(curl, CURLOPT_URL, request.url.c_str());
    // Only https is allowed, so a URL with another scheme fails instead of being fetched.
    Set(curl, CURLOPT_PROTOCOLS_STR, "https");
    Set(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    Set(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires that the certificate names the host; with peer verification this checks both the
    // chain and the name.
    Set(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    const std::string caBundle = CaBundle(options_);
    if (!caBundle.empty()) Set(curl, CURLOPT_CAINFO, caBundle.c_str());
    // Keeps libcurl from using signals for its time-outs, which a program with several threads
    // cannot allow.
    Set(curl, CURLOPT_NOSIGNAL, 1L);
    Set(curl, CURLOPT_CONNECTTIMEOUT, options_.connectTimeoutSeconds);
    // With a limit of one byte per second, a transfer slower than that for LOW_SPEED_TIME seconds
    // fails. Example: options 0 and request 30 give 30 s; options 10 gives 10 s for every request.
    Set(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Set(curl, CURLOPT_LOW_SPEED_TIME,
        options_.idleTimeoutSeconds > 0 ? options_.idleTimeoutSeconds : request.idleTimeoutSeconds);
    // An empty proxy also overrides the environment's.
    if (!request.systemProxy || options_.noProxy) Set(curl, CURLOPT_PROXY, "");
    if (!request.userAgent.empty()) Set(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
    // Asking for an encoding means being able to read it: decode the answer.
    if (HasHeader(request, "Accept-Encoding")) Set(curl, CURLOPT_ACCEPT_ENCODING, "");

    // The list must live until easy_perform returns, as must headers, because libcurl keeps only
    // the pointer.
    HeaderList connectTo;
    for (const auto& entry : options_.connectTo) connectTo.Add(entry);
    if (connectTo.get()) Set(curl, CURLOPT_CONNECT_TO, connectTo.get());

    // HEAD asks for headers only; a bodyless GET is a plain GET; anything else sends the body with
    // its explicit size, so NUL bytes are sent too, and a verb other than POST, such as PUT,
    // replaces the method name.
    if (request.verb == "HEAD") {
        Set(curl, CURLOPT_NOBODY, 1L);
    } else if (!sendsBody) {
        Set(curl, CURLOPT_HTTPGET, 1L);
    } else {
        Set(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        Set(curl, CURLOPT_POSTFIELDS, request.body.data());
        if (request.verb != "POST") Set(curl, CURLOPT_CUSTOMREQUEST, request.verb.c_str());
    }
    Set(curl, CURLOPT_HTTPHEADER, headers.get());
    Set(curl, CURLOPT_WRITEFUNCTION, OnBody);
    Set(curl, CURLOPT_WRITEDATA, &received);
    Set(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    Set(curl, CURLOPT_HEADERDATA, &received);

    const CURLcode rc = api.easy_perform(curl);
    // Checked first, because the refusal in OnBody makes easy_perform report a plain write error.
    if (received.tooLarge) throw ZepError(CURLE_WRITE_ERROR, "The answer is larger than 64 MiB");
    if (rc != CURLE_OK) throw ZepError(rc, errorText[0] ? errorText : api.easy_strerror(rc));

    long status = 0;
    // The result is not checked; status stays 0 when libcurl has none to give.
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    HttpExchangeResponse response;
    response.status = static_cast<int>(status);
    response.statusText = std::move(received.statusText);
    response.body = std::move(received.body);
    return response;
}
