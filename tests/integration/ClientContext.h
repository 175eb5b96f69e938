#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "service/FoliraLib.h"
#include "tests/support/RecordingDialogs.h"

namespace library::testing {

inline constexpr const char* DemoEmail = "demo@perpustakaan.example";
inline constexpr const char* DemoPassword = "Baca2026";

// A client service context talking to the given service, with a data folder of its own: two
// contexts in one process would otherwise share (and lock) the same folder.
std::unique_ptr<TFoliraLib> makeClient(IDialogs& dialogs, const std::string& baseUrl);

std::filesystem::path dataPathOf(const TFoliraLib& client);

// Sends the login and, when it succeeds, stores the member's properties in the context the way
// the login completion does, so later requests carry this login's six headers.
Json logIn(TFoliraLib& client, const std::string& email, const std::string& password);

// Real picture files written through Qt's image writers.
std::filesystem::path writePicture(const std::filesystem::path& folder, const std::string& name,
                                   const char* format);

}  // namespace library::testing
