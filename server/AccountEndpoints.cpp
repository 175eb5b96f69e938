// Login and logout of members.
#include "server/Routes.h"

namespace reference_service {

namespace {

// Checks run from cheap to costly: the form fields, then the device id, the partner, and last the
// password. Each refusal is a thrown RequestRefused, so code below a check can rely on what it
// tested.
Json login(ServiceContext& context, const httplib::Request& request) {
    const auto form = FormFields::of(request);
    const auto email = form.value("user");
    const auto password = form.value("pass");
    if (email.empty() || password.empty()) {
        throw RequestRefused("Nama pengguna dan kata sandi wajib diisi");
    }
    const auto deviceUuid = form.required("uuid");
    const auto partnerId = request.get_header_value("CLIENTID");
    if (!PartnerStore(context.database).find(partnerId)) {
        throw RequestRefused("Mitra tidak dikenal");
    }
    const auto outcome =
        MemberStore(context.database).login(partnerId, email, password, deviceUuid);
    // An empty outcome carries no reason, so the answer names both user name and password and
    // doesn't tell which was wrong.
    if (!outcome) {
        throw RequestRefused("Nama pengguna atau kata sandi salah");
    }
    const auto& [member, token] = *outcome;
    auto answer = successAnswer("Login berhasil");
    // The id goes out as text, the form in which logout expects it back. A member without a photo
    // gets an empty string, not a link to the bare folder.
    answer["data"] = Json{
        {"nama", member.nama},
        {"username", member.email},
        {"level", member.level},
        {"tgl_berakhir", member.tglBerakhir},
        {"token", token},
        {"photo", member.photo.empty()
                      ? std::string()
                      : context.origin(request) + "/prod/img/photo/" + member.photo},
        {"id_user", std::to_string(member.id)},
    };
    return answer;
}

}  // namespace

void addAccountEndpoints(Routes& routes, ServiceContext& context) {
    // The handler holds a reference to the context, which must therefore outlive the routes.
    routes.post("/api/wl/executeLogin", jsonEndpoint([&context](const httplib::Request& request) {
                    return login(context, request);
                }));
    // This local ends with the function, so the logout handler captures its own copy.
    MemberStore members(context.database);
    routes.post("/api/wl/executeLogout",
                memberEndpoint(members, [members](const httplib::Request& request,
                                                  const Member& member) mutable {
                    const auto form = FormFields::of(request);
                    // The comparison is between texts: for member 7, "7" passes while "07" or an
                    // empty field is refused.
                    if (form.value("id_user") != std::to_string(member.id)) {
                        throw RequestRefused("id_user tidak sesuai dengan anggota yang masuk");
                    }
                    members.logout(ServiceHeaders::of(request));
                    return successAnswer("Logout berhasil");
                }));
}

}  // namespace reference_service
