/*
 * Supplies data for injection tests: one text of markup, script and style fragments, and the
 * service answers in which that text, or another the caller passes, takes the place of each
 * string. HostileAnswers spells out the shapes with placeholder texts and sends each through
 * filledWith, which walks the JSON recursively and swaps the strings. Keys, nesting and numbers
 * survive, so a page still finds the fields it looks for.
 */
#pragma once

// One hostile value, every trick at once, and the service's answers with it in every text: for
// the tests that put it through every page. "alert(" marks what must never run; the addresses
// are where nothing may ever be fetched from.
#include <nlohmann/json.hpp>
#include <string>

namespace library::testing {

// Begins like a plain colour, so it also suits fields that end up in CSS, then closes the rule and
// the style element before the first script. The alerts are numbered 1 to 12, so one that runs
// tells which fragment got through. The last script element stays open, so text that follows an
// unescaped value would fall inside it.
inline const std::string kHostileValue =
    "#2E86AB; } </style><script>alert(1)</script><style>"
    "'\"\\'); alert(2); //"
    "<img src=\"http://127.0.0.2:9/img\" onerror=\"alert(3)\"><a href=\"javascript:alert(4)\">j</a>"
    "<a href=\" data:text/html,<script>alert(5)</script>\">d</a>"
    "<p style=\"background:url(http://127.0.0.2:9/style)\" onclick=\"alert(6)\">s</p>"
    "<span style=\"width:expression(alert(7))\">e</span></span></div></td></li></ul>"
    "<iframe src=\"http://127.0.0.2:9/frame\"></iframe><object data=\"x.swf\"></object>"
    "<embed src=\"http://127.0.0.2:9/embed\">"
    "<meta http-equiv=\"refresh\" content=\"0;url=http://127.0.0.2:9/refresh\">"
    "<base href=\"http://127.0.0.2:9/\"><link rel=stylesheet href=\"http://127.0.0.2:9/s.css\">"
    "<form action=\"http://127.0.0.2:9/form\"><input name=p></form>"
    "<svg onload=\"alert(8)\"><script>alert(9)</script></svg><math><mi>m</mi></math>"
    "<!--<script>alert(10)</script>--><![CDATA[<script>alert(11)</script>]]>"
    "<b><i>broken<u></b></i><table><tr><td>t</textarea></xmp></noscript></template>"
    "<script>alert(12)";

// The answer with every text in it replaced by `value`; numbers stay.
inline nlohmann::ordered_json filledWith(nlohmann::ordered_json shape, const std::string& value) {
    if (shape.is_string()) {
        return value;
    }
    // Numbers, booleans and null end the recursion unchanged: from {"code": "200", "total": 2} the
    // code becomes `value` and the total stays 2.
    if (!shape.is_structured()) {
        return shape;
    }
    for (auto& member : shape) {
        // Iterating an object visits its values, so assigning through the reference keeps the keys
        // and their order.
        member = filledWith(member, value);
    }
    return shape;
}

// Every answer a page reads, with every field the pages read, each text `value`.
struct HostileAnswers {
    using Json = nlohmann::ordered_json;

    // The braces decide the JSON type: a list made up of pairs that start with a string becomes an
    // object, other lists become arrays. The extra braces round the single banner therefore make
    // "data" an array of one object.
    explicit HostileAnswers(const std::string& value)
        : client(filledWith({{"code", "200"},
                             {"data",
                              {{"warna_header", "s"},
                               {"warna_button_login", "s"},
                               {"warna_hover_button_login", "s"},
                               {"warna_hover_baca", "s"},
                               {"logo", "s"},
                               {"logo_login", "s"},
                               {"nama", "s"},
                               {"keterangan_intro", "s"},
                               {"foto_intro", "s"}}}},
                            value)),
          banners(
              filledWith({{"code", "200"}, {"data", {{{"img", "s"}, {"url_link", "s"}}}}}, value)),
          books(filledWith(
              {{"code", "200"}, {"total", 2}, {"total_rows", 3}, {"data", {book(), book()}}},
              value)),
          home(filledWith(
              {{"code", "200"},
               {"data", {{{"id", "s"}, {"judul_section", "s"}, {"rows", {book(), book()}}}}}},
              value)),
          detail(filledWith({{"code", "200"}, {"data", book()}}, value)),
          menu(filledWith({{"code", "200"},
                           {"data_departemen",
                            {{{"id_departemen", "s"},
                              {"nama_departemen", "s"},
                              {"total_kategori", 1},
                              {"data_kategori",
                               {{{"id_kategori", "s"},
                                 {"nama_kategori", "s"},
                                 {"data_sub_kategori",
                                  {{{"id_sub_kategori", "s"}, {"nama_sub_kategori", "s"}}}}}}}}}}},
                          value)) {}

    Json client;
    Json banners;
    Json books;
    Json home;
    Json detail;
    Json menu;

private:
    // Static, because the constructor calls it while the members are still being initialised. A
    // book field that a page starts to read has to be added here, or the hostile text never
    // reaches it.
    static Json book() {
        return {{"id_konten", "s"},   {"id", "s"},         {"img", "s"},        {"judul", "s"},
                {"penulis", "s"},     {"penerbit", "s"},   {"isbn", "s"},       {"stok", "s"},
                {"qty", "s"},         {"nilai_rate", "s"}, {"sinopsis", "s"},   {"halaman", "s"},
                {"hal_txt", "s"},     {"hal_idx", "s"},    {"cover_file", "s"}, {"kategori", "s"},
                {"tahun_terbit", "s"}};
    }
};

}  // namespace library::testing
