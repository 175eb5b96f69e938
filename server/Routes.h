#pragma once

#include <httplib.h>

#include <functional>
#include <string>

#include "server/Answers.h"
#include "server/Database.h"
#include "server/FaultPlan.h"
#include "server/ServerOptions.h"
#include "server/ServiceFolders.h"
#include "server/Stores.h"

namespace reference_service {

// What every endpoint may reach.
struct ServiceContext {
    const ServerOptions& options;
    Database& database;
    ServiceFolders folders;
    bool tls = false;
    int port = 0;  // known once bound

    std::string origin(const httplib::Request& request) const {
        return originOf(request, tls, port);
    }
};

// Registers handlers on the server with the faults of their path applied around them.
class Routes {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    Routes(httplib::Server& server, const FaultPlan& faults) : server_(server), faults_(faults) {}

    void get(const std::string& pattern, Handler handler);
    void post(const std::string& pattern, Handler handler);

private:
    Handler withFaults(Handler handler) const;

    httplib::Server& server_;
    const FaultPlan& faults_;
};

// A handler that answers JSON; a refusal becomes code "500" with its message.
Routes::Handler jsonEndpoint(std::function<Json(const httplib::Request&)> answer);

// The same for requests only a logged-in member may make: the six service headers must carry a
// live token of that member, otherwise the answer is "Auth Failed".
Routes::Handler memberEndpoint(MemberStore members,
                               std::function<Json(const httplib::Request&, const Member&)> answer);

void addStartupEndpoints(Routes& routes, ServiceContext& context);
void addAccountEndpoints(Routes& routes, ServiceContext& context);
void addRegionEndpoints(Routes& routes, ServiceContext& context);
void addRegistrationEndpoint(Routes& routes, ServiceContext& context);
void addPasswordResetEndpoint(Routes& routes, ServiceContext& context);
void addPictureEndpoints(Routes& routes, ServiceContext& context);
void addCatalogueEndpoints(Routes& routes, ServiceContext& context);
void addLoanEndpoints(Routes& routes, ServiceContext& context);

}  // namespace reference_service
