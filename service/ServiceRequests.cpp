// The service context's requests to the service's REST endpoints.
#include <algorithm>
#include <exception>
#include <filesystem>

#include "BuildSettings.h"
#include "service/FoliraLib.h"
#include "service/StartupTrace.h"
#include "service/StyleRewrite.h"

namespace library {

namespace {

constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";
constexpr std::string_view kJsonContentType = "application/json; charset=utf-8";
constexpr std::string_view kOs = "WIN";

// Builds the path from UTF-8 bytes, independent of the platform's narrow encoding.
std::filesystem::path u8path(const std::string& utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

}  // namespace

// The common start of the requests here: address, allowed scheme, CA file and headers. The method
// stays Get until a caller changes it. `identity` is used only for HeaderSet::All; with the other
// sets it may be empty.
http::Request TFoliraLib::newRequest(const std::string& path, HeaderSet headers,
                                     const UserIdentity& identity) const {
    http::Request request;
    request.url = options_.baseUrl + path;
    // Pins the scheme to that of the base URL, so the request cannot move to another one.
    request.scheme = schemeOf(options_.baseUrl);
    request.caFile = options_.caFile;
    const std::string clientId(build_settings::ClientId);
    switch (headers) {
        case HeaderSet::None:
            break;
        case HeaderSet::All:
            setCustomParams(request, identity);
            break;
        // This set and the next hold the same three headers in a different order; http::Request
        // sends them in the order given.
        case HeaderSet::ClientOsUuid:
            request.headers = {{"CLIENTID", clientId}, {"OS", std::string(kOs)}, {"UUID", UUID_}};
            break;
        case HeaderSet::OsClientUuid:
            request.headers = {{"OS", std::string(kOs)}, {"CLIENTID", clientId}, {"UUID", UUID_}};
            break;
        case HeaderSet::ClientOs:
            request.headers = {{"CLIENTID", clientId}, {"OS", std::string(kOs)}};
            break;
    }
    return request;
}

// Appends to the headers already present. The identity is passed in and not read from user_ here,
// so token, user id and level come from one login even if the current user changes meanwhile.
void TFoliraLib::setCustomParams(http::Request& request, const UserIdentity& identity) const {
    request.headers.push_back({"CLIENTID", std::string(build_settings::ClientId)});
    request.headers.push_back({"OS", std::string(kOs)});
    request.headers.push_back({"UUID", UUID_});
    request.headers.push_back({"KEY", identity.Token});
    request.headers.push_back({"USERID", identity.UserId});
    request.headers.push_back({"USERLEVEL", identity.UserLevel});
}

// Takes the request by value because it adjusts the time-outs of its own copy. With a connect
// limit of 15,000 ms, an override of 2,000 gives 2,000, one of 60,000 leaves 15,000, and an unset
// one falls back to the request's own value.
http::Result TFoliraLib::send(http::Request request) const {
    const ServiceOptions::Timeouts& timeouts = options_.timeouts;
    // An override only ever shortens: a request kept short on purpose stays short.
    request.connectTimeout =
        std::min(request.connectTimeout, timeouts.connect.value_or(request.connectTimeout));
    request.readTimeout =
        std::min(request.readTimeout, timeouts.read.value_or(request.readTimeout));
    request.totalTimeout =
        std::min(request.totalTimeout, timeouts.total.value_or(request.totalTimeout));
    return http::perform(request);
}

// For requests whose body is parsed as an answer. The reply's status decides the outcome even when
// its body was refused.
http::Result TFoliraLib::sendForAnswer(http::Request request) const {
    http::Result result = send(std::move(request));
    // A refused body comes back empty with the reply's status. With the error cleared, a 200
    // counts as succeeded and its empty body then fails as "not a JSON object", while a 404 is
    // reported by its status line.
    if (result.bodyRefused) {
        result.transportError.reset();
    }
    return result;
}

Json TFoliraLib::answerOf(const http::Request& request, std::string_view tag) const {
    return replyOf(request, tag).answer;
}

// Three checks must pass before `delivered` is true: a 2xx status, a body that is a JSON object,
// and a "code" that is not null. The value of the code is not judged, so a "500" sent by the
// service itself still counts as delivered; this is how callers tell it from the "500" of
// ErrorAnswer.
ServiceReply TFoliraLib::replyOf(const http::Request& request, std::string_view tag) const {
    const http::Result result = sendForAnswer(request);
    if (!result.succeeded()) {
        return {ErrorAnswer(tag, result.failureText()), false};
    }
    Json answer;
    if (!parseJsonObject(result.body, answer)) {
        return {ErrorAnswer(tag, kNotJsonObjectText), false};
    }
    // contains() guards operator[], which would otherwise insert a null member.
    if (!answer.contains("code") || answer["code"].is_null()) {
        return {ErrorAnswer(tag, kNoCodeText), false};
    }
    return {std::move(answer), true};
}

// Builds the POST without sending it. The current user is looked up once, and only for
// HeaderSet::All, so the login headers belong together.
http::Request TFoliraLib::formRequest(const std::string& path, HeaderSet headers,
                                      const FormFields& fields) const {
    http::Request request =
        newRequest(path, headers, headers == HeaderSet::All ? user_.get() : UserIdentity{});
    request.method = http::Request::Method::Post;
    request.contentType = kFormContentType;
    request.body = formUrlEncoded(fields);
    return request;
}

// Sends in the name of the current user; the overload below takes an identity the caller has kept.
http::Request TFoliraLib::jsonRequest(const std::string& path, const std::string& body) const {
    return jsonRequest(path, body, user_.get());
}

// `body` must already be JSON text: it is passed on unchanged and not checked here. These requests
// carry the full login headers.
http::Request TFoliraLib::jsonRequest(const std::string& path, const std::string& body,
                                      const UserIdentity& identity) const {
    http::Request request = newRequest(path, HeaderSet::All, identity);
    request.method = http::Request::Method::Post;
    request.contentType = kJsonContentType;
    request.body = body;
    return request;
}

// Builds, sends and waits: the calling thread is blocked until the reply or a time-out. A failure
// comes back as an error answer whose text starts with `tag`.
Json TFoliraLib::formPost(const std::string& path, HeaderSet headers, const FormFields& fields,
                          std::string_view tag) const {
    return answerOf(formRequest(path, headers, fields), tag);
}

Json TFoliraLib::jsonPost(const std::string& path, const std::string& body,
                          std::string_view tag) const {
    return answerOf(jsonRequest(path, body), tag);
}

// The method is not set because http::Request starts as Get.
Json TFoliraLib::serviceGet(const std::string& path, HeaderSet headers,
                            std::string_view tag) const {
    return answerOf(
        newRequest(path, headers, headers == HeaderSet::All ? user_.get() : UserIdentity{}), tag);
}

// Has one outcome more than the other requests: nullopt when a 2xx reply is not a JSON object. A
// failed request or a missing "code" still gives an error answer, so the caller must test for
// both. That is why it does not go through replyOf, which would merge the cases.
std::optional<Json> TFoliraLib::checkAppVersionRequest() const {
    constexpr std::string_view kTag = "#301 ";
    http::Request request = newRequest("/api/wl/checkAppVersion", HeaderSet::None, {});
    request.method = http::Request::Method::Post;
    request.contentType = kFormContentType;
    request.body = formUrlEncoded({{"kode", std::string(build_settings::AppCode)},
                                   {"os", std::string(kOs)},
                                   {"versi", std::to_string(build_settings::AppVersionCode)}});
    // Fixes the wait for this request: a change of the default in http::Request, which has the
    // same value, would not reach it. send() may still shorten it.
    request.readTimeout = std::chrono::milliseconds(30'000);
    const http::Result result = sendForAnswer(request);
    if (!result.succeeded()) {
        return ErrorAnswer(kTag, result.failureText());
    }
    Json answer;
    // A body refused for its size also ends here when the status was 2xx, because sendForAnswer
    // leaves it empty.
    if (!parseJsonObject(result.body, answer)) {
        return std::nullopt;
    }
    if (!answer.contains("code") || answer["code"].is_null()) {
        return ErrorAnswer(kTag, kNoCodeText);
    }
    return answer;
}

// Fetches the partner settings, recolours the style sheet with them and keeps the answer for the
// page renderers. The answer is stored on failure too, so ClientJson may hold an error answer
// afterwards.
Json TFoliraLib::getClientJson() {
    constexpr std::string_view kTag = "#355 ";
    // The partner's colours go into the folder's style sheet: it must be complete by now.
    waitForDataFolder();
    startup_trace::mark("partner settings sent");
    Json answer;
    try {
        answer = serviceGet("/api/wl/mitra", HeaderSet::ClientOsUuid, kTag);
        // ErrorAnswer uses "500" as well, so neither a failed request nor a refusal by the service
        // touches the style sheet. answerText makes the number 500 and the string "500" compare
        // alike.
        if (answerText(answer, "code") != "500") {
            // A null value stands in for a missing "data". Being a named object and not a
            // temporary, it lets `data` refer to either side without a copy.
            static const Json kNoData;
            const Json& data = answer.contains("data") ? answer["data"] : kNoData;
            style_rewrite::rewriteFile(u8path(DataPath_) / "css" / "style.css",
                                       style_rewrite::partnerColours(data));
        }
    } catch (const std::exception& failure) {
        // An exception from the style sheet rewrite lands here too: the settings just received are
        // then replaced by an error answer.
        answer = ErrorAnswer(kTag, failure.what());
    }
    ClientJson = answer;
    startup_trace::mark("partner settings answered");
    return answer;
}

// Sent before there is a login, hence the header set without token and user id. The UUID goes out
// twice, as a header and as a form field.
Json TFoliraLib::LoginRequest(const std::string& Username, const std::string& Password) const {
    return formPost("/api/wl/executeLogin", HeaderSet::OsClientUuid,
                    {{"user", Username}, {"pass", Password}, {"uuid", UUID_}}, " #387 ");
}

Json TFoliraLib::BannerRequest() const {
    return serviceGet("/api/wl/listBanner", HeaderSet::All, "#410 ");
}

Json TFoliraLib::CategoryRequest() const {
    return serviceGet("/api/wl/menu", HeaderSet::All, "#431 ");
}

// Returns the answer without storing it; renderHomeHtmlFile reads HomeContentJson, so the caller
// has to put it there before rendering.
Json TFoliraLib::HomeRequest(int Page) const {
    return formPost("/api/wl/listHomepage", HeaderSet::All,
                    {{"page", std::to_string(Page)}, {"limit", "10"}}, "#457 ");
}

// Asks for page 1 alone; there is no parameter for further pages.
Json TFoliraLib::HomeDetailRequest(const std::string& id_homepage) const {
    return formPost("/api/wl/listHomepageDetail", HeaderSet::All,
                    {{"id_homepage", id_homepage}, {"page", "1"}}, "#484 ");
}

Json TFoliraLib::CategoryContentRequest(const std::string& id_dept,
                                        const std::string& id_kategori) const {
    return formPost("/api/wl/listContentCategory", HeaderSet::All,
                    {{"id_dept", id_dept}, {"id_kategori", id_kategori}}, "#512 ");
}

Json TFoliraLib::SubCategoryContentRequest(const std::string& id_dept,
                                           const std::string& id_sub_kategori) const {
    return formPost("/api/wl/listContentSubCategory", HeaderSet::All,
                    {{"id_dept", id_dept}, {"id_sub_kategori", id_sub_kategori}}, "#540 ");
}

// Picks the endpoint by an exact, case-sensitive match: "topRead" is sent to listTopRead, while
// "topread" ends in the error answer.
Json TFoliraLib::ChartContentRequest(const std::string& chartType, int page) const {
    constexpr std::string_view kTag = "#527 ";
    std::string path;
    if (chartType == "topRead") {
        path = "/api/wl/listTopRead";
    } else if (chartType == "lastRead") {
        path = "/api/wl/listLastRead";
    } else if (chartType == "lastView") {
        path = "/api/wl/listLastView";
    } else {
        // Nothing is sent, but the caller still gets an answer to test.
        return ErrorAnswer(kTag, "Jenis chart tidak dikenal: " + chartType);
    }
    return formPost(path, HeaderSet::All, {{"page", std::to_string(page)}}, kTag);
}

// With an empty tag the message of an error answer is the bare failure text; the requests below
// pass one as well.
Json TFoliraLib::DetailContentRequest(const std::string& id_konten) const {
    return formPost("/api/wl/detailKonten", HeaderSet::All, {{"id_konten", id_konten}}, "");
}

Json TFoliraLib::SearchContentRequest(const std::string& field, const std::string& keyword,
                                      int page) const {
    return formPost("/api/wl/searching", HeaderSet::All,
                    {{"page", std::to_string(page)}, {"keyword", keyword}, {"field", field}}, "");
}

Json TFoliraLib::SearchKalimatRequest(const std::string& keyword, int page) const {
    return formPost("/api/wl/searchingKalimat", HeaderSet::All,
                    {{"page", std::to_string(page)}, {"keyword", keyword}}, "");
}

Json TFoliraLib::ReadPermissionRequest(const std::string& id_konten) const {
    return formPost("/api/wl/requestBaca", HeaderSet::All, {{"id_konten", id_konten}}, "");
}

namespace {
constexpr std::string_view kBookReturnPath = "/api/wl/bookReturn";
constexpr std::string_view kSaveAnnotationPath = "/api/wl/saveAnotasi";
constexpr std::string_view kCopyTextPath = "/api/wl/copyText";
}  // namespace

// Returns the book for whoever is logged in at the moment of the call.
ServiceReply TFoliraLib::BookReturnReply(const std::string& id_baca, const std::string& id_konten,
                                         const std::string& page_index) const {
    return BookReturnReply(user_.get(), id_baca, id_konten, page_index);
}

// Takes the identity from the caller, so a book can still be returned in the name of the member
// who opened it after the current user has changed. formRequest is not used because it would read
// user_.
ServiceReply TFoliraLib::BookReturnReply(const UserIdentity& identity, const std::string& id_baca,
                                         const std::string& id_konten,
                                         const std::string& page_index) const {
    http::Request request = newRequest(std::string(kBookReturnPath), HeaderSet::All, identity);
    request.method = http::Request::Method::Post;
    request.contentType = kFormContentType;
    request.body = formUrlEncoded(
        {{"id_konten", id_konten}, {"id_baca", id_baca}, {"page_index", page_index}});
    // Keeps the `delivered` flag, so the caller can tell a reply of the service from a request
    // that failed on the way.
    return replyOf(request, "");
}

// For callers that need just the answer: the `delivered` flag is dropped.
Json TFoliraLib::BookReturnRequest(const std::string& id_baca, const std::string& id_konten,
                                   const std::string& page_index) const {
    return BookReturnReply(id_baca, id_konten, page_index).answer;
}

ServiceReply TFoliraLib::SaveAnnotationReply(const std::string& JSONString) const {
    return SaveAnnotationReply(user_.get(), JSONString);
}

// The headers carry the given identity, not the current user's, so an annotation kept from an
// earlier login can be sent under that login.
ServiceReply TFoliraLib::SaveAnnotationReply(const UserIdentity& identity,
                                             const std::string& JSONString) const {
    return replyOf(jsonRequest(std::string(kSaveAnnotationPath), JSONString, identity), "");
}

Json TFoliraLib::SaveAnnotationRequest(const std::string& JSONString) const {
    return SaveAnnotationReply(JSONString).answer;
}

ServiceReply TFoliraLib::SaveCopyTextReply(const std::string& JSonString) const {
    return SaveCopyTextReply(user_.get(), JSonString);
}

// Works as SaveAnnotationReply does, with the caller's identity in the headers and the JSON text
// sent unchanged.
ServiceReply TFoliraLib::SaveCopyTextReply(const UserIdentity& identity,
                                           const std::string& JSonString) const {
    return replyOf(jsonRequest(std::string(kCopyTextPath), JSonString, identity), "");
}

Json TFoliraLib::SaveCopyText(const std::string& JSonString) const {
    return SaveCopyTextReply(JSonString).answer;
}

// Needs no login: the header set leaves out token and user id, and the member is named by the form
// field alone.
Json TFoliraLib::ForgotPasswordRequest(const std::string& Username) const {
    return formPost("/api/wl/forgotPassword", HeaderSet::ClientOsUuid, {{"username", Username}},
                    "");
}

Json TFoliraLib::UpdateReadStatusRequest(const std::string& id_baca,
                                         const std::string& status) const {
    return formPost("/api/wl/updateReadStatus", HeaderSet::All,
                    {{"id_baca", id_baca}, {"status", status}}, "");
}

Json TFoliraLib::Logoutrequest() const {
    // The field and the headers come from the same login.
    return Logoutrequest(user_.get());
}

// Takes the identity as a parameter so that the logout still works when user_ has already been
// cleared or replaced. The "id_user" field and the USERID header are filled from the same value.
Json TFoliraLib::Logoutrequest(const UserIdentity& identity) const {
    http::Request request = newRequest("/api/wl/executeLogout", HeaderSet::All, identity);
    request.method = http::Request::Method::Post;
    request.contentType = kFormContentType;
    request.body = formUrlEncoded({{"id_user", identity.UserId}});
    // The member is logged out here whatever the answer: a hanging service must not keep the
    // login page away for long.
    request.connectTimeout = kLogoutTimeLimit;
    request.readTimeout = kLogoutTimeLimit;
    // The other two limits are not enough: a reply arriving byte by byte would restart the read
    // wait each time. The total ends it, and send() can only shorten these limits further.
    request.totalTimeout = kLogoutTimeLimit;
    return answerOf(request, "");
}

}  // namespace library
