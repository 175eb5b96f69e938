#include "server/Answers.h"

namespace reference_service {

Json successAnswer(const std::string& msg) {
    return Json{{"code", "200"}, {"msg", msg}};
}

Json failureAnswer(const std::string& msg) {
    return Json{{"code", "500"}, {"msg", msg}};
}

void sendJson(httplib::Response& response, const Json& answer) {
    // Invalid UTF-8 from a request never breaks an answer: it is replaced, not thrown on.
    response.set_content(answer.dump(-1, ' ', false, Json::error_handler_t::replace),
                         "application/json; charset=utf-8");
}

}  // namespace reference_service
