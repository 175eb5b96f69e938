// A member who forgot the password asks for a reset link by e-mail.
#include "server/Routes.h"

namespace reference_service {

// The form field is called username but holds the e-mail address, while the partner comes from the
// CLIENTID header. The partner is checked first, because the member is looked up within that
// partner.
void addPasswordResetEndpoint(Routes& routes, ServiceContext& context) {
    routes.post("/api/wl/forgotPassword", jsonEndpoint([&context](const httplib::Request& request) {
                    const auto email = FormFields::of(request).required("username");
                    const auto partnerId = request.get_header_value("CLIENTID");
                    if (!PartnerStore(context.database).find(partnerId)) {
                        throw RequestRefused("Mitra tidak dikenal");
                    }
                    MemberStore members(context.database);
                    const auto member = members.findByEmail(partnerId, email);
                    if (!member) {
                        throw RequestRefused("E-mail tidak terdaftar");
                    }
                    // The token must exist before the message is recorded, since the link carries
                    // it.
                    const auto token = members.startPasswordReset(*member);
                    // Addressed to the stored e-mail, not the typed one. The text promises one
                    // hour, so it has to change together with the token's lifetime.
                    Outbox(context.database)
                        .record("password-reset", member->email, "Reset kata sandi",
                                "Halo " + member->nama +
                                    ",\n\nBuka tautan berikut dalam satu jam untuk mengatur ulang "
                                    "kata sandi anda:\n" +
                                    context.origin(request) + "/reset-password?token=" + token);
                    return successAnswer("Silakan cek e-mail anda untuk langkah selanjutnya");
                }));
}

}  // namespace reference_service
