/*
 * Runs the SQL for partners, members and their sessions, regions and the outbox. Each method takes
 * the database lock before preparing a statement and keeps it until it returns, except login,
 * which lets go while the password is checked. login and startPasswordReset hand out a random
 * token and store only its digest; authenticate and logout digest the key header again to find the
 * session. Lookups that match no row return nullopt rather than throw.
 */
#include "server/Stores.h"

#include <charconv>

#include "server/Secrets.h"

namespace reference_service {

namespace {

// The order is fixed by memberFrom, which reads by position. The text already holds the FROM
// clause, so callers append only a WHERE.
constexpr const char* MemberColumns =
    "id, partner_id, email, nama, level, tgl_berakhir, photo FROM members";

// authenticate writes out its own column list for the join, so a column added or moved here must
// change there and in MemberColumns as well.
Member memberFrom(const Statement& row) {
    return {row.integer(0), row.text(1), row.text(2), row.text(3),
            row.text(4),    row.text(5), row.text(6)};
}

// Accepts only text that is a number from end to end: "12" gives 12, while "12a", " 12" and a
// value too large for 64 bits give nothing.
std::optional<std::int64_t> parseId(const std::string& text) {
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

std::optional<Partner> PartnerStore::find(const std::string& id) {
    // Declared before the statement, so the statement is destroyed first, while the lock is still
    // held. The other methods follow the same order.
    const auto guard = database_.lock();
    auto query = database_.prepare(
        "SELECT id, nama, warna_header, warna_button_login, warna_hover_button_login,"
        " warna_hover_baca, logo, logo_login, keterangan_intro, foto_intro, daftar_pekerjaan"
        " FROM partners WHERE id = ?1");
    query.bind(1, id);
    if (!query.step()) {
        return std::nullopt;
    }
    // Filled by position in the SELECT. Column 8 is left out here and set below only when it is
    // not NULL, which keeps a missing intro text apart from an empty one.
    Partner partner{query.text(0), query.text(1), query.text(2), query.text(3),
                    query.text(4), query.text(5), query.text(6), query.text(7),
                    std::nullopt,  query.text(9), query.text(10)};
    if (!query.isNull(8)) {
        partner.keteranganIntro = query.text(8);
    }
    return partner;
}

std::optional<Member> MemberStore::findByEmail(const std::string& partnerId,
                                               const std::string& email) {
    const auto guard = database_.lock();
    auto query = database_.prepare(std::string("SELECT ") + MemberColumns +
                                   " WHERE partner_id = ?1 AND email = ?2");
    query.bind(1, partnerId).bind(2, email);
    if (!query.step()) {
        return std::nullopt;
    }
    return memberFrom(query);
}

// Works in two locked steps with the password check between them: read the member and hash, then
// replace the session. The returned string is the raw token, which cannot be read back from the
// database later.
std::optional<std::pair<Member, std::string>> MemberStore::login(const std::string& partnerId,
                                                                 const std::string& email,
                                                                 const std::string& password,
                                                                 const std::string& deviceUuid) {
    std::optional<Member> member;
    std::string storedHash;
    {
        const auto guard = database_.lock();
        auto query = database_.prepare(std::string("SELECT ") + MemberColumns +
                                       " WHERE partner_id = ?1 AND email = ?2");
        query.bind(1, partnerId).bind(2, email);
        if (query.step()) {
            member = memberFrom(query);
            // Fetched apart from MemberColumns, so the hash never becomes part of a Member.
            auto hash = database_.prepare("SELECT password_hash FROM members WHERE id = ?1");
            hash.bind(1, member->id);
            hash.step();
            storedHash = hash.text(0);
        }
    }
    // The slow hash runs outside the lock so one login does not hold up every other request.
    if (!member || !verifyPassword(password, storedHash)) {
        // An unknown email and a wrong password give the same result, so the caller cannot tell
        // them apart.
        return std::nullopt;
    }
    // 32 bytes make a token of 64 hex characters.
    const auto token = randomHex(32);
    const auto guard = database_.lock();
    // Ending the old sessions and adding the new one form one transaction, so neither is kept
    // without the other. A login on a second device thereby ends the session of the first.
    Transaction transaction(database_);
    database_
        .prepare(
            "UPDATE sessions SET ended_at = datetime('now'), end_reason = 'replaced'"
            " WHERE member_id = ?1 AND ended_at IS NULL")
        .bind(1, member->id)
        .run();
    database_
        .prepare("INSERT INTO sessions (token_digest, member_id, device_uuid) VALUES (?1, ?2, ?3)")
        .bind(1, sha256Hex(token))
        .bind(2, member->id)
        .bind(3, deviceUuid)
        .run();
    transaction.commit();
    return std::make_pair(*member, token);
}

// Finds the member behind a request. Incomplete headers, an empty key or a user id that is not a
// number are refused before the database is touched.
std::optional<Member> MemberStore::authenticate(const ServiceHeaders& headers) {
    const auto memberId = parseId(headers.userId);
    if (!headers.allSix || headers.key.empty() || !memberId) {
        return std::nullopt;
    }
    const auto guard = database_.lock();
    // The token alone is not enough: id, level and partner must match the member's current row. If
    // the stored level changes from 1 to 2, a client still sending 1 is refused even though its
    // session is open.
    auto query = database_.prepare(
        "SELECT m.id, m.partner_id, m.email, m.nama, m.level, m.tgl_berakhir, m.photo"
        " FROM sessions s JOIN members m ON m.id = s.member_id"
        " WHERE s.token_digest = ?1 AND s.ended_at IS NULL AND m.id = ?2 AND m.level = ?3"
        " AND m.partner_id = ?4");
    query.bind(1, sha256Hex(headers.key))
        .bind(2, *memberId)
        .bind(3, headers.userLevel)
        .bind(4, headers.clientId);
    if (!query.step()) {
        return std::nullopt;
    }
    return memberFrom(query);
}

// Looks only at the key. A session that has already ended keeps its first end time and reason, and
// an unknown key changes nothing.
void MemberStore::logout(const ServiceHeaders& headers) {
    const auto guard = database_.lock();
    database_
        .prepare(
            "UPDATE sessions SET ended_at = datetime('now'), end_reason = 'logout'"
            " WHERE token_digest = ?1 AND ended_at IS NULL")
        .bind(1, sha256Hex(headers.key))
        .run();
}

std::optional<std::int64_t> MemberStore::add(const NewMember& member) {
    // Hashed before the lock is taken, because it is slow; the work is spent even when the email
    // turns out to be taken.
    const auto passwordHash = hashPassword(member.password);
    const auto guard = database_.lock();
    // The check and the insert share one hold of the lock, so two registrations in this process
    // cannot both find the email free. The same email under another partner does not count as
    // taken.
    auto existing = database_.prepare("SELECT 1 FROM members WHERE partner_id = ?1 AND email = ?2");
    existing.bind(1, member.partnerId).bind(2, member.email);
    if (existing.step()) {
        return std::nullopt;
    }
    // New members start at level '1' with an end date one year from today, which SQLite counts in
    // UTC.
    database_
        .prepare(
            "INSERT INTO members (partner_id, email, password_hash, nama, level, tgl_berakhir,"
            " photo, identity_picture, profile)"
            " VALUES (?1, ?2, ?3, ?4, '1', date('now', '+1 year'), ?5, ?6, ?7)")
        .bind(1, member.partnerId)
        .bind(2, member.email)
        .bind(3, passwordHash)
        .bind(4, member.nama)
        .bind(5, member.photo)
        .bind(6, member.identityPicture)
        .bind(7, member.profileJson)
        .run();
    // Read while the lock is still held, since another insert on the connection would change it.
    return database_.lastInsertId();
}

// The caller gets the raw token and the table its digest, with an expiry one hour ahead. Earlier
// resets of the member are left as they are.
std::string MemberStore::startPasswordReset(const Member& member) {
    auto token = randomHex(32);
    const auto guard = database_.lock();
    database_
        .prepare(
            "INSERT INTO password_resets (token_digest, member_id, expires_at)"
            " VALUES (?1, ?2, datetime('now', '+1 hour'))")
        .bind(1, sha256Hex(token))
        .bind(2, member.id)
        .run();
    return token;
}

// Level 1 ignores parentId, and its statement has no placeholders, which is why binding is skipped
// for it. A parent without children gives an empty list.
std::vector<Region> RegionStore::list(int level, const std::string& parentId) {
    const auto guard = database_.lock();
    auto query = database_.prepare(
        level == 1
            ? "SELECT id, nama FROM regions WHERE level = 1 ORDER BY id"
            : "SELECT id, nama FROM regions WHERE level = ?1 AND parent_id = ?2 ORDER BY id");
    if (level != 1) {
        query.bind(1, std::int64_t{level}).bind(2, parentId);
    }
    std::vector<Region> regions;
    while (query.step()) {
        regions.push_back({query.text(0), query.text(1)});
    }
    return regions;
}

// Climbs from the sub-district through parent_id, so the arguments are bound in reverse order. If
// the district belongs to a different city, the join yields no row and the answer is false. The
// province is only compared with the city's parent_id; its own row is not read.
bool RegionStore::isChain(const std::string& province, const std::string& city,
                          const std::string& district, const std::string& subDistrict) {
    const auto guard = database_.lock();
    auto query = database_.prepare(
        "SELECT 1 FROM regions k4"
        " JOIN regions k3 ON k3.id = k4.parent_id AND k3.level = 3"
        " JOIN regions k2 ON k2.id = k3.parent_id AND k2.level = 2"
        " WHERE k4.id = ?1 AND k4.level = 4 AND k3.id = ?2 AND k2.id = ?3 AND k2.parent_id = ?4");
    query.bind(1, subDistrict).bind(2, district).bind(3, city).bind(4, province);
    return query.step();
}

// Only stores the message as a row; nothing is sent from here.
void Outbox::record(const std::string& kind, const std::string& recipient,
                    const std::string& subject, const std::string& body) {
    const auto guard = database_.lock();
    database_.prepare("INSERT INTO outbox (kind, recipient, subject, body) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, kind)
        .bind(2, recipient)
        .bind(3, subject)
        .bind(4, body)
        .run();
}

}  // namespace reference_service
