#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cloud/CFFErrorCSV.h"
#include "cloud/CWinHttpRequestCSV.h"

struct ProcessWide;

// The values this program logs in with, whoever the user is.
namespace CloudClient {
constexpr const char* ClientId = "DEDEDERIdeduderi";
constexpr const char* ClientSecret = "5D1C8A3E-92B7-4F06-A3D4-7E18C2B690F5";
constexpr const char* GrantType = "password";
constexpr const char* Scope = "HEFdgbarLJR";
}  // namespace CloudClient

// "https://" + prefix + the configured URL from its first "-" on, without a
// trailing "/": the API host sits beside the portal's ("portal-x..." gives
// "api-x..."). Nothing when the URL has no "-".
std::optional<std::string> ApiBaseUrl(const std::string& url, const std::string& prefix);
// What login, lookups and upload report for such a URL.
std::string NoApiBaseUrlMessage(const std::string& url);

// The password-grant token request.
class CRequestGetAccessTokenCSV {
public:
    explicit CRequestGetAccessTokenCSV(ProcessWide& pw) : pw_(pw) {}

    std::string Url;  // the token endpoint
    std::string username;
    std::string password;
    std::string ClientId;
    std::string ClientSecret;
    std::string GrantType;
    std::string Scope;

    std::string AccessToken;
    std::optional<CWinHttpResponseCSV> response;
    bool IsSuccessful = false;
    std::vector<CFFErrorCSV> FFErrors;

    // The form body: the six pairs in their fixed order, values encoded.
    std::string RequestBody() const;
    // Sends the request; successful on status 200 with an access token.
    void getAccessToken();

private:
    ProcessWide& pw_;
};

// Logs in with the configured URL, user and password. `token` becomes the
// access token (empty when refused) and stays as it was when no answer came.
// Failures are shown through the message boxes; true when logged in.
bool CloudLogin(ProcessWide& pw, std::string& token, bool showSuccess);

// The user with its tenants.
class CRequestUsersCSV {
public:
    explicit CRequestUsersCSV(ProcessWide& pw) : pw_(pw) {}
    std::string Url;  // API base URL
    std::string AccessToken;
    std::optional<CWinHttpResponseCSV> response;
    bool IsSuccessful = false;
    void GetUsersCSV();

private:
    ProcessWide& pw_;
};

// The descendants of the tenant: its sites and plants.
class CRequestGetLocationsCSV {
public:
    explicit CRequestGetLocationsCSV(ProcessWide& pw) : pw_(pw) {}
    std::string Url;  // API base URL
    std::string TenantID;
    std::string AccessToken;
    std::optional<CWinHttpResponseCSV> response;
    bool IsSuccessful = false;
    void GetLocationsCSV();

private:
    ProcessWide& pw_;
};

// The users answer; nothing when the request failed (after its box).
std::optional<std::string> GetUsers(ProcessWide& pw, const std::string& token);
// The tenant id of the user `userName` in a users answer: the id of its first
// tenant. Nothing when the answer holds no tenant.
std::optional<std::string> ParseTenantID(const std::string& usersText, const std::string& userName);
// What GetLocationsCSV answers for a request the service refused: a text
// without items.
inline constexpr const char* kLocationsError = "Error in GetLocationsCSV";
// The locations answer; kLocationsError when the service refused it (after
// its box); nothing when no answer came.
std::optional<std::string> GetLocationsCSV(ProcessWide& pw, const std::string& token, const std::string& tenantId);

struct CloudTwin {
    std::string TwinID;
    std::string Name;
    bool operator==(const CloudTwin&) const = default;
};
// Sites: the items of category 1, in answer order. Nothing when the text is
// not a locations answer.
std::optional<std::vector<CloudTwin>> CollectSiteTwins(const std::string& locationsText);
// Plants: the other items whose parent is one of `sites`, in answer order.
std::optional<std::vector<CloudTwin>> CollectPlants(const std::string& locationsText,
                                                    const std::vector<CloudTwin>& sites);

// What the Load button fills.
struct CloudLocations {
    std::string TenantID;
    std::vector<CloudTwin> Sites;
    std::vector<CloudTwin> Plants;
    // False when the service refused the locations request: the lists are
    // empty for want of an answer, not because the tenant has no plants.
    bool LocationsAnswered = true;
};
// The Load button: login, the user's tenant, its sites and plants, then
// "Load Completed!". A refused locations request empties the lists (a plant
// of an earlier answer is no choice any more) and still completes. On any
// other failure the lists stay as they were and false is returned (the
// reason was shown).
bool LoadCloudPlants(ProcessWide& pw, CloudLocations& lists);
