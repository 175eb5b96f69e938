// Borrowing and returning books, read status, the two documents of a loan and the book files.
#include <fstream>
#include <sstream>

#include "server/LoanStore.h"
#include "server/Routes.h"

namespace reference_service {

namespace {

// A coarse limit for reading the form field; returnBook() checks the index against the page count
// of the book itself.
constexpr int LastPageIndex = 1000000;
// Used both to build the link given out by requestBaca and to register the route that answers it,
// so the two cannot drift apart.
constexpr const char* AnnotationPath = "/api/wl/fileAnotasi/";

// Reads in binary mode so that no byte is changed on the way, and holds the whole file in memory.
// A file that cannot be opened gives an empty string.
std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Builds the handler shared by both document uploads, which differ just in the kind they store.
// The handler keeps a reference to the context, so the context must outlive the routes.
Routes::Handler documentEndpoint(ServiceContext& context, MemberDocument kind) {
    return memberEndpoint(
        MemberStore(context.database),
        [&context, kind](const httplib::Request& request, const Member& member) {
            // Checked before the store sees the body, because the body is saved exactly as
            // received and later sent back labelled as UTF-8.
            if (!isValidUtf8(request.body)) {
                throw RequestRefused("Dokumen bukan teks UTF-8");
            }
            LoanStore(context.database).saveDocument(member.id, kind, request.body);
            return successAnswer("Dokumen tersimpan");
        });
}

}  // namespace

void addLoanEndpoints(Routes& routes, ServiceContext& context) {
    const MemberStore members(context.database);
    using Request = httplib::Request;

    routes.post("/api/wl/requestBaca",
                memberEndpoint(members, [&context](const Request& request, const Member& member) {
                    const auto bookId = FormFields::of(request).required("id_konten");
                    // May return a loan the member already holds, so a client that repeats the
                    // request receives the same id_baca.
                    const auto grant = LoanStore(context.database).grant(member.id, bookId);
                    auto answer = successAnswer("Selamat membaca");
                    answer["id_baca"] = std::to_string(grant.loanId);
                    // Stays 0 when the member has not returned this book before.
                    answer["page_index"] = grant.pageIndex;
                    // The client gets either a full address ending in the book id or the text "0"
                    // when no annotation document is saved.
                    answer["file_anotasi"] = grant.hasAnnotations
                                                 ? context.origin(request) + AnnotationPath + bookId
                                                 : std::string("0");
                    answer["rate"] = grant.rate;
                    return answer;
                }));
    routes.post("/api/wl/bookReturn",
                memberEndpoint(members, [&context](const Request& request, const Member& member) {
                    const auto form = FormFields::of(request);
                    // Both ids are sent so that the store can refuse a loan that belongs to a
                    // different book.
                    LoanStore(context.database)
                        .returnBook(member.id, form.required("id_baca"), form.required("id_konten"),
                                    form.number("page_index", 0, LastPageIndex));
                    return successAnswer("Buku telah dikembalikan");
                }));
    routes.post("/api/wl/updateReadStatus",
                memberEndpoint(members, [&context](const Request& request, const Member& member) {
                    const auto form = FormFields::of(request);
                    LoanStore(context.database)
                        .setReadStatus(member.id, form.required("id_baca"),
                                       form.required("status"));
                    return successAnswer("Status baca tersimpan");
                }));
    routes.post("/api/wl/saveAnotasi", documentEndpoint(context, MemberDocument::Annotations));
    routes.post("/api/wl/copyText", documentEndpoint(context, MemberDocument::CopiedTexts));

    // The member's last saved annotation document, only to the member who saved it.
    routes.get(std::string(AnnotationPath) + "([^/]+)", [&context](const Request& request,
                                                                   httplib::Response& response) {
        // This route writes its own responses instead of going through memberEndpoint, so it has
        // to authenticate here, before the lookup, which needs the member's id.
        const auto member = MemberStore(context.database).authenticate(ServiceHeaders::of(request));
        if (!member) {
            response.status = 401;
            sendJson(response, failureAnswer(AuthFailed));
            return;
        }
        // The pattern's single group is the book id. The search is limited to this member, so a
        // document saved by someone else ends in the same 404 as none at all.
        const auto document =
            LoanStore(context.database)
                .latestDocument(member->id, request.matches[1].str(), MemberDocument::Annotations);
        if (!document) {
            response.status = 404;
            sendJson(response, failureAnswer("Anotasi tidak ditemukan"));
            return;
        }
        // Sends the stored text unchanged, without parsing it again.
        response.set_content(*document, "application/json; charset=utf-8");
    });

    routes.get("/pc/flr/([^/]+)", [&context](const Request& request, httplib::Response& response) {
        // The group matches one path segment without a slash; a name that does not resolve to a
        // file gets a 404 with no body.
        const auto file = context.folders.resolveBookFile(request.matches[1].str());
        if (!file) {
            response.status = 404;
            return;
        }
        response.set_content(readFile(*file), "application/pdf");
    });
}

}  // namespace reference_service
