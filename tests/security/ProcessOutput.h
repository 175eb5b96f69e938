#pragma once

#include <filesystem>
#include <string>

namespace library::testing {

// Everything this test process has logged: its standard error (also that of the web engine
// processes it starts, which inherit it) and every Qt message. Captured from before main() on and
// still passed through to the real standard error.
std::string processOutput();

// A private home and temporary folder for this process, set before main() so Qt and the web
// engine keep every file they write there. Empty when it could not be created.
const std::filesystem::path& privateHome();

}  // namespace library::testing
