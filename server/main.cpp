// reference-service: the library service on this computer, for demos and tests.
#include <iostream>
#include <string>
#include <vector>

#include "server/ReferenceService.h"
#include "server/ShutdownSignals.h"

int main(int argc, char* argv[]) {
    using namespace reference_service;
    ServerOptions options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& error) {
        std::cerr << "reference-service: " << error.what() << "\n\n" << usageText();
        return 2;
    }
    if (options.help) {
        std::cout << usageText();
        return 0;
    }
    try {
        ReferenceService service(options);
        const ShutdownSignals signals([&service] { service.stop(); });
        const int port = service.bind();
        // Tests read the port from the first line, so it goes out before anything else.
        std::cout << port << std::endl;
        std::cerr << "reference-service: listening on " << (options.certificate ? "https" : "http")
                  << "://127.0.0.1:" << port << ", database " << options.databaseFile().string()
                  << '\n';
        return service.run() ? 0 : 1;
    } catch (const std::exception& error) {
        std::cerr << "reference-service: " << error.what() << '\n';
        return 1;
    }
}
