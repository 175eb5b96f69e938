/*
 * Brings a database up to the current set of modules at start. prepareDatabase walks the list in
 * order, skips each name already in data_modules, and lets the others create their tables and seed
 * their rows. The lock is held throughout; execute() can take it again because the mutex is
 * recursive.
 */
#include "server/DataModules.h"

namespace reference_service {

namespace {

std::string_view demoName(DemoSize demo) {
    return demo == DemoSize::Small ? "small" : "full";
}

bool isRecorded(Database& database, std::string_view name) {
    auto query = database.prepare("SELECT 1 FROM data_modules WHERE name = ?1");
    query.bind(1, name);
    return query.step();
}

}  // namespace

std::vector<DataModule> dataModules() {
    return {accountsModule(), regionsModule(), catalogueModule()};
}

void prepareDatabase(Database& database, const SeedContext& context) {
    const auto guard = database.lock();
    database.execute(
        "CREATE TABLE IF NOT EXISTS data_modules ("
        " name TEXT PRIMARY KEY,"
        " demo TEXT NOT NULL,"
        " created_at TEXT NOT NULL DEFAULT (datetime('now')))");
    for (const auto& module : dataModules()) {
        if (isRecorded(database, module.name)) {
            continue;
        }
        // Schema, demo rows and the record commit together, so a failing module leaves nothing
        // behind and is tried again at the next start.
        Transaction transaction(database);
        module.createSchema(database);
        module.seedDemo(database, context);
        database.prepare("INSERT INTO data_modules (name, demo) VALUES (?1, ?2)")
            .bind(1, module.name)
            .bind(2, demoName(context.demo))
            .run();
        transaction.commit();
    }
}

}  // namespace reference_service
