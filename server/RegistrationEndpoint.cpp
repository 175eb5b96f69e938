// Registration of a new member: a JSON "data" part and two pictures in one multipart post.
#include <array>
#include <fstream>

#include "server/Routes.h"
#include "server/Secrets.h"

namespace reference_service {

namespace {

// Members that must be present as non-empty strings. registerMember reads its fields without
// checking again, so any name it asks for has to be listed here.
constexpr std::array<const char*, 17> PayloadMembers = {
    "id_mitra",     "username",     "password",  "nama",   "id_provinsi",     "id_kota",
    "id_kecamatan", "id_kelurahan", "tgl_lahir", "gender", "nomor_identitas", "jenis_identitas",
    "pekerjaan",    "pendidikan",   "alamat",    "kota",   "no_telepon"};

// Returns the whole object, including members outside the required list, and those end up in the
// stored profile too. Numbers and nulls are refused even under a required name, because only
// strings count as filled in.
Json readPayload(const httplib::Request& request) {
    if (!request.has_file("data")) {
        throw RequestRefused("Data pendaftaran tidak lengkap: bagian \"data\" tidak ada");
    }
    // With exceptions switched off, a syntax error gives a discarded value, so broken JSON and
    // JSON that is not an object share one refusal.
    auto payload = Json::parse(request.get_file_value("data").content, nullptr, false);
    if (payload.is_discarded() || !payload.is_object()) {
        throw RequestRefused("Data pendaftaran tidak valid: bagian \"data\" bukan objek JSON");
    }
    for (const auto* member : PayloadMembers) {
        if (!payload.contains(member) || !payload[member].is_string() ||
            payload[member].get<std::string>().empty()) {
            throw RequestRefused(std::string("Data pendaftaran tidak lengkap: \"") + member +
                                 "\" wajib diisi");
        }
    }
    return payload;
}

bool looksLikeEmail(const std::string& text) {
    const auto at = text.find('@');
    return at != std::string::npos && at > 0 && text.find('@', at + 1) == std::string::npos &&
           text.find('.', at + 2) != std::string::npos && text.back() != '.' &&
           text.find_first_of(" \t\r\n") == std::string::npos;
}

// Letters and digits only, at least eight, with at least one of each.
bool isAcceptablePassword(const std::string& text) {
    // Plain ASCII ranges keep the answer independent of the locale, and bytes of accented letters
    // count as neither letter nor digit.
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    bool letter = false;
    bool digit = false;
    for (const char c : text) {
        if (!isLetter(c) && !isDigit(c)) {
            return false;
        }
        letter = letter || isLetter(c);
        digit = digit || isDigit(c);
    }
    return text.size() >= 8 && letter && digit;
}

// Tests the shape only, not the calendar: "2001-02-03" passes, and so does "2001-99-99".
bool isDate(const std::string& text) {
    static constexpr std::string_view Shape = "dddd-dd-dd";
    if (text.size() != Shape.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool wantDigit = Shape[i] == 'd';
        // The first half catches a non-digit where a digit belongs and a digit where a dash
        // belongs. The second half catches other separators, such as the slash at index 4 of
        // "2001/02/03".
        if (wantDigit != (text[i] >= '0' && text[i] <= '9') || (!wantDigit && text[i] != '-')) {
            return false;
        }
    }
    return true;
}

// The file extension the picture's own bytes show, or nothing when it is neither JPEG nor PNG.
std::optional<std::string> pictureExtension(const std::string& bytes) {
    if (bytes.starts_with("\xFF\xD8\xFF")) {
        return ".jpg";
    }
    if (bytes.starts_with("\x89PNG\r\n\x1a\n")) {
        return ".png";
    }
    return std::nullopt;
}

struct Picture {
    std::string content;
    std::string extension;
};

// A part that is missing and one that is empty get the same refusal. The extension comes from the
// content, so the file name and type the client declared play no role.
Picture readPicture(const httplib::Request& request, const char* part, const char* label) {
    if (!request.has_file(part) || request.get_file_value(part).content.empty()) {
        throw RequestRefused(std::string(label) + " wajib diunggah");
    }
    auto content = request.get_file_value(part).content;
    const auto extension = pictureExtension(content);
    if (!extension) {
        throw RequestRefused(std::string(label) + " harus berupa gambar JPG atau PNG");
    }
    return {std::move(content), *extension};
}

// Saves under a name the service makes up: nothing from the request reaches the path.
class StoredPicture {
public:
    StoredPicture(const std::filesystem::path& folder, const Picture& picture)
        : name_(randomHex(16) + picture.extension), file_(folder / name_) {
        std::ofstream out(file_, std::ios::binary);
        out.write(picture.content.data(), static_cast<std::streamsize>(picture.content.size()));
        if (!out) {
            throw std::runtime_error("cannot store picture " + file_.string());
        }
    }
    // Unless keep() was called, the file goes away with the object, which covers each refusal or
    // exception after it was written. The error code overload is used because a throw from here
    // during unwinding would end the process.
    ~StoredPicture() {
        if (!kept_) {
            std::error_code ignored;
            std::filesystem::remove(file_, ignored);
        }
    }
    // A copy would be a second owner, and whichever was destroyed first could delete a file the
    // other had kept.
    StoredPicture(const StoredPicture&) = delete;
    StoredPicture& operator=(const StoredPicture&) = delete;

    const std::string& name() const { return name_; }
    void keep() { kept_ = true; }

private:
    // Must stay declared before file_, whose initialiser uses it: members are initialised in
    // declaration order.
    std::string name_;
    std::filesystem::path file_;
    bool kept_ = false;
};

// All checks on the request come before anything is written. The pictures are stored before the
// member is added because the member record carries their names, and they are kept only once that
// record exists.
Json registerMember(ServiceContext& context, const httplib::Request& request) {
    if (!request.is_multipart_form_data()) {
        throw RequestRefused("Pendaftaran harus dikirim sebagai multipart/form-data");
    }
    const auto payload = readPayload(request);
    // The payload is const, so looking up an absent member would be undefined behaviour; use only
    // names that readPayload has checked.
    const auto field = [&](const char* name) { return payload[name].get<std::string>(); };

    const auto partnerId = field("id_mitra");
    const auto headerPartner = request.get_header_value("CLIENTID");
    // The CLIENTID header may be left out, but when sent it must name the same partner as the
    // payload.
    if ((!headerPartner.empty() && headerPartner != partnerId) ||
        !PartnerStore(context.database).find(partnerId)) {
        throw RequestRefused("Mitra tidak dikenal");
    }
    const auto email = field("username");
    if (!looksLikeEmail(email)) {
        throw RequestRefused("Format e-mail salah");
    }
    if (!isAcceptablePassword(field("password"))) {
        throw RequestRefused("Kata sandi minimal 8 karakter dengan kombinasi huruf dan angka");
    }
    if (field("gender") != "L" && field("gender") != "P") {
        throw RequestRefused("Jenis kelamin harus L atau P");
    }
    if (!isDate(field("tgl_lahir"))) {
        throw RequestRefused("Tanggal lahir harus berformat yyyy-mm-dd");
    }
    if (!RegionStore(context.database)
             .isChain(field("id_provinsi"), field("id_kota"), field("id_kecamatan"),
                      field("id_kelurahan"))) {
        throw RequestRefused("Wilayah yang dipilih tidak dikenal");
    }
    MemberStore members(context.database);
    // Answers the usual duplicate before any picture is written. The result of add() below is
    // still needed, since another request can register the same address in between.
    if (members.findByEmail(partnerId, email)) {
        throw RequestRefused("E-mail sudah terdaftar");
    }
    // Both pictures are examined before either is stored, so a bad second one never causes a file
    // to be written.
    const auto identity = readPicture(request, "foto_identitas", "Foto tanda pengenal");
    const auto photo = readPicture(request, "photo", "Foto profil");

    StoredPicture storedIdentity(context.folders.identityPictures(), identity);
    StoredPicture storedPhoto(context.folders.publicPictures("photo"), photo);
    // The password is passed to add() as a field of its own and must not also appear in the
    // profile text.
    Json profile = payload;
    profile.erase("password");
    const auto added = members.add({partnerId, email, field("password"), field("nama"),
                                    storedPhoto.name(), storedIdentity.name(), profile.dump()});
    if (!added) {
        throw RequestRefused("E-mail sudah terdaftar");
    }
    // From here the member record refers to both files, so they must survive even if recording the
    // message below throws.
    storedIdentity.keep();
    storedPhoto.keep();
    Outbox(context.database)
        .record("verification", email, "Verifikasi akun perpustakaan",
                "Halo " + field("nama") + ",\n\nAkun anda telah terdaftar dan siap digunakan.");
    return successAnswer("Pendaftaran berhasil");
}

}  // namespace

// The handler holds a reference to the context, which therefore has to outlive the routes.
void addRegistrationEndpoint(Routes& routes, ServiceContext& context) {
    routes.post("/api/wl/executeRegistration",
                jsonEndpoint([&context](const httplib::Request& request) {
                    return registerMember(context, request);
                }));
}

}  // namespace reference_service
