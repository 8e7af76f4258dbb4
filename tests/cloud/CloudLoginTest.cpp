/*
 * Tests the cloud sign-in and lookup code. It derives the API address from the configured portal
 * URL, sends the token request and reads the users and locations answers. It also tests
 * LoadCloudPlants, which chains the token, users and locations requests. CloudFixture gives a
 * scripted HTTP layer whose queued answers are used in request order and whose requests are
 * recorded, plus a message-box recorder. Each test can therefore check both what was sent and what
 * the user was shown. A failed load must leave the earlier lists as they were, while a refused
 * locations request empties them.
 */
#include <gtest/gtest.h>

#include "cloud/CloudLogin.h"
#include "cloud/CloudTestSupport.h"

using Headers = std::vector<std::pair<std::string, std::string>>;

// The host label up to its first dash is replaced by the given name, and the scheme becomes https.
// A trailing slash is dropped, but a port and path are kept. A host with no dash, or an empty URL,
// gives no address.
TEST(ApiBaseUrl, ReplacesTheNameBeforeTheFirstDash) {
    const struct {
        const char* url;
        std::optional<std::string> base;
    } cases[] = {
        {"https://portal-eu.cloud.example", "https://api-eu.cloud.example"},
        {"http://portal-eu.cloud.example/", "https://api-eu.cloud.example"},
        {"portal-eu.cloud.example:8443/app", "https://api-eu.cloud.example:8443/app"},
        {"https://a-b-c.example", "https://api-b-c.example"},
        {"https://portal.cloud.example", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ApiBaseUrl(c.url, "api"), c.base) << c.url;
}

using Login = CloudFixture;

// The token request is a form-encoded POST to /connect/token whose body must match byte for byte.
// Its only headers are the content type and the body's length in bytes.
TEST_F(Login, TokenRequestBodyAndHeaders) {
    http.Answer(200, R"({"access_token":"eyJ.tok.en","expires_in":3600,"token_type":"Bearer"})");
    std::string token = "old";
    EXPECT_TRUE(CloudLogin(pw, token, false));
    EXPECT_EQ(token, "eyJ.tok.en");
    ASSERT_EQ(http.requests.size(), 1u);
    const auto& r = http.requests[0];
    EXPECT_EQ(r.verb, "POST");
    EXPECT_EQ(r.url, "https://api-test.localhost/connect/token");
    const std::string body =
        "client_id=DEDEDERIdeduderi&client_secret=5D1C8A3E%2D92B7%2D4F06%2DA3D4%2D7E18C2B690F5"
        "&username=op%2Eone%40plant%2Eexample&password=s3cret+pass%5F1&grant_type=password&scope=HEFdgbarLJR";
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.headers, (Headers{{"Content-Type", "application/x-www-form-urlencoded"},
                                  {"Content-Length", std::to_string(body.size())}}));
    EXPECT_TRUE(boxes.boxes.empty());  // no success message asked for
}

// With the message flag true, every outcome shows exactly one OK-only box. A refusal lists the
// status and each JSON member of the answer as a name: value line. A body that is not JSON follows
// an empty name, and an empty body adds nothing. The token is emptied on every failure, including
// a 200 with no access_token.
TEST_F(Login, AnswersAndMessages) {
    const struct {
        const char* name;
        int status;
        const char* body;
        bool ok;
        const char* token;  // after the login, starting from "old"
        const char* box;    // "" for none
    } cases[] = {
        // The token is the access_token member, wherever it stands.
        {"token last", 200, R"({"token_type":"Bearer","expires_in":3600,"access_token":"abc.def"})", true, "abc.def",
         "Successfully connected and logged into Nimbra ZEP DM"},
        {"refused", 400, R"({"error":"invalid_grant","error_description":"invalid_username_or_password"})", false, "",
         "Login Failed\r\nReturn Status: 400: error: invalid_grant\r\nerror_description: "
         "invalid_username_or_password\r\n"},
        {"plain refusal", 401, "Unauthorized", false, "", "Login Failed\r\nReturn Status: 401: : Unauthorized\r\n"},
        {"empty refusal", 503, "", false, "", "Login Failed\r\nReturn Status: 503: "},
        // A 200 without a token is no login.
        {"no token", 200, R"({"token_type":"Bearer"})", false, "",
         "Login Failed\r\nReturn Status: 200: access_token: missing from the answer\r\n"},
        {"not JSON", 200, "<html>portal</html>", false, "",
         "Login Failed\r\nReturn Status: 200: access_token: missing from the answer\r\n"},
    };
    for (const auto& c : cases) {
        boxes.boxes.clear();
        http.Answer(c.status, c.body);
        std::string token = "old";
        EXPECT_EQ(CloudLogin(pw, token, true), c.ok) << c.name;
        EXPECT_EQ(token, c.token) << c.name;
        ASSERT_EQ(boxes.boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes.boxes[0].prompt, c.box) << c.name;
        EXPECT_EQ(boxes.boxes[0].style, MsgBox::OkOnly) << c.name;
    }
}

// A transport failure, here error 7, and a URL that gives no API address both leave the old token
// in place. The second makes no request, so the recorded count stays at one.
TEST_F(Login, NoAnswerOrNoApiAddressKeepsTheToken) {
    http.Fail(7, "Failed to connect to api-test.localhost port 443");
    std::string token = "old";
    EXPECT_FALSE(CloudLogin(pw, token, true));
    EXPECT_EQ(token, "old");
    EXPECT_EQ(boxes.Prompts(),
              std::vector<std::string>{"Error 7 occured!\r\nFailed to connect to api-test.localhost port 443"});

    boxes.boxes.clear();
    pw.gCsvExpUrl = "https://portal.localhost";
    EXPECT_FALSE(CloudLogin(pw, token, true));
    EXPECT_EQ(token, "old");
    EXPECT_EQ(http.requests.size(), 1u);  // no request made
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].prompt.find("'https://portal.localhost'"), std::string::npos);
}

// The tenant is the first one with an id, taken from the user whose userName matches, or else from
// the first user. A single object, an array or an items list are all read. The id has spaces
// trimmed, and a numeric id becomes its text.
TEST(TenantId, FromTheUsersTenants) {
    const struct {
        const char* name;
        const char* users;
        std::optional<std::string> tenant;
    } cases[] = {
        {"one user", R"({"id":"u1","userName":"op.one@plant.example","tenants":[{"name":"T","id":" t-42 "}]})", "t-42"},
        {"numeric id", R"({"userName":"op.one@plant.example","tenants":[{"id":42,"name":"T"}]})", "42"},
        {"the named user", R"([{"userName":"other@x","tenants":[{"id":"t-1"}]},
                               {"userName":"op.one@plant.example","tenants":[{"id":"t-2"},{"id":"t-3"}]}])",
         "t-2"},
        {"first when none is named",
         R"({"items":[{"userName":"a","tenants":[{"id":"t-1"}]},{"userName":"b","tenants":[]}]})", "t-1"},
        {"first tenant with an id", R"({"userName":"op.one@plant.example","tenants":[{"name":"no id"},{"id":"t-9"}]})",
         "t-9"},
        {"no tenants", R"({"userName":"op.one@plant.example"})", std::nullopt},
        {"not JSON", "op.one@plant.example tenants", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseTenantID(c.users, "op.one@plant.example"), c.tenant) << c.name;
}

namespace {
// Two sites, three plants (two of site S1), a sub-area of a plant, and items
// whose name or parent is their last member.
const char* const kLocations = R"({"items":[
  {"twinReferenceId":"S1","categoryId":1,"name":"North Site"},
  {"twinReferenceId":"P1","categoryId":2,"name":"Plant A","parentTwinReferenceId":"S1"},
  {"categoryId":"1","twinReferenceId":"S2","name":" South Site "},
  {"twinReferenceId":"X1","categoryId":3,"name":"Basin 1","parentTwinReferenceId":"P1"},
  {"parentTwinReferenceId":"S2","twinReferenceId":"P2","categoryId":2,"name":"Plant B"},
  {"twinReferenceId":"P3","categoryId":2,"parentTwinReferenceId":"S1","name":"Plant C"},
  {"twinReferenceId":"Q1","name":"No category","parentTwinReferenceId":"S9"}
 ],"searchOption":{"depth":5}})";
}  // namespace

// Sites are items of category 1 and plants are items of category 2, both kept in answer order with
// names trimmed. A category may be a number or a string, and X1 and Q1 are left out. An answer
// with no items list is refused, while an empty list gives an empty result.
TEST(Locations, SitesAndPlantsInAnswerOrder) {
    const auto sites = CollectSiteTwins(kLocations);
    ASSERT_TRUE(sites);
    EXPECT_EQ(*sites, (std::vector<CloudTwin>{{"S1", "North Site"}, {"S2", "South Site"}}));
    const auto plants = CollectPlants(kLocations, *sites);
    ASSERT_TRUE(plants);
    EXPECT_EQ(*plants, (std::vector<CloudTwin>{{"P1", "Plant A"}, {"P2", "Plant B"}, {"P3", "Plant C"}}));

    EXPECT_EQ(CollectSiteTwins(R"({"items":[],"searchOption":{}})"), std::vector<CloudTwin>{});
    EXPECT_FALSE(CollectSiteTwins("Error in GetLocationsCSV"));
    EXPECT_FALSE(CollectSiteTwins(R"({"total":0})"));
}

using Lookups = CloudFixture;

// A successful load makes three requests in order: the token, the user with tenants expanded, then
// the tenant's descendants. The last two carry the bearer token and a JSON Accept header with no
// body, and a single Load Completed! box ends the load.
TEST_F(Lookups, LoadRequestsAndLists) {
    http.Answer(200, R"({"access_token":"T0K"})");
    http.Answer(200, R"({"userName":"op.one@plant.example","tenants":[{"id":"ten-1"}]})");
    http.Answer(200, kLocations);
    CloudLocations lists;
    ASSERT_TRUE(LoadCloudPlants(pw, lists));
    EXPECT_EQ(lists.TenantID, "ten-1");
    EXPECT_EQ(lists.Plants.size(), 3u);
    EXPECT_EQ(lists.Sites.size(), 2u);
    EXPECT_EQ(boxes.Prompts(), std::vector<std::string>{"Load Completed!"});
    ASSERT_EQ(http.requests.size(), 3u);
    const Headers authorized = {{"Authorization", "Bearer T0K"}, {"Accept", "application/json"}};
    EXPECT_EQ(http.requests[1].verb, "GET");
    EXPECT_EQ(http.requests[1].url, "https://api-test.localhost/enterprise/core/v1/user?expand=tenant");
    EXPECT_EQ(http.requests[1].headers, authorized);
    EXPECT_EQ(http.requests[1].body, "");
    EXPECT_EQ(http.requests[2].verb, "GET");
    EXPECT_EQ(http.requests[2].url, "https://api-test.localhost/enterprise/twin/v1/digitaltwin/ref/ten-1/Descendants");
    EXPECT_EQ(http.requests[2].headers, authorized);
}

// Each failure below makes the load return false and keeps the tenant, sites and plants exactly as
// they were before.
TEST_F(Lookups, FailuresEndTheLoadAndKeepTheLists) {
    CloudLocations lists{"ten-0", {{"S0", "Old site"}}, {{"P0", "Old plant"}}};
    const CloudLocations before = lists;
    auto same = [&] {
        return lists.TenantID == before.TenantID && lists.Sites == before.Sites && lists.Plants == before.Plants;
    };

    // Users refused.
    http.Answer(200, R"({"access_token":"T0K"})");
    http.Answer(401, "");
    EXPECT_FALSE(LoadCloudPlants(pw, lists));
    EXPECT_EQ(boxes.Prompts(), (std::vector<std::string>{"GetUsers response returned error 401",
                                                         "Error occured in GetUsers. Unable to load Operations!"}));
    EXPECT_TRUE(same());

    // No locations answer at all (the request layer said why).
    boxes.boxes.clear();
    http.Answer(200, R"({"access_token":"T0K"})");
    http.Answer(200, R"({"userName":"x","tenants":[{"id":"ten-1"}]})");
    // Only two answers are queued here, so the locations request receives none.
    EXPECT_FALSE(LoadCloudPlants(pw, lists));
    EXPECT_TRUE(same());

    // A locations answer that cannot be read.
    boxes.boxes.clear();
    http.Answer(200, R"({"access_token":"T0K"})");
    http.Answer(200, R"({"userName":"x","tenants":[{"id":"ten-1"}]})");
    http.Answer(200, "<html/>");
    EXPECT_FALSE(LoadCloudPlants(pw, lists));
    EXPECT_EQ(boxes.Prompts(),
              std::vector<std::string>{"The locations answer of the cloud service could not be read."});
    EXPECT_TRUE(same());

    // No tenant in the users answer: the tenant id stays as it was.
    boxes.boxes.clear();
    boxes.boxes.clear();
    http.requests.clear();
    http.Answer(200, R"({"access_token":"T0K"})");
    http.Answer(200, R"({"userName":"x"})");
    http.Answer(200, R"({"items":[]})");
    EXPECT_TRUE(LoadCloudPlants(pw, lists));
    // With no tenant in the users answer, the locations request uses the kept tenant id ten-0. An
    // empty items list then empties the plants and still counts as answered.
    EXPECT_EQ(http.requests[2].url, "https://api-test.localhost/enterprise/twin/v1/digitaltwin/ref/ten-0/Descendants");
    EXPECT_TRUE(lists.Plants.empty());
    EXPECT_TRUE(lists.LocationsAnswered);
}

TEST_F(Lookups, RefusedLocationsEmptyTheListsAndComplete) {
    // The plants of an earlier answer are no choice once the service refuses
    // to tell them: a stale one must not be picked and stored.
    CloudLocations lists{"ten-0", {{"S0", "Old site"}}, {{"P0", "Old plant"}}};
    http.Answer(200, R"({"access_token":"T0K"})");
    http.Answer(200, R"({"userName":"x","tenants":[{"id":"ten-1"}]})");
    http.Answer(500, "oops");
    // A refused locations request still returns true and shows Load Completed! after the error
    // box. The tenant is updated to ten-1, the sites and plants are emptied, and LocationsAnswered
    // is false.
    EXPECT_TRUE(LoadCloudPlants(pw, lists));
    EXPECT_EQ(boxes.Prompts(),
              (std::vector<std::string>{"GetLocations response returned error 500", "Load Completed!"}));
    EXPECT_EQ(lists.TenantID, "ten-1");
    EXPECT_TRUE(lists.Sites.empty());
    EXPECT_TRUE(lists.Plants.empty());
    EXPECT_FALSE(lists.LocationsAnswered);
}
