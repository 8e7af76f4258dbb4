// The cloud requests against a real HTTPS server on 127.0.0.1, with a
// certificate authority made by the test and trusted through the client's
// bundle (or the environment override).

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <sstream>

#include "app/CloudCommand.h"
#include "cloud/CWinHttpRequestCSV.h"
#include "cloud/CloudLogin.h"
#include "cloud/CloudTestSupport.h"
#include "cloud/CloudUpload.h"
#include "cloud/LoopbackHttpsServer.h"
#include "import/ImportSource.h"
#include "orchestration/ImportOrchestration.h"
#include "support/FakeImportSource.h"

namespace {

// The name the client asks for; connectTo sends it to the loopback server, so the certificate and
// the Host header both carry this name.
const char* const kHost = "api-test.localhost";
const char* const kBoundary = "1ecf83d0-f6af-0492-22f6-dfd5db31a945";

// One user with one tenant; the tenant id "ten-1" is what the plant listing then asks descendants
// for.
const char* const kUsers =
    R"([{"id":"u-7","userName":"op.one@plant.example","tenants":[{"id":"ten-1","name":"Utility"}]}])";
// One site with two plants and a category 3 item under P1; LoadCloudPlants must return only P1 and
// P2, in this order.
const char* const kLocations = R"({"items":[
  {"twinReferenceId":"S1","categoryId":1,"name":"North"},
  {"twinReferenceId":"P1","categoryId":2,"parentTwinReferenceId":"S1","name":"Plant A"},
  {"twinReferenceId":"P2","categoryId":2,"parentTwinReferenceId":"S1","name":"Plant B"},
  {"twinReferenceId":"X","categoryId":3,"parentTwinReferenceId":"P1","name":"Clarifier"}],"searchOption":{}})";
// {"keyValues":{"items":[{"key":"ImportedRecords","value":3},{"key":"MatchedTags","value":2}]}}, gzip-compressed.
const std::string kGzipSummary(
    "\x1F\x8B\x08\x00\x00\x00\x00\x00\x02\x03\xAB\x56\xCA\x4E\xAD\x0C\x4B\xCC\x29\x4D\x2D\x56\xB2\xAA\x56\xCA\x2C"
    "\x49\xCD\x05\x32\xA2\xAB\x41\xC2\x4A\x56\x4A\x9E\xB9\x05\xF9\x45\x25\xA9\x29\x41\xA9\xC9\xF9\x45\x29\xC5\x4A"
    "\x3A\x4A\x65\x20\xB5\x4A\x56\xC6\xB5\x3A\x30\x35\xBE\x89\x25\xC9\x19\xA9\x29\x21\x89\xE9\x48\xF2\x46\xB5\xB1"
    "\xB5\xB5\x00\x57\x3F\xB9\xC3\x5D\x00\x00\x00",
    92);

// The cloud service as far as the program uses it: one user with one
// password, one tenant, two plants.
std::string Service(const ReceivedRequest& r) {
    // Routing compares the whole request line, so the method, path, query and HTTP version must
    // all match exactly.
    const std::string line = r.RequestLine();
    // Every request except the token request must carry the token this service issues, in exactly
    // this header form, or it gets 401.
    const bool authorized = r.head.find("\r\nAuthorization: Bearer T0K3N\r\n") != std::string::npos;
    if (line == "POST /connect/token HTTP/1.1") {
        // The password is found in its form-encoded shape between '&' separators, so a wrong
        // password or a different encoding gives 401 with the error items CloudLogin shows.
        if (r.body.find("&password=s3cret+pass%5F1&") == std::string::npos)
            return LoopbackHttpsServer::Answer(
                401, "Unauthorized", R"({"error":"invalid_grant","error_description":"invalid_username_or_password"})");
        return LoopbackHttpsServer::Answer(200, "OK",
                                           R"({"token_type":"Bearer","access_token":"T0K3N","expires_in":3600})");
    }
    if (!authorized) return LoopbackHttpsServer::Answer(401, "Unauthorized", R"({"message":"Unauthorized"})");
    if (line == "GET /enterprise/core/v1/user?expand=tenant HTTP/1.1")
        return LoopbackHttpsServer::Answer(200, "OK", kUsers);
    if (line == "GET /enterprise/twin/v1/digitaltwin/ref/ten-1/Descendants HTTP/1.1")
        return LoopbackHttpsServer::Answer(200, "OK", kLocations);
    // Only plant P2 accepts an upload, and its answer is gzip-encoded, so the summary appears only
    // if the client decompresses it.
    if (line == "POST /operations/spreadsheet/v1/P2/importfile HTTP/1.1")
        return LoopbackHttpsServer::Answer(201, "Created", kGzipSummary, "Content-Encoding: gzip\r\n");
    // Any other path, such as an upload to another plant, gets 404 with a message body that the
    // refusal tests expect in the box.
    return LoopbackHttpsServer::Answer(404, "Not Found", R"({"message":"No plant here"})");
}

// A port on 127.0.0.1 that nobody listens on.
int ClosedPort() {
    // Binding port 0 lets the system pick a free loopback port; it is read back and the socket is
    // closed without listening, so connections to it are refused.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Sets an environment variable for its lifetime and, on destruction, restores the earlier value or
// removes the variable if there was none.
class EnvGuard {
public:
    EnvGuard(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvGuard() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name passed in must outlive the guard; the tests pass a
    // static constant.
    const char* name_;
    std::optional<std::string> old_;
};

// Each test gets a certificate authority for kHost, a server answering through Service, and a
// client that trusts that authority, uses no proxy and connects kHost to the server; P2 is the
// plant the service accepts uploads for.
struct Loopback : CloudFixture {
    Loopback() : pki({kHost}) {
        pw.gCsvExpPlantId = "P2";
        server = std::make_unique<LoopbackHttpsServer>(pki, Service, std::chrono::seconds(30));
        Client(pki.caFile(), server->ConnectTo(kHost));
    }
    // Replaces the client and points pw.httpClient at it, so later calls in the same test go
    // through the new settings.
    void Client(const std::string& caBundle, const std::string& connectTo) {
        CurlHttpClient::Options o;
        o.caBundle = caBundle;
        o.connectTo = {connectTo};
        o.noProxy = true;
        client = std::make_unique<CurlHttpClient>(o);
        pw.httpClient = client.get();
    }

    TestPki pki;
    std::unique_ptr<LoopbackHttpsServer> server;
    std::unique_ptr<CurlHttpClient> client;
};

}  // namespace

// The token request is form-encoded, with '.', '@', '-' and '_' percent-encoded and the space in
// the password sent as '+'. Its headers must come in this order with an exact Content-Length.
TEST_F(Loopback, TokenRequestOnTheWire) {
    std::string token;
    ASSERT_TRUE(CloudLogin(pw, token, true)) << ::testing::PrintToString(boxes.Prompts());
    EXPECT_EQ(token, "T0K3N");
    EXPECT_EQ(boxes.Prompts(), std::vector<std::string>{"Successfully connected and logged into Nimbra ZEP DM"});
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string body =
        "client_id=DEDEDERIdeduderi&client_secret=5D1C8A3E%2D92B7%2D4F06%2DA3D4%2D7E18C2B690F5"
        "&username=op%2Eone%40plant%2Eexample&password=s3cret+pass%5F1&grant_type=password&scope=HEFdgbarLJR";
    EXPECT_EQ(requests[0].RequestLine(), "POST /connect/token HTTP/1.1");
    EXPECT_EQ(requests[0].HeaderLines(), (std::vector<std::string>{"Host: api-test.localhost", "Accept: */*",
                                                                   "Content-Type: application/x-www-form-urlencoded",
                                                                   "Content-Length: " + std::to_string(body.size())}));
    EXPECT_EQ(requests[0].body, body);

    // A refused login: the service's error items in the box.
    boxes.boxes.clear();
    // On a refused login the token is cleared, and the box lists the status and each error item
    // from the answer.
    pw.gCsvExpPwd = "wrong";
    token = "old";
    EXPECT_FALSE(CloudLogin(pw, token, true));
    EXPECT_EQ(token, "");
    EXPECT_EQ(boxes.Prompts(), std::vector<std::string>{"Login Failed\r\nReturn Status: 401: error: invalid_grant\r\n"
                                                        "error_description: invalid_username_or_password\r\n"});
}

// The request layer sends headers in the order set and keeps a repeated header twice. A 401 comes
// back as a response with status, text and body, and shows no box.
TEST_F(Loopback, RequestLayerOnTheWire) {
    CWinHttpRequestCSV request(pw);
    request.Verb = "GET";
    request.Url = "https://api-test.localhost/anything?x=1";
    request.SetRequestHeader("Authorization", "Bearer wrong");
    request.SetRequestHeader("X-Twice", "one");
    request.SetRequestHeader("X-Twice", "two");
    const auto response = request.GetResponse();
    ASSERT_TRUE(response);
    EXPECT_EQ(response->Status, 401);
    EXPECT_EQ(response->StatusText, "Unauthorized");
    EXPECT_EQ(response->ResponseText, R"({"message":"Unauthorized"})");
    EXPECT_TRUE(boxes.boxes.empty());
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].RequestLine(), "GET /anything?x=1 HTTP/1.1");
    EXPECT_EQ(requests[0].HeaderLines(),
              (std::vector<std::string>{"Host: api-test.localhost", "Accept: */*", "Authorization: Bearer wrong",
                                        "X-Twice: one", "X-Twice: two"}));
}

// Listing takes three requests (token, user, descendants). The descendants request sends only
// Host, Authorization and a JSON Accept header, with an empty body.
TEST_F(Loopback, LoadListsThePlantsOfTheTenant) {
    CloudLocations lists;
    ASSERT_TRUE(LoadCloudPlants(pw, lists)) << ::testing::PrintToString(boxes.Prompts());
    EXPECT_EQ(lists.TenantID, "ten-1");
    EXPECT_EQ(lists.Plants, (std::vector<CloudTwin>{{"P1", "Plant A"}, {"P2", "Plant B"}}));
    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[1].HeaderLines(),
              (std::vector<std::string>{"Host: api-test.localhost", "Authorization: Bearer T0K3N",
                                        "Accept: application/json"}));
    EXPECT_EQ(requests[1].body, "");
}

// UploadOutputFile logs in and then uploads, so the upload is the second request. On the wire
// User-Agent follows Host and Content-Length comes last.
TEST_F(Loopback, UploadOnTheWireAndTheSummary) {
    const std::string content =
        "\"StartTime\",\"StopTime\",\"Tag\",\"Value\"\r\n\"2024/3/5 0:00\",\"2024/3/5 0:59\","
        "\"FT101\",\"0.06\"\r\n\"2024/3/5 1:00\",\"2024/3/5 1:59\",\"FT101\",\"1.5\"\r\n";
    WriteText(files.file("out.csv"), content);
    const std::string output = files.file("out.csv");
    ASSERT_TRUE(UploadOutputFile(pw, output)) << ::testing::PrintToString(boxes.Prompts());

    const auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    const auto& upload = requests[1];
    const std::string body = std::string("--") + kBoundary +
                             "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"out.csv\"\r\n"
                             "Content-Type: text/csv\r\n\r\n" +
                             content + "\r\n--" + kBoundary + "--\r\n";
    EXPECT_EQ(upload.RequestLine(), "POST /operations/spreadsheet/v1/P2/importfile HTTP/1.1");
    EXPECT_EQ(
        upload.HeaderLines(),
        (std::vector<std::string>{"Host: api-test.localhost", "User-Agent: Uploader",
                                  std::string("Content-Type: multipart/form-data; boundary=") + kBoundary,
                                  "Authorization: Bearer T0K3N", "Accept: */*", "Accept-Encoding: gzip, deflate, br",
                                  "Connection: keep-alive", "Content-Length: " + std::to_string(body.size())}));
    EXPECT_EQ(upload.body, body);

    // The compressed answer was read.
    const std::string summary = "ImportedRecords=3\r\nMatchedTags=2\r\n";
    // Three CR LF pairs make the row count 2.
    EXPECT_EQ(activity.lines, (std::vector<std::string>{"File Uploaded " + output, "Rows in file 2", summary}));
    EXPECT_EQ(boxes.Prompts(),
              std::vector<std::string>{"File successfully uploaded\r\n" + output + "\r\n\r\n" + summary});
}

// A plant the service does not know gets 404, and the box quotes its body with a leading '&'.
TEST_F(Loopback, UploadRefused) {
    WriteText(files.file("out.csv"), "h\r\n");
    pw.gCsvExpPlantId = "P9";
    EXPECT_EQ(UploadCSVToCloud(pw, "T0K3N", "P9", files.file("out.csv")), "Error");
    EXPECT_EQ(boxes.Prompts(),
              std::vector<std::string>{R"(File upload failed!  Response = '&{"message":"No plant here"}')"});
}

// With no server on the port, login fails with error 7 in a box titled "WinHTTP Request" and,
// unlike a refused login, leaves the token unchanged.
TEST_F(Loopback, NobodyListening) {
    Client(pki.caFile(), std::string(kHost) + ":443:127.0.0.1:" + std::to_string(ClosedPort()));
    std::string token = "old";
    EXPECT_FALSE(CloudLogin(pw, token, true));
    EXPECT_EQ(token, "old");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].title, "WinHTTP Request");
    EXPECT_EQ(boxes.boxes[0].prompt.rfind("Error 7 occured!\r\nFailed to connect to ", 0), 0u) << boxes.boxes[0].prompt;

    // Service mode: the boxes go to the log, and the upload reports its failure.
    boxes.boxes.clear();
    // In silent operation boxes are written to the log as "PROMPT= " lines instead of being shown.
    pw.gMsgBoxHandler.SilentOperation(true);
    WriteText(files.file("out.csv"), "h\r\n");
    pw.gCsvExport = true;
    UploadAfterCsvImport(pw, files.file("out.csv"));
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_NE(LogText().find("PROMPT= Error 7 occured!\r\n"), std::string::npos);
    EXPECT_NE(LogText().find("PROMPT= File upload failed!  Response = ''"), std::string::npos);
    EXPECT_EQ(activity.lines.back(), "File upload failed.");
}

// Each failed handshake shows error 60. An empty bundle option with the variable set empty fails
// too, while naming the test's authority in the variable succeeds.
TEST_F(Loopback, CertificatesAreVerified) {
    // A server whose authority the client does not trust.
    const TestPki stranger({kHost});
    Client(stranger.caFile(), server->ConnectTo(kHost));
    std::string token;
    EXPECT_FALSE(CloudLogin(pw, token, false));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].prompt.rfind("Error 60 occured!\r\nSSL certificate problem", 0), 0u)
        << boxes.boxes[0].prompt;

    // The system's authorities do not know the test's either.
    {
        // The empty value is restored or removed when this block ends, before the next guard sets
        // the variable.
        EnvGuard none(CurlHttpClient::CaBundleVariable, "");
        Client("", server->ConnectTo(kHost));
        EXPECT_FALSE(CloudLogin(pw, token, false));
        EXPECT_EQ(boxes.boxes.size(), 2u);
    }
    // The environment names the bundle.
    EnvGuard trusted(CurlHttpClient::CaBundleVariable, pki.caFile());
    Client("", server->ConnectTo(kHost));
    EXPECT_TRUE(CloudLogin(pw, token, false));
    EXPECT_EQ(token, "T0K3N");

    // A certificate for another name is refused even from a trusted authority.
    const TestPki otherName({"elsewhere.localhost"});
    // The impostor's authority is trusted but its certificate names another host, so verification
    // fails on the name alone.
    LoopbackHttpsServer impostor(otherName, Service, std::chrono::seconds(30));
    Client(otherName.caFile(), impostor.ConnectTo(kHost));
    EXPECT_FALSE(CloudLogin(pw, token, false));
    EXPECT_EQ(boxes.boxes.back().prompt.rfind("Error 60 occured!", 0), 0u) << boxes.boxes.back().prompt;
}

// A one-second connect timeout against a listener that never accepts makes login fail with error
// 28.
TEST_F(Loopback, AServerThatNeverAnswersTimesOut) {
    // Connections queue up in the backlog but are never accepted: the TLS
    // handshake gets no answer.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    CurlHttpClient::Options o;
    o.caBundle = pki.caFile();
    o.connectTo = {std::string(kHost) + ":443:127.0.0.1:" + std::to_string(ntohs(addr.sin_port))};
    o.noProxy = true;
    o.connectTimeoutSeconds = 1;
    CurlHttpClient stalling(o);
    pw.httpClient = &stalling;
    std::string token = "old";
    EXPECT_FALSE(CloudLogin(pw, token, false));
    ::close(fd);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].prompt.rfind("Error 28 occured!\r\n", 0), 0u) << boxes.boxes[0].prompt;
}

// RunCloudCommand returns 0 on success, 2 for an upload file that cannot be read, and 1 after a
// failure message. The plants action prints one "id<TAB>name" line per plant.
TEST_F(Loopback, CloudCommands) {
    std::ostringstream out, err;
    CloudArgs args;
    args.action = "login";
    EXPECT_EQ(RunCloudCommand(pw, args, out, err), 0);
    EXPECT_EQ(boxes.Prompts().back(), "Successfully connected and logged into Nimbra ZEP DM");

    args.action = "plants";
    EXPECT_EQ(RunCloudCommand(pw, args, out, err), 0);
    EXPECT_EQ(out.str(), "P1\tPlant A\nP2\tPlant B\n");

    WriteText(files.file("day.csv"), "h\r\nv\r\n");
    args.action = "upload";
    args.file = files.file("day.csv");
    EXPECT_EQ(RunCloudCommand(pw, args, out, err), 0);
    EXPECT_EQ(server->Requests().back().RequestLine(), "POST /operations/spreadsheet/v1/P2/importfile HTTP/1.1");
    args.file = files.file("none.csv");
    EXPECT_EQ(RunCloudCommand(pw, args, out, err), 2);

    // Failures exit with 1 after their message.
    pw.gCsvExpPwd = "wrong";
    out.str("");
    // Both actions log in first, so a wrong password fails each with the login box and prints no
    // plants.
    for (const char* action : {"login", "plants"}) {
        boxes.boxes.clear();
        args.action = action;
        EXPECT_EQ(RunCloudCommand(pw, args, out, err), 1) << action;
        EXPECT_EQ(boxes.boxes.at(0).prompt.rfind("Login Failed\r\nReturn Status: 401: ", 0), 0u) << action;
    }
    EXPECT_EQ(out.str(), "");
    // An unknown plant makes the upload itself fail after a successful login.
    pw.gCsvExpPlantId = "P9";
    args.action = "upload";
    args.file = files.file("day.csv");
    EXPECT_EQ(RunCloudCommand(pw, args, out, err), 1);
}

// FakeSource gives every slot the value 1, and the two-hour fixed range yields two hourly rows.
// That makes "Rows in file 2", and the hooked sleep keeps the import from waiting.
TEST_F(Loopback, ImportUploadsItsOutputFile) {
    pw.gConfiguration.path(files.file("x27350.xml"));
    pw.gCsvInPath = files.path() + "/";
    pw.gCsvInFilename = "vars.csv";
    pw.gCsvOutPath = files.path() + "/";
    pw.gCsvOutFilename = "out.csv";
    pw.gCsvExport = true;
    // Every slot gets the value 1.
    pw.sourceFactory = [](ProcessWide&) { return std::make_shared<FakeSource>(); };
    WriteText(files.file("vars.csv"),
              "Tag,Start,Stop,Type,Stat,Scale,Dec,Code\r\nFT1,00:00,01:00,SAME,AVERAGE,1,2,H\r\n");
    ImportRequest request;
    request.fixedRange = {DateTime::fromParts(2024, 3, 5, 0, 0, 0), DateTime::fromParts(2024, 3, 5, 2, 0, 0)};
    request.hooks.sleep = [](long) {};

    ASSERT_EQ(ImportAllFromCsv(pw, request), ImportOutcome::Succeeded) << ::testing::PrintToString(activity.lines);
    EXPECT_EQ(activity.lines.back(), "File upload succeeded.");
    auto requests = server->Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1].body.find("filename=\"out.csv\"\r\nContent-Type: text/csv\r\n\r\n" +
                                    ReadText(files.file("out.csv")) + "\r\n--"),
              std::string::npos);
    EXPECT_NE(LogText().find("Rows in file 2"), std::string::npos);

    // A failed import uploads nothing.
    pw.gCsvOutPath = files.path() + "/no-such-folder/";
    EXPECT_EQ(ImportAllFromCsv(pw, request), ImportOutcome::Failed);
    EXPECT_EQ(server->Requests().size(), 2u);
    EXPECT_EQ(activity.lines.back(), "Import terminated with error(s).");
}
