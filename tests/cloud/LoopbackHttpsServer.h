#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/TestSupport.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

// A certificate authority made for one test and a server certificate it
// signed for the given host names and 127.0.0.1. The authority's PEM file
// lives in a temporary folder removed with the object.
class TestPki {
public:
    explicit TestPki(const std::vector<std::string>& hostNames);
    ~TestPki();
    TestPki(const TestPki&) = delete;
    TestPki& operator=(const TestPki&) = delete;

    const std::string& caFile() const { return caFile_; }
    X509* serverCertificate() const { return serverCert_; }
    EVP_PKEY* serverKey() const { return serverKey_; }

private:
    TempDir dir_;
    std::string caFile_;
    EVP_PKEY* caKey_ = nullptr;
    X509* caCert_ = nullptr;
    EVP_PKEY* serverKey_ = nullptr;
    X509* serverCert_ = nullptr;
};

// One request as it arrived, bytes unchanged.
struct ReceivedRequest {
    std::string head;  // request line and headers, up to and including the empty line
    std::string body;
    std::string RequestLine() const { return head.substr(0, head.find("\r\n")); }
    // Header lines (without CR LF) in the order received, request line excluded.
    std::vector<std::string> HeaderLines() const;
};

// An HTTPS server on 127.0.0.1 with a free port, answering each connection's
// one request with the raw bytes `handler` gives. It stops with the object,
// or by itself once `lifetime` has passed.
class LoopbackHttpsServer {
public:
    using Handler = std::function<std::string(const ReceivedRequest&)>;

    LoopbackHttpsServer(const TestPki& pki, Handler handler, std::chrono::seconds lifetime = std::chrono::seconds(60));
    ~LoopbackHttpsServer();
    LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
    LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

    int port() const { return port_; }
    // The libcurl connect-to entry that sends host:443 here.
    std::string ConnectTo(const std::string& host) const;
    std::vector<ReceivedRequest> Requests() const;

    // A complete answer with Content-Length and "Connection: close".
    static std::string Answer(int status, const std::string& reason, const std::string& body,
                              const std::string& extraHeaders = "");

private:
    void Serve();
    void ServeConnection(int fd);

    Handler handler_;
    void* ctx_ = nullptr;  // SSL_CTX
    int listenFd_ = -1;
    int port_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<ReceivedRequest> requests_;
    std::thread thread_;
};
