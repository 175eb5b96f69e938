// Banners, the menu, home sections, category contents, charts, book detail and both searches.
#include "server/CatalogueQueries.h"
#include "server/LoanStore.h"
#include "server/Routes.h"

namespace reference_service {

namespace {

// Upper bound passed for each page number read from a form. With the home page's largest limit of
// 50, page 100000 starts at row 99999 * 50 = 4999950.
constexpr int LastPage = 100000;

// Nests the payload under "data", while withMembers() spreads it over the top level. The value
// parameter lets callers move large results in.
Json withData(Json data) {
    auto answer = successAnswer();
    answer["data"] = std::move(data);
    return answer;
}

// Adds the members of `part` at the top level of a success answer.
Json withMembers(const Json& part) {
    auto answer = successAnswer();
    for (const auto& [name, value] : part.items()) {
        // A member named like one that successAnswer() already set replaces it.
        answer[name] = value;
    }
    return answer;
}

// Registers one of the chart routes, which differ only in path and type. The handler runs after
// this function has returned, so it holds its own copy of `type`, but it refers to `context`,
// which must outlive the routes.
void addChart(Routes& routes, ServiceContext& context, const std::string& path,
              const std::string& type) {
    routes.post(path, memberEndpoint(
                          MemberStore(context.database),
                          [&context, type](const httplib::Request& request, const Member& member) {
                              const auto form = FormFields::of(request);
                              return withMembers(
                                  CatalogueQueries(context.database)
                                      .chart(type, member.id, form.number("page", 1, LastPage)));
                          }));
}

}  // namespace

// Each handler builds a CatalogueQueries on the shared database for its own request and keeps no
// state between requests. The handlers capture `context` by reference, so it has to live as long
// as they can be called.
void addCatalogueEndpoints(Routes& routes, ServiceContext& context) {
    const MemberStore members(context.database);
    using Request = httplib::Request;

    routes.get("/api/wl/listBanner",
               memberEndpoint(members, [&context](const Request&, const Member&) {
                   return withData(CatalogueQueries(context.database).banners());
               }));
    routes.get("/api/wl/menu", memberEndpoint(members, [&context](const Request&, const Member&) {
                   auto answer = successAnswer();
                   // The menu has its own top-level key, "data_departemen", instead of the usual
                   // "data".
                   answer["data_departemen"] = CatalogueQueries(context.database).departments();
                   return answer;
               }));
    routes.post("/api/wl/listHomepage",
                memberEndpoint(members, [&context](const Request& request, const Member&) {
                    const auto form = FormFields::of(request);
                    // A form without "limit" gets 10 sections a page; one that sends it has the
                    // value read with the bounds 1 to 50.
                    const int limit = form.has("limit") ? form.number("limit", 1, 50) : 10;
                    return withMembers(CatalogueQueries(context.database)
                                           .homePage(form.number("page", 1, LastPage), limit));
                }));
    routes.post(
        "/api/wl/listHomepageDetail",
        memberEndpoint(members, [&context](const Request& request, const Member&) {
            const auto form = FormFields::of(request);
            auto tiles =
                CatalogueQueries(context.database).sectionTiles(form.required("id_homepage"));
            // No value means that the section id is unknown. A known section without books yields
            // an empty array and is answered as a success.
            if (!tiles) {
                throw RequestRefused("Bagian beranda tidak ditemukan");
            }
            return withData(std::move(*tiles));
        }));
    routes.post("/api/wl/listContentCategory",
                memberEndpoint(members, [&context](const Request& request, const Member&) {
                    const auto form = FormFields::of(request);
                    // A book must carry both ids to be listed, so a category paired with another
                    // department's id gives an empty list, not a refusal.
                    return withData(
                        CatalogueQueries(context.database)
                            .categoryTiles(form.required("id_dept"), form.required("id_kategori")));
                }));
    routes.post("/api/wl/listContentSubCategory",
                memberEndpoint(members, [&context](const Request& request, const Member&) {
                    const auto form = FormFields::of(request);
                    return withData(CatalogueQueries(context.database)
                                        .subCategoryTiles(form.required("id_dept"),
                                                          form.required("id_sub_kategori")));
                }));
    addChart(routes, context, "/api/wl/listTopRead", "topRead");
    addChart(routes, context, "/api/wl/listLastRead", "lastRead");
    addChart(routes, context, "/api/wl/listLastView", "lastView");

    routes.post("/api/wl/detailKonten",
                memberEndpoint(members, [&context](const Request& request, const Member& member) {
                    const auto id = FormFields::of(request).required("id_konten");
                    auto detail =
                        CatalogueQueries(context.database).detail(id, context.origin(request));
                    if (!detail) {
                        throw RequestRefused("Buku tidak ditemukan");
                    }
                    // Recorded only after detail() has found the book, so a refused request for an
                    // unknown id does not get this far.
                    LoanStore(context.database).recordView(member.id, id);
                    return withData(std::move(*detail));
                }));
    routes.post(
        "/api/wl/searching",
        memberEndpoint(members, [&context](const Request& request, const Member&) {
            const auto form = FormFields::of(request);
            // fieldSearch() itself refuses a field name it does not know, which ends the request
            // with a RequestRefused just as the checks above do.
            return withMembers(CatalogueQueries(context.database)
                                   .fieldSearch(form.required("field"), form.required("keyword"),
                                                form.number("page", 1, LastPage)));
        }));
    routes.post("/api/wl/searchingKalimat",
                memberEndpoint(members, [&context](const Request& request, const Member&) {
                    const auto form = FormFields::of(request);
                    // The hits are pages, not books, so one title can appear several times in the
                    // list.
                    return withMembers(CatalogueQueries(context.database)
                                           .sentenceSearch(form.required("keyword"),
                                                           form.number("page", 1, LastPage)));
                }));
}

}  // namespace reference_service
