#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/Database.h"
#include "server/RequestParts.h"

namespace reference_service {

struct Partner {
    std::string id;
    std::string nama;
    std::string warnaHeader;
    std::string warnaButtonLogin;
    std::string warnaHoverButtonLogin;
    std::string warnaHoverBaca;
    std::string logo;
    std::string logoLogin;
    std::optional<std::string> keteranganIntro;
    std::string fotoIntro;
    std::string daftarPekerjaan;
};

class PartnerStore {
public:
    explicit PartnerStore(Database& database) : database_(database) {}
    std::optional<Partner> find(const std::string& id);

private:
    Database& database_;
};

struct Member {
    std::int64_t id = 0;
    std::string partnerId;
    std::string email;
    std::string nama;
    std::string level;
    std::string tglBerakhir;
    std::string photo;
};

struct NewMember {
    std::string partnerId;
    std::string email;
    std::string password;
    std::string nama;
    std::string photo;
    std::string identityPicture;
    std::string profileJson;  // the rest of the registration form, kept as sent
};

class MemberStore {
public:
    explicit MemberStore(Database& database) : database_(database) {}

    std::optional<Member> findByEmail(const std::string& partnerId, const std::string& email);

    // A fresh token for the member when the password is right. Every earlier session of the
    // member ends: one device at a time, and the older device learns it on its next request.
    std::optional<std::pair<Member, std::string>> login(const std::string& partnerId,
                                                        const std::string& email,
                                                        const std::string& password,
                                                        const std::string& deviceUuid);

    // The member whose live token the headers carry, with matching member id, level and partner.
    std::optional<Member> authenticate(const ServiceHeaders& headers);

    // Ends the session of the headers' token.
    void logout(const ServiceHeaders& headers);

    // Adds a member; nothing when the e-mail is already registered with the partner.
    std::optional<std::int64_t> add(const NewMember& member);

    // Records a reset token (valid for an hour) and returns it.
    std::string startPasswordReset(const Member& member);

private:
    Database& database_;
};

struct Region {
    std::string id;
    std::string nama;
};

class RegionStore {
public:
    explicit RegionStore(Database& database) : database_(database) {}

    // Regions of a level (1 province ... 4 sub-district) under the parent, in id order.
    std::vector<Region> list(int level, const std::string& parentId);
    // Whether the four ids form one chain from province down to sub-district.
    bool isChain(const std::string& province, const std::string& city, const std::string& district,
                 const std::string& subDistrict);

private:
    Database& database_;
};

// Mail the service would send, kept for demos and tests to read.
class Outbox {
public:
    explicit Outbox(Database& database) : database_(database) {}
    void record(const std::string& kind, const std::string& recipient, const std::string& subject,
                const std::string& body);

private:
    Database& database_;
};

}  // namespace reference_service
