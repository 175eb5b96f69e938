#pragma once

#include <httplib.h>

#include <memory>

#include "server/Database.h"
#include "server/Routes.h"
#include "server/ServerOptions.h"

namespace reference_service {

// The whole service: opens (and on first start seeds) the database, draws the demo pictures,
// and answers on the loopback address only.
class ReferenceService {
public:
    explicit ReferenceService(const ServerOptions& options);

    // Binds 127.0.0.1 on the chosen port (any free one for 0) and returns the bound port.
    int bind();
    // Answers requests until stop(); returns false if the server could not run.
    bool run();
    // Safe to call from another thread.
    void stop();

private:
    void installErrorAnswers();
    void installLogger();

    const ServerOptions& options_;
    Database database_;
    std::unique_ptr<httplib::Server> server_;
    ServiceContext context_;
    Routes routes_;
};

}  // namespace reference_service
