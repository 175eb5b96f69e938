// What the client asks before anyone logs in: the version check and the partner's settings.
#include "server/Routes.h"

namespace reference_service {

namespace {

// Each code other than 200 and 300 counts as no longer supported, so "500" and "201" both get the
// last message.
std::string defaultVersionMessage(const std::string& code) {
    if (code == "300") {
        return "Update baru telah tersedia";
    }
    if (code == "200") {
        return "Versi aplikasi sudah terbaru";
    }
    return "Versi aplikasi ini tidak didukung lagi. Silakan pasang versi terbaru.";
}

// The values of kode and versi do not influence the answer: their results are dropped, and code
// and msg come from the options alone.
Json versionAnswer(const ServiceContext& context, const httplib::Request& request) {
    const auto form = FormFields::of(request);
    form.required("kode");
    form.required("versi");
    const auto& options = context.options;
    Json answer{
        {"code", options.versionAnswer},
        {"msg", options.versionMessage.empty() ? defaultVersionMessage(options.versionAnswer)
                                               : options.versionMessage}};
    // Only 300 carries a url. The default "/download/" is appended to the origin of this request,
    // so it follows the address the client used; a value without a leading slash goes out
    // unchanged.
    if (options.versionAnswer == "300") {
        const auto& url = options.versionUrl;
        answer["url"] = url.starts_with("/") ? context.origin(request) + url : url;
    }
    return answer;
}

// The partner is picked by the CLIENTID header. An unknown one is refused by throwing, which
// jsonEndpoint turns into an answer with code "500" and this message.
Json partnerSettings(const ServiceContext& context, const httplib::Request& request) {
    const auto partner = PartnerStore(context.database).find(request.get_header_value("CLIENTID"));
    if (!partner) {
        throw RequestRefused("Mitra tidak dikenal");
    }
    // keterangan_intro starts as null so the key is present even for a partner without that text.
    // Of the two kinds of picture field, logo and logo_login go out as stored, while foto_intro is
    // made a full address.
    Json data{{"warna_header", partner->warnaHeader},
              {"warna_button_login", partner->warnaButtonLogin},
              {"warna_hover_button_login", partner->warnaHoverButtonLogin},
              {"warna_hover_baca", partner->warnaHoverBaca},
              {"logo", partner->logo},
              {"logo_login", partner->logoLogin},
              {"nama", partner->nama},
              {"keterangan_intro", nullptr},
              {"foto_intro", context.origin(request) + "/prod/img/intro/" + partner->fotoIntro},
              {"daftar_pekerjaan", partner->daftarPekerjaan}};
    if (partner->keteranganIntro) {
        data["keterangan_intro"] = *partner->keteranganIntro;
    }
    auto answer = successAnswer();
    answer["data"] = std::move(data);
    return answer;
}

}  // namespace

// The handlers keep a reference to context, so it must live as long as the server can call them.
// Reading it at each request also means a port filled in after registration is seen.
void addStartupEndpoints(Routes& routes, ServiceContext& context) {
    routes.post("/api/wl/checkAppVersion",
                jsonEndpoint([&context](const httplib::Request& request) {
                    return versionAnswer(context, request);
                }));
    routes.get("/api/wl/mitra", jsonEndpoint([&context](const httplib::Request& request) {
                   return partnerSettings(context, request);
               }));
    // Where an offered update points by default: the member's browser opens it.
    routes.get("/download/", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(
            "<!DOCTYPE html><html lang=\"id\"><head><meta charset=\"utf-8\">"
            "<title>Unduh aplikasi</title></head><body><h1>Versi terbaru</h1>"
            "<p>Versi terbaru aplikasi perpustakaan digital tersedia di sini.</p></body></html>",
            "text/html; charset=utf-8");
    });
}

}  // namespace reference_service
