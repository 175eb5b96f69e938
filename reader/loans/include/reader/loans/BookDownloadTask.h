#pragma once

#include <functional>
#include <string>

#include "flows/BackgroundTask.h"
#include "service/Downloads.h"

class QObject;

namespace library {

class TFoliraLib;

// The message that carries the loading page's progress text from the download's body.
inline constexpr std::uint16_t kBookProgressMessage = 1;

// Starts the task "bookDownload": the book file is fetched on a worker thread, and its progress
// reaches `showProgress` on the main thread as the loading page's text, a few times a second and
// once more when the file is whole. The task delivers its messages and its completion in the
// order its body produced them, so every text is shown before `completed` runs and none after.
BackgroundTask::Pointer startBookDownload(const TFoliraLib& service,
                                          const std::string& nama_pc_file, QObject* owner,
                                          std::function<void(const std::string&)> showProgress,
                                          std::function<void(BookDownload)> completed);

}  // namespace library
