// Public pictures: partner logos, the introduction picture, members' profile photos.
#include <fstream>
#include <sstream>

#include "server/Routes.h"

namespace reference_service {

namespace {

// Goes by the file name alone, without looking at the bytes. The comparison is exact, so ".PNG"
// falls through to the general binary type.
std::string contentTypeOf(const std::filesystem::path& file) {
    const auto extension = file.extension().string();
    if (extension == ".png") {
        return "image/png";
    }
    if (extension == ".jpg" || extension == ".jpeg") {
        return "image/jpeg";
    }
    return "application/octet-stream";
}

}  // namespace

void addPictureEndpoints(Routes& routes, ServiceContext& context) {
    routes.get("/prod/img/([^/]+)/([^/]+)",
               [&context](const httplib::Request& request, httplib::Response& response) {
                   // For "/prod/img/a/b.png" the two groups are "a" and "b.png"; neither can
                   // contain a slash. When they resolve to no file the answer is a bare 404.
                   const auto file = context.folders.resolvePublicPicture(request.matches[1].str(),
                                                                          request.matches[2].str());
                   if (!file) {
                       response.status = 404;
                       return;
                   }
                   // Binary mode keeps the picture's bytes unchanged on platforms that translate
                   // line ends.
                   std::ifstream in(*file, std::ios::binary);
                   std::ostringstream bytes;
                   bytes << in.rdbuf();
                   response.set_content(bytes.str(), contentTypeOf(*file));
               });
}

}  // namespace reference_service
