/*
 * Creates a temporary folder, points the process's XDG variables into it and publishes the object
 * through a file-wide pointer that current() reads until the destructor clears it and deletes the
 * folder.
 */
#include "tests/support/IsolatedEnvironment.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>

namespace library::testing {

namespace {
const IsolatedEnvironment* currentEnvironment = nullptr;
}

IsolatedEnvironment::IsolatedEnvironment() {
    std::string pattern = (std::filesystem::temp_directory_path() / "library-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real path only after this call.
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot create a scratch folder for the test");
    }
    root_ = pattern;
    std::filesystem::create_directories(dataHome());
    const auto runtime = root_ / "runtime";
    std::filesystem::create_directories(runtime);
    // The XDG rules require a runtime folder that only its owner can access.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("XDG_DATA_HOME", dataHome().c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
    currentEnvironment = this;
}

IsolatedEnvironment::~IsolatedEnvironment() {
    currentEnvironment = nullptr;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
}

const IsolatedEnvironment& IsolatedEnvironment::current() {
    if (currentEnvironment == nullptr) {
        throw std::logic_error("no isolated test environment");
    }
    return *currentEnvironment;
}

}  // namespace library::testing
