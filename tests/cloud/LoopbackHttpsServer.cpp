#include "cloud/LoopbackHttpsServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csignal>
#include <stdexcept>

namespace {

// Every setup step reports failure through one exception, so a broken step stops the test with the
// name of what failed rather than leaving a half-built object.
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

// The extension is built from OpenSSL's configuration-string syntax with issuer and subject set in
// the context, which is what lets "hash" and "keyid:always" compute key identifiers; the
// certificate keeps its own copy, so the temporary is freed here.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_nconf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr, value);
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `commonName`, issued by `issuer` (itself
// when none); extensions and signature come after.
X509* MakeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, long serial) {
    X509* cert = X509_new();
    Check(cert != nullptr, "X509_new");
    // Version value 2 means X.509 v3, which the extensions added afterwards require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from one hour in the past, so a small clock difference does not reject it, until seven
    // days ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // With no issuer the certificate names itself, so the authority is self-issued.
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    return cert;
}

EVP_PKEY* NewKey() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    Check(key != nullptr, "EC key");
    return key;
}

// SSL_write may take fewer bytes than asked, so the loop resumes from the count already written;
// any non-positive result, including one caused by the socket's send time-out, ends with false.
bool SendAll(SSL* ssl, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const int n = SSL_write(ssl, bytes.data() + done, static_cast<int>(bytes.size() - done));
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Lowercases a copy to find the header name in any case but parses the number from the original at
// the same offset: 17 is the length of "\r\ncontent-length:", so parsing starts right after the
// colon, and stoul skips leading spaces. The search needs a CR LF before the name, so the head
// passed in must keep the request line's end. A missing header gives 0, meaning no body.
size_t ContentLength(const std::string& head) {
    std::string lower(head);
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const size_t p = lower.find("\r\ncontent-length:");
    if (p == std::string::npos) return 0;
    return static_cast<size_t>(std::stoul(head.substr(p + 17)));
}

}  // namespace

TestPki::TestPki(const std::vector<std::string>& hostNames) {
    caKey_ = NewKey();
    caCert_ = MakeCertificate(caKey_, "x27350 test authority", nullptr, 1);
    // CA:TRUE and keyCertSign make it an authority a verifier accepts as issuer; its subject key
    // identifier is what the server's authority key identifier refers to.
    AddExtension(caCert_, caCert_, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(caCert_, caCert_, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(caCert_, caCert_, NID_subject_key_identifier, "hash");
    // Signed only after its last extension, since the signature covers them.
    Check(X509_sign(caCert_, caKey_, EVP_sha256()) > 0, "sign authority");

    serverKey_ = NewKey();
    // Serial 1 went to the authority, 2 goes to the server; the common name is the first host
    // name, or localhost when the list is empty.
    serverCert_ = MakeCertificate(serverKey_, hostNames.empty() ? "localhost" : hostNames.front().c_str(), caCert_, 2);
    std::string san = "IP:127.0.0.1";
    for (const auto& h : hostNames) san += ",DNS:" + h;
    AddExtension(serverCert_, caCert_, NID_basic_constraints, "CA:FALSE");
    AddExtension(serverCert_, caCert_, NID_key_usage, "critical,digitalSignature");
    AddExtension(serverCert_, caCert_, NID_ext_key_usage, "serverAuth");
    AddExtension(serverCert_, caCert_, NID_subject_alt_name, san.c_str());
    AddExtension(serverCert_, caCert_, NID_authority_key_identifier, "keyid:always");
    Check(X509_sign(serverCert_, caKey_, EVP_sha256()) > 0, "sign server");

    // Only the authority's certificate goes to disk; the server key stays in memory.
    caFile_ = dir_.file("ca.pem");
    BIO* out = BIO_new_file(caFile_.c_str(), "w");
    Check(out != nullptr, "ca.pem");
    const bool written = PEM_write_bio_X509(out, caCert_) == 1;
    // Freed before the check, so a failed write does not leak the BIO; freeing also closes the
    // file.
    BIO_free(out);
    Check(written, "write ca.pem");
}

TestPki::~TestPki() {
    X509_free(serverCert_);
    EVP_PKEY_free(serverKey_);
    X509_free(caCert_);
    EVP_PKEY_free(caKey_);
}

// Starts after the request line's CR LF and takes each piece up to the next CR LF, stopping at the
// empty line (two CR LF pairs in a row) or when no CR LF follows. "GET / HTTP/1.1\r\nA: 1\r\nB:
// 2\r\n\r\n" gives "A: 1" and "B: 2".
std::vector<std::string> ReceivedRequest::HeaderLines() const {
    std::vector<std::string> lines;
    size_t p = head.find("\r\n");
    while (p != std::string::npos) {
        const size_t next = head.find("\r\n", p + 2);
        if (next == std::string::npos || next == p + 2) break;
        lines.push_back(head.substr(p + 2, next - p - 2));
        p = next;
    }
    return lines;
}

LoopbackHttpsServer::LoopbackHttpsServer(const TestPki& pki, Handler handler, std::chrono::seconds lifetime)
    : handler_(std::move(handler)), deadline_(std::chrono::steady_clock::now() + lifetime) {
    // A client that hangs up must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    Check(ctx != nullptr, "SSL_CTX_new");
    ctx_ = ctx;
    Check(SSL_CTX_use_certificate(ctx, pki.serverCertificate()) == 1, "server certificate");
    Check(SSL_CTX_use_PrivateKey(ctx, pki.serverKey()) == 1, "server key");

    // SOCK_CLOEXEC keeps the socket out of any child process a test starts.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(listenFd_ >= 0, "socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, read back with getsockname below.
    addr.sin_port = 0;
    Check(::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0, "bind 127.0.0.1");
    Check(::listen(listenFd_, 8) == 0, "listen");
    socklen_t len = sizeof addr;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // The thread starts last, once every member Serve reads has its value.
    thread_ = std::thread([this] { Serve(); });
}

// Setting stop_ ends Serve and any connection in progress within one poll or read time-out;
// joining before closing the socket and freeing the context keeps the thread off released
// resources.
LoopbackHttpsServer::~LoopbackHttpsServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listenFd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string LoopbackHttpsServer::ConnectTo(const std::string& host) const {
    return host + ":443:127.0.0.1:" + std::to_string(port_);
}

std::vector<ReceivedRequest> LoopbackHttpsServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// Answer(200, "OK", "hi") gives "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection:
// close\r\n\r\nhi"; each extra header must bring its own CR LF.
std::string LoopbackHttpsServer::Answer(int status, const std::string& reason, const std::string& body,
                                        const std::string& extraHeaders) {
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

// The 100 ms poll lets the loop see stop_ and the deadline; connections are served one after
// another, so a second client waits in the listen backlog.
void LoopbackHttpsServer::Serve() {
    while (!stop_ && std::chrono::steady_clock::now() < deadline_) {
        pollfd p{listenFd_, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ServeConnection(fd);
        ::close(fd);
    }
}

void LoopbackHttpsServer::ServeConnection(int fd) {
    // Short socket time-outs, so that a stalled client cannot keep the
    // server (and the test) waiting.
    timeval tv{0, 200000};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    // Each connection gets at most ten seconds for handshake and request together.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto timeLeft = [&] { return !stop_ && std::chrono::steady_clock::now() < giveUp; };

    bool accepted = false;
    // Retries while OpenSSL wants more data or the 200 ms socket time-out returned EAGAIN; any
    // other result abandons the connection.
    while (timeLeft()) {
        const int rc = SSL_accept(ssl);
        if (rc == 1) {
            accepted = true;
            break;
        }
        const int e = SSL_get_error(ssl, rc);
        if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE && !(e == SSL_ERROR_SYSCALL && errno == EAGAIN))
            break;
    }
    if (!accepted) {
        // Clears this thread's OpenSSL error queue so one connection's errors do not show up in
        // the next.
        ERR_clear_error();
        SSL_free(ssl);
        return;
    }

    std::string data;
    ReceivedRequest request;
    bool complete = false;
    char buf[16384];
    while (!complete && timeLeft()) {
        const int n = SSL_read(ssl, buf, sizeof buf);
        if (n <= 0) {
            const int e = SSL_get_error(ssl, n);
            if (e == SSL_ERROR_WANT_READ || (e == SSL_ERROR_SYSCALL && errno == EAGAIN)) continue;
            break;
        }
        data.append(buf, static_cast<size_t>(n));
        const size_t end = data.find("\r\n\r\n");
        if (end == std::string::npos) continue;
        // The head is passed through its last CR LF so a Content-Length on the final header line
        // is still found.
        const size_t length = ContentLength(data.substr(0, end + 2));
        // With the blank line found at 40 and Content-Length 5, 49 bytes are needed; bytes beyond
        // the body are dropped.
        if (data.size() >= end + 4 + length) {
            request.head = data.substr(0, end + 4);
            request.body = data.substr(end + 4, length);
            complete = true;
        }
    }
    if (complete) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the handler runs, so a test sees the request even if the answer
            // fails to send.
            requests_.push_back(request);
        }
        SendAll(ssl, handler_(request));
        SSL_shutdown(ssl);
    }
    ERR_clear_error();
    SSL_free(ssl);
}
