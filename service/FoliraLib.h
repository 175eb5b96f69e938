#pragma once

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "pages/LoadMorePatch.h"
#include "service/Downloads.h"
#include "service/Http.h"
#include "service/ServiceAnswer.h"
#include "service/ServiceOptions.h"
#include "service/UrlEncoding.h"
#include "service/UserProperties.h"

namespace library {

class IBrowserView;
class IDialogs;
class InstanceLock;
namespace data_folder {
class Provisioning;
}

// One cached service answer; empty until the first answer of its kind.
using JsonSlot = std::optional<Json>;

// The service context: who the member is, which device this is, where the data folder lies and
// what the service last answered to each kind of request. One instance per run.
class TFoliraLib {
public:
    // When the data folder's re-creation has ended: within the constructor, or on a thread of its
    // own that waitForDataFolder() joins.
    enum class DataFolderStart { Now, InBackground };

    // Derives the device identity, then re-creates the data folder from the page-asset archive.
    // Failures are reported through the dialogs; construction itself does not fail.
    explicit TFoliraLib(IDialogs& dialogs, ServiceOptions options = {},
                        DataFolderStart dataFolderStart = DataFolderStart::Now);
    // Deletes the data folder (only when this instance holds its lock), then releases the answers.
    virtual ~TFoliraLib();
    TFoliraLib(const TFoliraLib&) = delete;
    TFoliraLib& operator=(const TFoliraLib&) = delete;

    const std::string& DataPath() const noexcept { return DataPath_; }
    const std::string& UUID() const noexcept { return UUID_; }
    const ServiceOptions& options() const noexcept { return options_; }

    // True when another running instance of this member holds the data folder: this instance
    // left the folder alone and must not start. A lock that could not be taken for any other
    // reason is reported as a data-folder failure instead; the start goes on.
    bool isAnotherInstanceRunning() const noexcept { return anotherInstanceRunning_; }

    UserProperties& user() noexcept { return user_; }
    const UserProperties& user() const noexcept { return user_; }

    // The member's application-data folder with a trailing separator, or empty text.
    std::string getAppPath() const;
    static std::string GetHardDiskSerial();
    void checkDataFolder();
    // Returns once the data folder is re-created; the first call after a failed re-creation in the
    // background reports it. Anything that reads the folder calls it first.
    void waitForDataFolder();
    static void unzipViewerFile(const std::string& baseFolder, const std::string& archiveFile);
    static void DeleteDirectory(const std::string& folder);

    // Requests. Each runs on the calling thread (a task's worker, except the partner settings at
    // start-up), reads the member's properties once as a set, and never throws for a transport or
    // HTTP failure: it answers ErrorAnswer with its tag instead. A running transfer ends at once
    // when the current task is stopped. Text arguments are sent unchanged.

    // The version answer; no answer when the reply is not a JSON object (the start goes on).
    std::optional<Json> checkAppVersionRequest() const;
    // Fetches the partner settings, keeps them in ClientJson and writes the partner's colours into
    // the data folder's style sheet.
    Json getClientJson();
    Json LoginRequest(const std::string& Username, const std::string& Password) const;
    Json BannerRequest() const;
    Json CategoryRequest() const;
    Json HomeRequest(int Page) const;
    Json HomeDetailRequest(const std::string& id_homepage) const;
    Json CategoryContentRequest(const std::string& id_dept, const std::string& id_kategori) const;
    Json SubCategoryContentRequest(const std::string& id_dept,
                                   const std::string& id_sub_kategori) const;
    // chartType is "topRead", "lastRead" or "lastView"; anything else is a failed answer.
    Json ChartContentRequest(const std::string& chartType, int page) const;
    Json DetailContentRequest(const std::string& id_konten) const;
    Json SearchContentRequest(const std::string& field, const std::string& keyword, int page) const;
    Json SearchKalimatRequest(const std::string& keyword, int page) const;
    Json ReadPermissionRequest(const std::string& id_konten) const;
    Json BookReturnRequest(const std::string& id_baca, const std::string& id_konten,
                           const std::string& page_index) const;
    Json SaveAnnotationRequest(const std::string& JSONString) const;
    Json SaveCopyText(const std::string& JSonString) const;
    Json ForgotPasswordRequest(const std::string& Username) const;
    Json UpdateReadStatusRequest(const std::string& id_baca, const std::string& status) const;
    Json Logoutrequest() const;
    // The logout of a login answered but never stored (refused here): under its own token.
    Json Logoutrequest(const UserIdentity& identity) const;

    // The registration post: the payload as the JSON part "data", the two pictures as file parts.
    // A picture that cannot be read, a failed transfer or a reply that is not a JSON object is an
    // answer with "code" "500"; a JSON reply is handed back as it is.
    Json RegistrationRequest(const std::string& data, const std::string& identityPhotoPath,
                             const std::string& profilePhotoPath) const;
    // The four region lists: {"data": [{"id", "nama"}]}, or {"code":"500","msg": failure text}.
    Json ProvinceListRequest() const;
    Json CityListRequest(const std::string& provinceId) const;
    Json DistrictListRequest(const std::string& cityId) const;
    Json SubDistrictListRequest(const std::string& districtId) const;

    // The book file named by the detail answer's "nama_pc_file": its bytes and HTTP status. While
    // the file's body arrives, `progress` hears how far it has come, at most once every
    // kBookProgressInterval, and once more with everything when the file has arrived whole.
    BookDownload BookFileRequest(const std::string& nama_pc_file,
                                 const BookProgress& progress = {}) const;
    // The annotation document at the URL, kept in memory with the borrowing it belongs to (never a
    // shared scratch file another borrowing could pick up). The member's headers go only to the
    // service's own origin.
    AnnotationDownload AnnotationFileRequest(const std::string& url) const;
    // The same under the given login (the member who borrowed the book), whoever is logged in now.
    AnnotationDownload AnnotationFileRequest(const UserIdentity& identity,
                                             const std::string& url) const;

    // The return and the two documents, telling a reply the service gave from one that never
    // came (no reply, time-out, a status outside 2xx, not a JSON answer), which may be retried.
    ServiceReply BookReturnReply(const std::string& id_baca, const std::string& id_konten,
                                 const std::string& page_index) const;
    ServiceReply SaveAnnotationReply(const std::string& JSONString) const;
    ServiceReply SaveCopyTextReply(const std::string& JSonString) const;
    // The same three under the login of the member who borrowed the book: a return never goes
    // out under another member's token.
    ServiceReply BookReturnReply(const UserIdentity& identity, const std::string& id_baca,
                                 const std::string& id_konten, const std::string& page_index) const;
    ServiceReply SaveAnnotationReply(const UserIdentity& identity,
                                     const std::string& JSONString) const;
    ServiceReply SaveCopyTextReply(const UserIdentity& identity,
                                   const std::string& JSonString) const;

    // Page generators: each writes its page into the data folder and loads it into the view.
    void renderLoginHtmlFile(IBrowserView& Chr);
    // Page 1 writes "index.html" and loads it; any other page splices the sections of
    // HomeContentJson into that file and reloads the view. "Selebihnya" is written in the state
    // given, so the page that loads shows it so whatever else runs meanwhile.
    void renderHomeHtmlFile(IBrowserView& Chr, int Page,
                            pages::LoadMoreButton button = pages::LoadMoreButton::Shown);
    void renderHomeDetailHtmlFile(IBrowserView& Chr, const std::string& Judul);
    void renderCategoryHtmlFile(IBrowserView& Chr);
    // Replaces the category boxes of the category page shown in Chr; writes no file.
    void renderDept(IBrowserView& Chr, const std::string& id_dept);
    void renderCategoryContent(IBrowserView& Chr, const std::string& Nama);
    void renderSubCategoryContent(IBrowserView& Chr, const std::string& Nama);
    // Page 1 writes "topChart.html" and loads it; a later page splices its rows into that file
    // and reloads the view, or, when the answer's "total" is 0, hides the load-more link in the
    // view and in the file (which keeps its rows).
    void renderTopChart(IBrowserView& Chr, int Page);
    void renderLastRead(IBrowserView& Chr, int Page);
    void renderLastView(IBrowserView& Chr, int Page);
    void renderDetailContent(IBrowserView& Chr, const std::string& From);
    void renderSearchResult(IBrowserView& Chr, int Page, const std::string& Keyword,
                            const std::string& Field);
    void renderSearchKalimatResult(IBrowserView& Chr, int page, const std::string& keyword);

    // The answer slots, in declaration order.
    JsonSlot UserJson;
    JsonSlot ClientJson;
    JsonSlot BannerJson;
    JsonSlot CategoryJson;
    JsonSlot CategoryContentJson;
    JsonSlot SubCategoryContentJson;
    JsonSlot ChartContentJson;
    JsonSlot HomeContentJson;
    JsonSlot HomeDetailJson;
    JsonSlot DetailContentJson;
    JsonSlot SearchContentJson;
    JsonSlot ReadPermissionJson;

private:
    // Which service headers a request carries, in their order.
    enum class HeaderSet { None, All, ClientOsUuid, OsClientUuid, ClientOs };

    http::Request newRequest(const std::string& path, HeaderSet headers,
                             const UserIdentity& identity) const;
    // Adds the six service headers of the member's current login.
    void setCustomParams(http::Request& request, const UserIdentity& identity) const;
    // Sends the request with the time-outs of the options, where they are set.
    http::Result send(http::Request request) const;
    // send() for a JSON answer: a body refused for its size reads as an empty one, so it fails
    // exactly as a reply that is no JSON object.
    http::Result sendForAnswer(http::Request request) const;
    // Sends the request and turns its reply into an answer.
    Json answerOf(const http::Request& request, std::string_view tag) const;
    ServiceReply replyOf(const http::Request& request, std::string_view tag) const;
    http::Request formRequest(const std::string& path, HeaderSet headers,
                              const FormFields& fields) const;
    http::Request jsonRequest(const std::string& path, const std::string& body) const;
    http::Request jsonRequest(const std::string& path, const std::string& body,
                              const UserIdentity& identity) const;
    Json formPost(const std::string& path, HeaderSet headers, const FormFields& fields,
                  std::string_view tag) const;
    Json jsonPost(const std::string& path, const std::string& body, std::string_view tag) const;
    Json serviceGet(const std::string& path, HeaderSet headers, std::string_view tag) const;
    Json regionList(const std::string& path) const;
    Json lowerRegionList(std::string_view folder, const std::string& parentId) const;
    void checkDataFolder(DataFolderStart start);
    void reportDataFolderFailure(const std::exception& failure);

    IDialogs& dialogs_;
    const ServiceOptions options_;
    std::string DataPath_;
    std::string UUID_;
    UserProperties user_;
    std::unique_ptr<InstanceLock> instanceLock_;
    std::unique_ptr<data_folder::Provisioning> provisioning_;
    bool anotherInstanceRunning_ = false;
    // 1 until the first home page of the run has been written: only that one opens the
    // introduction dialog.
    int homeRenderCount_ = 1;
};

// Connect, read and total limit of the logout request. Logout waits on it after the owed
// requests' settle, and the login page follows whatever it answers.
inline constexpr std::chrono::milliseconds kLogoutTimeLimit{4'000};

// Failures of a book file name or a region id from an answer that would leave its folder.
inline constexpr const char* kUnsafeBookFileText = "Nama file buku tidak sah: ";
// A book file that came longer than its announced size or than kBookSizeLimit.
inline constexpr const char* kBookTooLargeText = "Berkas buku terlalu besar";
inline constexpr const char* kUnsafeRegionIdText = "Id wilayah tidak sah: ";

// Shown when a second instance of the same member starts.
inline constexpr const char* kAnotherInstanceText =
    "Aplikasi sudah berjalan. Tutup aplikasi yang sedang berjalan sebelum membukanya lagi.";

}  // namespace library
