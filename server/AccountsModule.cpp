// Partners, members, their sessions, and the mail the service would send.
#include "server/DataModules.h"
#include "server/DemoPartner.h"
#include "server/Secrets.h"

namespace reference_service {

namespace {

// Partners come first because members refer to them, as sessions and resets refer to members. An
// email is unique within one partner regardless of ASCII letter case, so a second spelling in
// capitals is a duplicate there, yet the same address may exist at another partner. Sessions and
// resets are keyed by a digest of the token. Their ended_at and used_at have no default and stay
// NULL until something sets them. The datetime('now') defaults are in UTC.
void createAccountTables(Database& database) {
    database.execute(R"sql(
CREATE TABLE partners (
    id TEXT PRIMARY KEY,
    nama TEXT NOT NULL,
    warna_header TEXT NOT NULL,
    warna_button_login TEXT NOT NULL,
    warna_hover_button_login TEXT NOT NULL,
    warna_hover_baca TEXT NOT NULL,
    logo TEXT NOT NULL,
    logo_login TEXT NOT NULL,
    keterangan_intro TEXT,
    foto_intro TEXT NOT NULL,
    daftar_pekerjaan TEXT NOT NULL
);
CREATE TABLE members (
    id INTEGER PRIMARY KEY,
    partner_id TEXT NOT NULL REFERENCES partners(id),
    email TEXT NOT NULL COLLATE NOCASE,
    password_hash TEXT NOT NULL,
    nama TEXT NOT NULL,
    level TEXT NOT NULL DEFAULT '1',
    tgl_berakhir TEXT NOT NULL,
    photo TEXT NOT NULL DEFAULT '',
    identity_picture TEXT NOT NULL DEFAULT '',
    profile TEXT NOT NULL DEFAULT '{}',
    created_at TEXT NOT NULL DEFAULT (datetime('now')),
    UNIQUE (partner_id, email)
);
CREATE TABLE sessions (
    token_digest TEXT PRIMARY KEY,
    member_id INTEGER NOT NULL REFERENCES members(id),
    device_uuid TEXT NOT NULL,
    started_at TEXT NOT NULL DEFAULT (datetime('now')),
    ended_at TEXT,
    end_reason TEXT
);
CREATE INDEX sessions_by_member ON sessions(member_id, ended_at);
CREATE TABLE password_resets (
    token_digest TEXT PRIMARY KEY,
    member_id INTEGER NOT NULL REFERENCES members(id),
    expires_at TEXT NOT NULL,
    used_at TEXT
);
CREATE TABLE outbox (
    id INTEGER PRIMARY KEY,
    kind TEXT NOT NULL,
    recipient TEXT NOT NULL,
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (datetime('now'))
);
)sql");
}

// Bind numbers start at 1 and follow the column list, so a new column needs its place in the list,
// a placeholder and a bind. This is a plain INSERT: a second run on the same database breaks the
// primary key instead of updating the row.
void seedDemoPartner(Database& database) {
    namespace partner = demo_partner;
    database
        .prepare(
            "INSERT INTO partners (id, nama, warna_header, warna_button_login,"
            " warna_hover_button_login, warna_hover_baca, logo, logo_login, keterangan_intro,"
            " foto_intro, daftar_pekerjaan) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)")
        .bind(1, partner::Id)
        .bind(2, partner::Name)
        .bind(3, partner::HeaderColour)
        .bind(4, partner::ButtonColour)
        .bind(5, partner::ButtonHoverColour)
        .bind(6, partner::ReadButtonColour)
        .bind(7, partner::Logo)
        .bind(8, partner::LoginLogo)
        .bind(9, partner::Introduction)
        .bind(10, partner::IntroPicture)
        .bind(11, partner::Occupations)
        .run();
}

// The partner row must already be there, since the member is tied to its id. The password goes
// through hashPassword before it is bound, so the plain text doesn't reach the table. Level and
// expiry date are the same for each seeded member, and columns left out, such as photo and
// profile, take their table defaults. Repeating an email violates the (partner_id, email) rule.
void seedMember(Database& database, const char* email, const char* password, const char* name) {
    database
        .prepare(
            "INSERT INTO members (partner_id, email, password_hash, nama, level, tgl_berakhir)"
            " VALUES (?1, ?2, ?3, ?4, '1', '2027-12-31')")
        .bind(1, demo_partner::Id)
        .bind(2, email)
        .bind(3, hashPassword(password))
        .bind(4, name)
        .run();
}

// The members named in the README, so a demo can log in straight away; the second lets tests
// show that two members' sessions and data stay apart.
void seedDemoMembers(Database& database) {
    seedMember(database, "demo@perpustakaan.example", "Baca2026", "Anggota Demo");
    seedMember(database, "demo2@perpustakaan.example", "Baca2027", "Anggota Demo Dua");
}

// The order matters: members carry the partner's id as a foreign key.
void seedAccounts(Database& database, const SeedContext&) {
    seedDemoPartner(database);
    seedDemoMembers(database);
}

}  // namespace

// Creation has to run before seeding, which inserts into these tables.
DataModule accountsModule() {
    return {"accounts", createAccountTables, seedAccounts};
}

}  // namespace reference_service
