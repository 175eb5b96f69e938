#pragma once

#include "server/Database.h"
#include "server/ServiceFolders.h"

namespace reference_service {

// Draws every cover, banner and book file of the catalogue that is missing from the data folder,
// from the rows and page texts in the database. Book files are written on several threads.
void ensureCatalogueFiles(const ServiceFolders& folders, Database& database);

}  // namespace reference_service
