/*
 * Logs in to the cloud service and loads the user's tenant, sites and plants. ApiBaseUrl derives
 * the API host from the configured URL. CloudLogin posts the password-grant form to
 * /connect/token. GetUsers and GetLocationsCSV send bearer-token GETs, and ParseTenantID,
 * CollectSiteTwins and CollectPlants read their answers. LoadCloudPlants runs these in order: each
 * step needs the token or tenant id of the one before it. Failures are reported through the
 * process's message box handler.
 */
#include "cloud/CloudLogin.h"

#include "base/TextForms.h"
#include "cloud/CFormUrlEncoderCSV.h"
#include "cloud/CloudJson.h"
#include "foundation/ProcessWide.h"
#include "foundation/SettingKeys.h"

using CloudJson::Json;

namespace {

std::string Trim(const std::string& text) { return std::string(TextForms::Trim(text)); }
// An absent member gives "", so a plant without a name is still listed.
std::string Trimmed(const std::optional<std::string>& text) { return text ? Trim(*text) : std::string(); }

// Objects that carry a "tenants" list, in the order of the answer.
void FindUsers(const Json& value, std::vector<const Json*>& users) {
    // The tenants list itself is not searched. So in [{"name":"a","tenants":[{"id":"7"}]}] only
    // the outer object counts as a user.
    if (value.is_object()) {
        const auto tenants = value.find("tenants");
        if (tenants != value.end() && tenants->is_array()) users.push_back(&value);
        for (const auto& [name, member] : value.items())
            if (name != "tenants") FindUsers(member, users);
    } else if (value.is_array()) {
        for (const auto& element : value) FindUsers(element, users);
    }
}

// Whether any text of the user (its tenants aside) contains `name`.
bool Mentions(const Json& value, const std::string& name) {
    // This is a substring match. "ann" matches a user whose name is "joanne", and an empty name
    // matches any user with a string member. Numbers are not searched.
    if (value.is_string()) return value.get<std::string>().find(name) != std::string::npos;
    if (value.is_object()) {
        for (const auto& [key, member] : value.items())
            if (key != "tenants" && Mentions(member, name)) return true;
    } else if (value.is_array()) {
        for (const auto& element : value)
            if (Mentions(element, name)) return true;
    }
    return false;
}

// The items of a locations answer: its "items" list (or the answer itself
// when it is a list).
std::optional<Json> LocationItems(const std::string& text) {
    auto json = CloudJson::Parse(text);
    if (!json) return std::nullopt;
    // Any other shape gives nothing, and the callers then report the answer as unreadable.
    if (json->is_array()) return json;
    if (json->is_object()) {
        const auto items = json->find("items");
        if (items != json->end() && items->is_array()) return *items;
    }
    return std::nullopt;
}

// The value is compared as text, so "1" and 1 both match. A value of 1.0 does not, because its
// text is "1.0".
bool IsSiteCategory(const Json& item) { return Trimmed(CloudJson::Member(item, "categoryId")) == "1"; }

// Base URL for a lookup, or the box saying why there is none.
std::optional<std::string> LookupBase(ProcessWide& pw) {
    // The box is shown here, so callers only need to return.
    auto base = ApiBaseUrl(pw.gCsvExpUrl, "api");
    if (!base) pw.gMsgBoxHandler.ZepMsgBox(NoApiBaseUrlMessage(pw.gCsvExpUrl), MsgBox::Exclamation);
    return base;
}

std::optional<CWinHttpResponseCSV> AuthorizedGet(ProcessWide& pw, const std::string& url, const std::string& token) {
    CWinHttpRequestCSV request(pw);
    request.SetRequestHeader("Authorization", "Bearer " + token);
    request.SetRequestHeader("Accept", "application/json");
    request.Verb = "GET";
    request.Url = url;
    return request.GetResponse();
}

}  // namespace

std::optional<std::string> ApiBaseUrl(const std::string& url, const std::string& prefix) {
    const size_t dash = url.find('-');
    if (dash == std::string::npos) return std::nullopt;
    std::string base = "https://" + prefix + url.substr(dash);
    // Request paths are appended with their own "/".
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base;
}

std::string NoApiBaseUrlMessage(const std::string& url) {
    // Excerpt limits the quoted URL to 200 characters and shows its control characters as '?'.
    return "The cloud URL '" + TextForms::Excerpt(url) +
           "' gives no API address: its host name must have the form name-domain (" + Path(Key::CsvExpUrl) + ").";
}

std::string CRequestGetAccessTokenCSV::RequestBody() const {
    // Only the values are encoded; the names are literal and always in this order.
    return CFormUrlEncoderCSV::EncodeAttribute("client_id", ClientId) + "&" +
           CFormUrlEncoderCSV::EncodeAttribute("client_secret", ClientSecret) + "&" +
           CFormUrlEncoderCSV::EncodeAttribute("username", username) + "&" +
           CFormUrlEncoderCSV::EncodeAttribute("password", password) + "&" +
           CFormUrlEncoderCSV::EncodeAttribute("grant_type", GrantType) + "&" +
           CFormUrlEncoderCSV::EncodeAttribute("scope", Scope);
}

void CRequestGetAccessTokenCSV::getAccessToken() {
    // Clearing first means a second call on the same object cannot leave an earlier token, errors
    // or success flag in place.
    response.reset();
    IsSuccessful = false;
    FFErrors.clear();
    AccessToken.clear();
    CWinHttpRequestCSV request(pw_);
    request.Verb = "POST";
    request.Url = Url;
    request.body = RequestBody();
    request.SetRequestHeader("Content-Type", "application/x-www-form-urlencoded");
    // This is the byte count of the already encoded body.
    request.SetRequestHeader("Content-Length", std::to_string(request.body.size()));
    response = request.GetResponse();
    // With no answer, GetResponse has already shown its box, and FFErrors stays empty.
    if (!response) return;
    if (response->Status != 200) {
        // The pairs of a refused answer become the lines of CloudLogin's failure message.
        FFErrors = CFFErrorCSV::ParseText(response->ResponseText);
        return;
    }
    // The token is the "access_token" member wherever it stands in the answer.
    const auto json = CloudJson::Parse(response->ResponseText);
    // Member looks only at the top-level object, so an answer that is not an object gives no
    // token.
    const auto token = json ? CloudJson::Member(*json, "access_token") : std::nullopt;
    if (!token || token->empty()) {
        // A 200 without a token is no login.
        FFErrors.push_back({"access_token", "missing from the answer"});
        return;
    }
    AccessToken = *token;
    IsSuccessful = true;
}

bool CloudLogin(ProcessWide& pw, std::string& token, bool showSuccess) {
    const auto base = ApiBaseUrl(pw.gCsvExpUrl, "api");
    if (!base) {
        pw.gMsgBoxHandler.ZepMsgBox(NoApiBaseUrlMessage(pw.gCsvExpUrl), MsgBox::Exclamation);
        return false;
    }
    CRequestGetAccessTokenCSV request(pw);
    request.Url = *base + "/connect/token";
    request.ClientId = CloudClient::ClientId;
    request.ClientSecret = CloudClient::ClientSecret;
    request.GrantType = CloudClient::GrantType;
    request.Scope = CloudClient::Scope;
    request.username = pw.gCsvExpUser;
    request.password = pw.gCsvExpPwd;
    request.getAccessToken();
    // Returning before the assignment keeps the caller's token as it was when no answer came.
    if (!request.response) return false;
    // The token is assigned before the success check, so a refused login leaves it empty
    // (getAccessToken cleared it).
    token = request.AccessToken;
    std::string errors;
    // Each pair becomes one line, such as "error: invalid_grant\r\n".
    for (const auto& e : request.FFErrors) errors += e.Code + ": " + e.Description + "\r\n";
    if (!request.IsSuccessful) {
        pw.gMsgBoxHandler.ZepMsgBox(
            "Login Failed\r\nReturn Status: " + std::to_string(request.response->Status) + ": " + errors,
            MsgBox::OkOnly);
        return false;
    }
    if (showSuccess)
        pw.gMsgBoxHandler.ZepMsgBox("Successfully connected and logged into Nimbra ZEP DM", MsgBox::OkOnly);
    return true;
}

void CRequestUsersCSV::GetUsersCSV() {
    // Only a status of 200 counts as success. A failed exchange leaves response empty and
    // IsSuccessful false.
    response = AuthorizedGet(pw_, Url + "/enterprise/core/v1/user?expand=tenant", AccessToken);
    IsSuccessful = response && response->Status == 200;
}

void CRequestGetLocationsCSV::GetLocationsCSV() {
    response =
        AuthorizedGet(pw_, Url + "/enterprise/twin/v1/digitaltwin/ref/" + TenantID + "/Descendants", AccessToken);
    IsSuccessful = response && response->Status == 200;
}

std::optional<std::string> GetUsers(ProcessWide& pw, const std::string& token) {
    const auto base = LookupBase(pw);
    if (!base) return std::nullopt;
    CRequestUsersCSV request(pw);
    request.Url = *base;
    request.AccessToken = token;
    request.GetUsersCSV();
    // No answer means the transport box was already shown. A refused answer gets its own box
    // below, with the status.
    if (!request.response) return std::nullopt;
    if (!request.IsSuccessful) {
        pw.gMsgBoxHandler.ZepMsgBox("GetUsers response returned error " + std::to_string(request.response->Status),
                                    MsgBox::OkOnly);
        return std::nullopt;
    }
    return request.response->ResponseText;
}

std::optional<std::string> ParseTenantID(const std::string& usersText, const std::string& userName) {
    const auto json = CloudJson::Parse(usersText);
    if (!json) return std::nullopt;
    std::vector<const Json*> users;
    FindUsers(*json, users);
    if (users.empty()) return std::nullopt;
    // The user named as configured; the first one when none is.
    const Json* user = users.front();
    for (const Json* u : users) {
        if (Mentions(*u, userName)) {
            user = u;
            break;
        }
    }
    // at() cannot throw here, because FindUsers collects only objects with a "tenants" array.
    // Tenants without an "id" are skipped.
    for (const auto& tenant : user->at("tenants")) {
        if (auto id = CloudJson::Member(tenant, "id")) return Trim(*id);
    }
    return std::nullopt;
}

std::optional<std::string> GetLocationsCSV(ProcessWide& pw, const std::string& token, const std::string& tenantId) {
    const auto base = LookupBase(pw);
    if (!base) return std::nullopt;
    CRequestGetLocationsCSV request(pw);
    request.Url = *base;
    request.TenantID = tenantId;
    request.AccessToken = token;
    request.GetLocationsCSV();
    if (!request.response) return std::nullopt;
    if (!request.IsSuccessful) {
        pw.gMsgBoxHandler.ZepMsgBox("GetLocations response returned error " + std::to_string(request.response->Status),
                                    MsgBox::OkOnly);
        // A marker text is returned instead of nothing, so LoadCloudPlants can tell a refusal
        // apart from a missing answer.
        return std::string(kLocationsError);
    }
    return request.response->ResponseText;
}

std::optional<std::vector<CloudTwin>> CollectSiteTwins(const std::string& locationsText) {
    const auto items = LocationItems(locationsText);
    if (!items) return std::nullopt;
    std::vector<CloudTwin> sites;
    for (const auto& item : *items) {
        if (!IsSiteCategory(item)) continue;
        const auto twin = CloudJson::Member(item, "twinReferenceId");
        const auto name = CloudJson::Member(item, "name");
        // A site lacking either its twin id or its name is dropped.
        if (twin && name) sites.push_back({Trim(*twin), Trim(*name)});
    }
    return sites;
}

std::optional<std::vector<CloudTwin>> CollectPlants(const std::string& locationsText,
                                                    const std::vector<CloudTwin>& sites) {
    const auto items = LocationItems(locationsText);
    if (!items) return std::nullopt;
    std::vector<CloudTwin> plants;
    for (const auto& item : *items) {
        // Items that are not objects and site items are skipped before their members are read.
        if (!item.is_object() || IsSiteCategory(item)) continue;
        const auto parent = CloudJson::Member(item, "parentTwinReferenceId");
        const auto twin = CloudJson::Member(item, "twinReferenceId");
        if (!parent || !twin) continue;
        const std::string parentId = Trim(*parent);
        // Only direct children of a site are kept. An item whose parent is a plant matches no
        // site.
        for (const auto& site : sites) {
            if (site.TwinID == parentId) {
                plants.push_back({Trim(*twin), Trimmed(CloudJson::Member(item, "name"))});
                break;
            }
        }
    }
    return plants;
}

bool LoadCloudPlants(ProcessWide& pw, CloudLocations& lists) {
    // Said once, not by each of the three requests.
    if (!LookupBase(pw)) return false;
    std::string token;
    // CloudLogin shows its own boxes. The lookups that follow use whatever token it left, which is
    // empty if none came.
    CloudLogin(pw, token, false);
    const auto users = GetUsers(pw, token);
    if (!users) {
        pw.gMsgBoxHandler.ZepMsgBox("Error occured in GetUsers. Unable to load Operations!", MsgBox::OkOnly);
        return false;
    }
    std::string tenantId = lists.TenantID;
    // When the users answer holds no tenant, the tenant id already in lists is used.
    if (auto found = ParseTenantID(*users, pw.gCsvExpUser)) tenantId = *found;
    const auto locations = GetLocationsCSV(pw, token, tenantId);
    if (!locations) return false;
    if (*locations == kLocationsError) {
        // A refusal replaces the lists with empty ones, marked unanswered, and still counts as a
        // completed load.
        lists = CloudLocations{tenantId, {}, {}, false};
        pw.gMsgBoxHandler.ZepMsgBox("Load Completed!", MsgBox::OkOnly);
        return true;
    }
    auto sites = CollectSiteTwins(*locations);
    // Plants are read only when the sites could be read; both come from the same answer text.
    auto plants = sites ? CollectPlants(*locations, *sites) : std::nullopt;
    if (!plants) {
        pw.gMsgBoxHandler.ZepMsgBox("The locations answer of the cloud service could not be read.",
                                    MsgBox::Exclamation);
        return false;
    }
    // lists changes only after every read has succeeded, so each earlier failure leaves it
    // untouched.
    lists.TenantID = tenantId;
    lists.Sites = std::move(*sites);
    lists.Plants = std::move(*plants);
    lists.LocationsAnswered = true;
    pw.gMsgBoxHandler.ZepMsgBox("Load Completed!", MsgBox::OkOnly);
    return true;
}
