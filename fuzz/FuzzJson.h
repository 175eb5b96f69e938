#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace library::fuzzing {

// The input as one service answer, as the client parses a reply; nothing when it is no JSON.
inline std::optional<nlohmann::ordered_json> answerOf(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto answer = nlohmann::ordered_json::parse(text, nullptr, false);
    if (answer.is_discarded()) {
        return std::nullopt;
    }
    return answer;
}

// A partner settings answer as the reference service sends it, for the pages that take one
// beside the answer under test.
inline const nlohmann::ordered_json& partnerAnswer() {
    static const auto answer = nlohmann::ordered_json::parse(
        R"({"code":"200","msg":"OK","data":{)"
        R"("warna_header":"#1F4E79","warna_button_login":"#2E86AB",)"
        R"("warna_hover_button_login":"#1B5E7A","warna_hover_baca":"#E07A1F",)"
        R"("logo":"logo-nusantara.png","logo_login":"logo-nusantara-login.png",)"
        R"("nama":"Perpustakaan Digital Nusantara","keterangan_intro":"<p><b>Selamat datang</b></p>",)"
        R"("foto_intro":"http://127.0.0.1:8765/prod/img/intro/selamat-datang.png",)"
        R"("daftar_pekerjaan":"Pelajar;Mahasiswa;Lainnya"}})");
    return answer;
}

inline constexpr std::string_view kBaseUrl = "http://127.0.0.1:8765";

}  // namespace library::fuzzing
