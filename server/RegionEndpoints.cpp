// The region lists a registering member chooses from, one request per level.
#include "server/Routes.h"

namespace reference_service {

namespace {

Json regionAnswer(const std::vector<Region>& regions) {
    Json data = Json::array();
    for (const auto& region : regions) {
        data.push_back(Json{{"id", region.id}, {"nama", region.nama}});
    }
    auto answer = successAnswer();
    answer["data"] = std::move(data);
    return answer;
}

}  // namespace

void addRegionEndpoints(Routes& routes, ServiceContext& context) {
    RegionStore regions(context.database);
    routes.get("/api/generic/provinsi", jsonEndpoint([regions](const httplib::Request&) mutable {
                   return regionAnswer(regions.list(1, {}));
               }));
    // Each lower level is asked for by its parent's id; an unknown parent has no regions.
    const std::pair<const char*, int> lowerLevels[] = {
        {"/api/generic/kota/(.*)", 2},
        {"/api/generic/kecamatan/(.*)", 3},
        {"/api/generic/kelurahan/(.*)", 4},
    };
    for (const auto& [pattern, level] : lowerLevels) {
        routes.get(pattern,
                   jsonEndpoint([regions, level = level](const httplib::Request& request) mutable {
                       return regionAnswer(regions.list(level, request.matches[1].str()));
                   }));
    }
}

}  // namespace reference_service
