#pragma once

#include <nlohmann/json.hpp>

namespace library::testing {

// The client context's answer as the service sends it: the library's colours, logos and name for
// the page headers. Page tests and page-contract tests render with it.
inline nlohmann::ordered_json clientContextAnswer() {
    return {{"code", "200"},
            {"data",
             {{"warna_header", "#111111"},
              {"warna_button_login", "#222222"},
              {"warna_hover_button_login", "#333333"},
              {"warna_hover_baca", "#444444"},
              {"logo", "logo.png"},
              {"logo_login", "login.png"},
              {"nama", "Perpustakaan"}}}};
}

}  // namespace library::testing
