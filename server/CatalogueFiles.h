#pragma once

#include "server/Database.h"
#include "server/ServiceFolders.h"

namespace reference_service {

// The file beside the book files that names the writer's version they were drawn with.
inline constexpr const char* kBookFilesStampName = "book-files-version";

// Draws every cover, banner and book file of the catalogue that is missing from the data folder,
// from the rows and page texts in the database; book files drawn by an older writer are drawn
// again. Book files are written on several threads.
void ensureCatalogueFiles(const ServiceFolders& folders, Database& database);

}  // namespace reference_service
