#pragma once

// One reference service and one run of the client in this process, shared by a whole suite: the
// suite starts the service (with the faults it wants) and the run, and both end with the suite.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/server/ServiceProcess.h"

namespace library {

// `Client` is a testing::ClientRun; `GTestBase` is ::testing::Test or a ::testing::TestWithParam.
template <typename Client, typename GTestBase = ::testing::Test>
class ClientSuite : public GTestBase {
public:
    static void TearDownTestSuite() {
        client_.reset();
        service_.reset();
    }

protected:
    using ServiceProcess = reference_service::testing::ServiceProcess;

    static void startService(std::vector<std::string> arguments = {}) {
        service_ = std::make_unique<ServiceProcess>(std::move(arguments));
    }
    // Builds the suite's client, not yet started, from the arguments of its constructor.
    template <typename... Arguments>
    static Client& makeClient(Arguments&&... arguments) {
        client_ = std::make_unique<Client>(std::forward<Arguments>(arguments)...);
        return *client_;
    }

    static Client& client() { return *client_; }
    static ServiceProcess& service() { return *service_; }

    static inline std::unique_ptr<ServiceProcess> service_;
    static inline std::unique_ptr<Client> client_;
};

}  // namespace library
