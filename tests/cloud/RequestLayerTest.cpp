/*
 * Exercises the cloud request layer: form encoding, the stored password form, reading error items
 * out of answer bodies, the JSON readers' nesting limit, and CWinHttpRequestCSV against the
 * fixture's fake transport. The request tests set an answer or a failure on the fixture's http,
 * send one request, then compare what the transport recorded and what the message box recorder or
 * session log received. The password tests also push the stored form through ZEPConfiguration's
 * save and read to show it survives the file byte for byte.
 */
#include <gtest/gtest.h>

#include "cloud/CFFErrorCSV.h"
#include "cloud/CFormUrlEncoderCSV.h"
#include "cloud/CWinHttpRequestCSV.h"
#include "cloud/CloudJson.h"
#include "cloud/CloudLogin.h"
#include "cloud/CloudPassword.h"
#include "cloud/CloudTestSupport.h"
#include "foundation/ZEPConfiguration.h"

// Only ASCII letters and digits pass through; a space becomes "+", and every other byte, even "-",
// "_", "." and "~", becomes %XX in uppercase hex.
TEST(FormEncoding, LettersAndDigitsStayEverythingElseIsEncoded) {
    const struct {
        const char* text;
        const char* encoded;
    } cases[] = {
        {"", ""},
        {"AZaz09", "AZaz09"},
        {"ab cd", "ab+cd"},
        {"op.one@plant.example", "op%2Eone%40plant%2Eexample"},
        {"-_.~*", "%2D%5F%2E%7E%2A"},
        {"a=b&c+d/%", "a%3Db%26c%2Bd%2F%25"},
        {"\t\r\n", "%09%0D%0A"},
        {"\xC3\xA9", "%C3%A9"},  // UTF-8 bytes, one by one
    };
    for (const auto& c : cases) EXPECT_EQ(CFormUrlEncoderCSV::Encode(c.text), c.encoded) << c.text;
    EXPECT_EQ(CFormUrlEncoderCSV::EncodeAttribute("scope", "ab cd"), "scope=ab+cd");
    // An empty value still keeps its "=".
    EXPECT_EQ(CFormUrlEncoderCSV::EncodeAttribute("client_id", ""), "client_id=");
}

// The stored form is the password plus 7 bytes: the "|~" mark, two fillers, the body and three
// trailing fillers.
TEST(CloudPassword, StoredFormAndRoundTrip) {
    const std::string passwords[] = {"abc", "s3cret pass_1", "P@ss:word \"quoted\" ~!", "\xC3\xA9t\xC3\xA9", "x"};
    for (const auto& p : passwords) {
        const std::string stored = ScramblePassword(p);
        ASSERT_EQ(stored.size(), p.size() + 7) << p;
        EXPECT_EQ(stored.substr(0, 2), "|~");
        // The fillers sit at indexes 2 and 3 and in the last three bytes; each must be a code from
        // 1 to 128.
        for (const char c : stored.substr(2, 2) + stored.substr(stored.size() - 3)) {
            EXPECT_GE(static_cast<unsigned char>(c), 1);
            EXPECT_LE(static_cast<unsigned char>(c), 128);
        }
        EXPECT_EQ(UnscramblePassword(stored), p);
        // The fillers carry nothing.
        std::string other = stored;
        // Overwriting every filler leaves the result unchanged, so unscrambling reads only the
        // body.
        other[2] = other[3] = 'Q';
        other.replace(other.size() - 3, 3, "ZZZ");
        EXPECT_EQ(UnscramblePassword(other), p);
    }
    // "abc": reversed, each moved down by 2 + its position.
    EXPECT_EQ(ScramblePassword("abc").substr(4, 3), std::string({'c' - 5, 'b' - 4, 'a' - 3}));
    EXPECT_EQ(UnscramblePassword(""), "");
    // "|~ab" is shorter than the 7-byte frame, so like the empty text it unscrambles to nothing.
    EXPECT_EQ(UnscramblePassword("|~ab"), "");
}

TEST(CloudPassword, ACharacterTooLowForItsPlaceIsRefused) {
    // Code 40 at position 39 would be stored as code -1; at position 38 as a
    // 0, which ends the value in the configuration file.
    for (const size_t position : {39u, 38u}) {
        // position - 1 letters followed by '(' put '(' at that 1-based position, so its shift is 2
        // + position.
        const std::string p = std::string(position - 1, 'z') + '(';
        try {
            ScramblePassword(p);
            // Reached only when no exception came, making the missing refusal a failure.
            ADD_FAILURE() << position;
        } catch (const ZepError& e) {
            // Refusals carry ZepError number 5 and name the character's position.
            EXPECT_EQ(e.number(), 5);
            EXPECT_NE(e.description().find("character " + std::to_string(position) + " "), std::string::npos);
        }
    }
    // At position 37 it becomes code 1.
    const std::string p = std::string(36, 'z') + '(';
    EXPECT_EQ(UnscramblePassword(ScramblePassword(p)), p);
}

// A body that is not JSON, or is a bare JSON string, gives one item with no code and the whole
// body as description; objects flatten to name/value pairs in order, arrays of objects
// concatenate, array values repeat their member's name and null becomes empty.
TEST(ErrorItems, CodeAndDescriptionPairs) {
    const struct {
        const char* body;
        std::vector<std::pair<std::string, std::string>> items;
    } cases[] = {
        {"", {}},
        {"Unauthorized", {{"", "Unauthorized"}}},
        {"<html>502 Bad Gateway</html>", {{"", "<html>502 Bad Gateway</html>"}}},
        {R"({"error":"invalid_grant","error_description":"invalid_username_or_password"})",
         {{"error", "invalid_grant"}, {"error_description", "invalid_username_or_password"}}},
        // Numbers keep every digit, texts their colons; members keep their order.
        {R"({"zcode":401,"message":"Token expired: 10:15"})", {{"zcode", "401"}, {"message", "Token expired: 10:15"}}},
        {R"([{"code":"E1","description":"first"},{"code":"E2","description":"second, with comma"}])",
         {{"code", "E1"}, {"description", "first"}, {"code", "E2"}, {"description", "second, with comma"}}},
        {R"({"errors":{"password":["too short","no digit"]},"status":null})",
         {{"password", "too short"}, {"password", "no digit"}, {"status", ""}}},
        {"{}", {}},
        {R"("just text")", {{"", R"("just text")"}}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& e : CFFErrorCSV::ParseText(c.body)) got.emplace_back(e.Code, e.Description);
        EXPECT_EQ(got, c.items) << c.body;
    }
}

// An answer nested far deeper than any the service sends is read as plain
// text: no crash, the readers see nothing to walk.
TEST(ErrorItems, HostileNestingIsNotWalked) {
    // 100000 levels deep: the whole text comes back as one description rather than being walked.
    const std::string deep = std::string(100000, '[') + "1" + std::string(100000, ']');
    const auto items = CFFErrorCSV::ParseText(deep);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Description.size(), deep.size());
    // Seventy nested arrays inside an object make the object unreadable.
    const std::string deepObject = R"({"access_token":"t","x":)" + std::string(70, '[') + std::string(70, ']') + "}";
    EXPECT_FALSE(CloudJson::Parse(deepObject));
    // Brackets inside strings do not count, and the usual depth reads.
    EXPECT_TRUE(CloudJson::Parse(
        R"({"a":"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[","b":[[{"c":1}]]})"));
    // 64 levels read and 65 do not, which pins the limit at 64.
    EXPECT_TRUE(CloudJson::Parse(std::string(64, '[') + std::string(64, ']')));
    EXPECT_FALSE(CloudJson::Parse(std::string(65, '[') + std::string(65, ']')));
    // 200000 unclosed braces after a valid prefix still make the tenant lookup fail.
    EXPECT_FALSE(ParseTenantID(R"({"userName":"u","tenants":[{"id":"t"}],"x":)" + std::string(200000, '{'), "u"));
}

using RequestLayer = CloudFixture;

TEST_F(RequestLayer, SendsWhatWasSetAndCopiesTheAnswer) {
    http.Answer(401, R"({"error":"x"})", "Unauthorized");
    std::optional<CWinHttpResponseCSV> response;
    {
        CWinHttpRequestCSV request(pw);
        request.Verb = "POST";
        request.Url = "https://api-test.localhost/path?q=1";
        // A body with an embedded NUL, 5 bytes long, must reach the transport whole, not cut at
        // the NUL.
        request.body = std::string("a=1\0b", 5);
        request.SetRequestHeader("X-One", "1");
        request.SetRequestHeader("Accept", "a/b");
        // A repeated header is sent again in order, not replaced.
        request.SetRequestHeader("X-One", "2");
        response = request.GetResponse();
    }
    ASSERT_EQ(http.requests.size(), 1u);
    const auto& sent = http.requests[0];
    EXPECT_EQ(sent.verb, "POST");
    EXPECT_EQ(sent.url, "https://api-test.localhost/path?q=1");
    EXPECT_EQ(sent.body, std::string("a=1\0b", 5));
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"X-One", "1"}, {"Accept", "a/b"}, {"X-One", "2"}};
    EXPECT_EQ(sent.headers, headers);
    EXPECT_FALSE(sent.systemProxy);  // a direct connection
    // A 401 is an answer like any other.
    ASSERT_TRUE(response);
    EXPECT_EQ(response->Status, 401);
    EXPECT_EQ(response->StatusText, "Unauthorized");
    EXPECT_EQ(response->ResponseText, R"({"error":"x"})");
    // An HTTP error status raises no message box.
    EXPECT_TRUE(boxes.boxes.empty());
}

// A transport failure returns no response and shows one critical box whose prompt joins the
// failure number and text.
TEST_F(RequestLayer, TransportFailureShowsTheErrorBoxAndReturnsNothing) {
    http.Fail(6, "Could not resolve host: api-test.localhost");
    CWinHttpRequestCSV request(pw);
    request.Verb = "GET";
    request.Url = "https://api-test.localhost/";
    EXPECT_FALSE(request.GetResponse());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].prompt, "Error 6 occured!\r\nCould not resolve host: api-test.localhost");
    EXPECT_EQ(boxes.boxes[0].title, "WinHTTP Request");
    EXPECT_EQ(boxes.boxes[0].style, MsgBox::Critical);

    // In service mode nobody is asked: the box goes to the session log.
    pw.gMsgBoxHandler.SilentOperation(true);
    http.Fail(28, "Operation timed out after 30001 milliseconds with 0 bytes received");
    EXPECT_FALSE(request.GetResponse());
    EXPECT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(LogText().find("PROMPT= Error 28 occured!\r\nOperation timed out"), std::string::npos);
    EXPECT_NE(LogText().find("TITLE= WinHTTP Request"), std::string::npos);
}

// Pushes the stored form through the configuration file, plain and encrypted.
TEST(CloudPassword, StoredFormSurvivesTheConfigurationFile) {
    // Fillers are random codes 1 to 128, the body any code from 1 up.
    TempDir dir;
    FakeClock clock;
    std::string all;
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    // all.substr(40) keeps codes 41 to 255, 215 characters, while std::string(36, 'z') + '(' holds
    // the lowest body code, 1.
    const std::string passwords[] = {"s3cret pass_1", std::string(36, 'z') + '(', all.substr(40)};
    for (const bool encrypted : {false, true}) {
        for (const auto& p : passwords) {
            // Eight plain and two encrypted rounds each scramble anew, so more filler values pass
            // through the file.
            for (int round = 0; round < (encrypted ? 2 : 8); ++round) {
                ZEPConfiguration config;
                // Each round writes with one ZEPConfiguration and reads back with a fresh one on
                // the same file.
                config.path(dir.file("x27350.xml"));
                DefineAllKeys(config, clock.Now());
                config.setItem("OPTIONS\\ENCRYPT_PROTECT_CONFIG", encrypted ? "YES" : "NO");
                config.EncryptData(encrypted);
                const std::string stored = ScramblePassword(p);
                config.setItem("CSV\\CSV_EXP_PWD", stored);
                ASSERT_TRUE(config.SaveConfig());
                ZEPConfiguration again;
                again.path(dir.file("x27350.xml"));
                DefineAllKeys(again, clock.Now());
                ASSERT_TRUE(again.ReadConfig());
                // Byte for byte, fillers (CR among them) included.
                const std::string read = again.item("CSV\\CSV_EXP_PWD");
                EXPECT_EQ(read, stored) << "encrypted " << encrypted << ", password " << p;
                EXPECT_EQ(UnscramblePassword(read), p);
            }
        }
    }
}
