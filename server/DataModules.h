#pragma once

#include <string_view>
#include <vector>

#include "server/Database.h"

namespace reference_service {

enum class DemoSize { Small, Full };

struct SeedContext {
    DemoSize demo = DemoSize::Full;
};

// One slice of the database: its tables and its demo rows. Each module is created and seeded once,
// on the first start that knows it, and recorded in "data_modules"; so a module added later (the
// catalogue) joins an existing database without touching the others.
struct DataModule {
    std::string_view name;
    void (*createSchema)(Database&);
    void (*seedDemo)(Database&, const SeedContext&);
};

// Every module, in dependency order.
std::vector<DataModule> dataModules();

// Creates and seeds the modules the database does not have yet.
void prepareDatabase(Database& database, const SeedContext& context);

// The modules of this service, each in its own file.
DataModule accountsModule();
DataModule regionsModule();
DataModule catalogueModule();

}  // namespace reference_service
