// The four levels of regions a registering member chooses from: province, city, district and
// sub-district. Ids are numeric texts; lists are answered in id order and the client sorts them
// by name, so the seed deliberately names things in an order that differs from their ids.
#include <array>

#include "server/DataModules.h"

namespace reference_service {

namespace {

// One row of the demo tree. The texts are views into string literals, so they stay valid for the
// whole run; an empty parentId marks a top-level region.
struct SeedRegion {
    int level;
    std::string_view id;
    std::string_view parentId;
    std::string_view name;
};

// Rows are inserted in this order and parent_id references regions(id), so a parent must stand
// above its children. Tebet, "317101", needs "3171", which needs "31". The array size has to equal
// the number of rows: a spare slot would become a level 0 row, which the table's CHECK refuses.
constexpr std::array<SeedRegion, 45> DemoRegions = {{
    {1, "31", "", "DKI Jakarta"},
    {1, "32", "", "Jawa Barat"},
    {1, "34", "", "DI Yogyakarta"},
    {2, "3171", "31", "Jakarta Selatan"},
    {2, "3173", "31", "Jakarta Pusat"},
    {2, "3201", "32", "Bogor"},
    {2, "3273", "32", "Kota Bandung"},
    {2, "3404", "34", "Sleman"},
    {2, "3471", "34", "Kota Yogyakarta"},
    {3, "317101", "3171", "Tebet"},
    {3, "317102", "3171", "Kebayoran Baru"},
    {3, "317301", "3173", "Menteng"},
    {3, "317302", "3173", "Gambir"},
    {3, "320101", "3201", "Cibinong"},
    {3, "320102", "3201", "Babakan Madang"},
    {3, "327301", "3273", "Sukajadi"},
    {3, "327302", "3273", "Coblong"},
    {3, "340401", "3404", "Mlati"},
    {3, "340402", "3404", "Depok"},
    {3, "347101", "3471", "Umbulharjo"},
    {3, "347102", "3471", "Gondokusuman"},
    {4, "3171011001", "317101", "Tebet Timur"},
    {4, "3171011002", "317101", "Manggarai"},
    {4, "3171021001", "317102", "Senayan"},
    {4, "3171021002", "317102", "Gunung"},
    {4, "3173011001", "317301", "Menteng"},
    {4, "3173011002", "317301", "Cikini"},
    {4, "3173021001", "317302", "Kebon Kelapa"},
    {4, "3173021002", "317302", "Cideng"},
    {4, "3201011001", "320101", "Pakansari"},
    {4, "3201011002", "320101", "Cirimekar"},
    {4, "3201021001", "320102", "Sentul"},
    {4, "3201021002", "320102", "Citaringgul"},
    {4, "3273011001", "327301", "Pasteur"},
    {4, "3273011002", "327301", "Cipedes"},
    {4, "3273021001", "327302", "Dago"},
    {4, "3273021002", "327302", "Cipaganti"},
    {4, "3404011001", "340401", "Sinduadi"},
    {4, "3404011002", "340401", "Sendangadi"},
    {4, "3404021001", "340402", "Maguwoharjo"},
    {4, "3404021002", "340402", "Caturtunggal"},
    {4, "3471011001", "347101", "Warungboto"},
    {4, "3471011002", "347101", "Semaki"},
    {4, "3471021001", "347102", "Terban"},
    {4, "3471021002", "347102", "Baciro"},
}};

// The index begins with level and parent_id and ends with id, so the children of one parent can be
// read already in id order. The CHECK bounds the level but does not compare it with the parent's
// level.
void createRegionTables(Database& database) {
    database.execute(R"sql(
CREATE TABLE regions (
    id TEXT PRIMARY KEY,
    level INTEGER NOT NULL CHECK (level BETWEEN 1 AND 4),
    parent_id TEXT REFERENCES regions(id),
    nama TEXT NOT NULL
);
CREATE INDEX regions_by_parent ON regions(level, parent_id, id);
)sql");
}

// These are plain inserts, so an id that is already in the table breaks the primary key instead of
// being skipped.
void seedRegions(Database& database, const SeedContext&) {
    for (const auto& region : DemoRegions) {
        auto insert = database.prepare(
            "INSERT INTO regions (id, level, parent_id, nama) VALUES (?1, ?2, ?3, ?4)");
        insert.bind(1, region.id).bind(2, std::int64_t{region.level}).bind(4, region.name);
        // A province has no parent and gets NULL, which a foreign key lets through. Empty text
        // would count as a reference to a region whose id is "".
        if (region.parentId.empty()) {
            insert.bindNull(3);
        } else {
            insert.bind(3, region.parentId);
        }
        insert.run();
    }
}

}  // namespace

DataModule regionsModule() {
    return {"regions", createRegionTables, seedRegions};
}

}  // namespace reference_service
