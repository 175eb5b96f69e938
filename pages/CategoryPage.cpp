// Browsing by department, category and sub-category.
#include "pages/CategoryPage.h"

#include "pages/Escaping.h"
#include "pages/PageText.h"
#include "pages/SharedBlocks.h"

namespace library::pages {

namespace {

// The fixed height keeps the columns, four to a row, level however many sub-categories a box
// lists; a longer list scrolls inside its box.
constexpr std::string_view kBoxRules =
    ".category-box { padding: 20px; background-color: #fff; height: 340px; margin-bottom: 15px; "
    "overflow-y: scroll; }\r\n";

// An absent count reads as 0 and leaves the department out, while a null or non-numeric one throws
// PageDataError and ends the rendering. Names are compared exactly, letter case included. This
// filter serves the selector alone: the boxes and the fragments are built for departments it turns
// away as well.
bool listedInSelector(const Json& department) {
    const std::string name = fieldText(department, "nama_departemen");
    return fieldCount(department, "total_kategori") >= 1 && name != "BUKU NON KOLEKSI" &&
           name != "RENCANA PENGADAAN";
}

// The boxes of one department. On the page each element is a line of its own and the handlers
// end in ";"; in a fragment for the running page there are neither.
std::string categoryBoxes(const Json& department, bool asFragment) {
    // The choice of form reaches the policy too. The handler's text is hashed as written, so a
    // call with ";" and the same call without it need different hashes, and a fragment has to be
    // announced in the very form in which it is later inserted.
    const std::string lineEnd = asFragment ? "" : "\r\n";
    const std::string handlerEnd = asFragment ? "" : ";";
    const std::string idDept = fieldText(department, "id_departemen");
    std::string boxes;
    const auto line = [&](const std::string& text) { boxes += text + lineEnd; };
    for (const Json& category : fieldArray(department, "data_kategori")) {
        const std::string name = fieldText(category, "nama_kategori");
        line("<div class=\"col-sm-3\">");
        line("<div class=\"category-box\">");
        // The name is used twice, as an argument of the call and as the visible text, and each
        // place has its own escaping.
        line("<h3><a href=\"javascript:void(0);\" onClick=\"" +
             handlerCall("app.kategoriKonten",
                         {fieldText(category, "id_kategori"), "1", idDept, name}) +
             handlerEnd + "\">" + htmlEscape(name) + "</a></h3>");
        line("<ul>");
        // A category without sub-categories still gets its box, with an empty list under the
        // heading.
        for (const Json& sub : fieldArray(category, "data_sub_kategori")) {
            const std::string subName = fieldText(sub, "nama_sub_kategori");
            line("<li><a href=\"javascript:void(0);\" onClick=\"" +
                 handlerCall("app.subKategoriKonten",
                             {fieldText(sub, "id_sub_kategori"), "1", idDept, subName}) +
                 handlerEnd + "\">" + htmlEscape(subName) + "</a></li>");
        }
        line("</ul>");
        line("</div>");
        line("</div>");
    }
    return boxes;
}

}  // namespace

std::string renderCategoryPage(const Json& categoryJson) {
    const Json& departments = fieldArray(categoryJson, "data_departemen");
    PageText page;
    page.append(pageHead(SheetSet::K, "Kategori Buku", kBoxRules));
    page.line("<body>");
    page.line("<div id=\"overlay\"></div>");
    page.line("<div class=\"kategori-wrapper\">");
    page.line("<div class=\"container\">");
    page.line("<div class=\"row\">");
    page.line("<ol class=\"breadcrumb\">");
    page.line("<li class=\"breadcrumb-item\"><a href=\"#\" onClick=\"app.back()\">Home</a></li>");
    page.line("<li class=\"breadcrumb-item active\">Kategori</li>");
    page.line("</ol>");
    page.line("</div>");
    page.line("<div class=\"row top-area\">");
    page.line("<div class=\"col-sm-12\">");
    page.line("<ul class=\"list-unstyled\">");
    page.line("<li><p>Jenis Konten</p></li>");
    page.line("<li class=\"col-sm-3\">");
    page.line("<div class=\"form-group\">");
    page.line("<select class=\"select-category\" name=\"state\">");
    for (const Json& department : departments) {
        // Skipped departments simply have no option; an answer where none passes gives an empty
        // selector, not an error.
        if (listedInSelector(department)) {
            page.line("<option value=\"" + htmlEscape(fieldText(department, "id_departemen")) +
                      "\">" + htmlEscape(fieldText(department, "nama_departemen")) + "</option>");
        }
    }
    page.line("</select>");
    page.line("</div>");
    page.line("</li>");
    page.line("</ul>");
    page.line("</div>");
    page.line("</div>");
    // departmentSwitchScript finds this element by its id and replaces what is inside it, so the
    // id must stay the same in both places.
    page.line("<div class=\"row\" id=\"categoryContainer\">");
    // front() on an empty array is undefined, hence the check; the container then stays empty. The
    // department is the first of the answer, whether or not the selector lists it.
    if (!departments.empty()) {
        page.append(categoryBoxes(departments.front(), false));
    }
    page.line("</div>");
    page.line("</div>");
    page.line("</div>");
    page.append(footerScripts(ScriptSet::Category));
    // The tag needs a line of its own: withContentPolicy gives the nonce only to a line that is
    // exactly this tag or a script file's. The block also has to follow the scripts that define $
    // and select2.
    page.line("<script>");
    page.line("$(document).ready(function () {");
    page.line("    $('.select-category').select2({width: '100%'});");
    page.line("    $('.select-category').on('change', function () {");
    page.line("        var id = $(this).find('option:selected').val();");
    page.line("        var text = $(this).find('option:selected').text();");
    page.line("        app.changeDept(id,text);");
    page.line("    });");
    page.line("});");
    page.line("</script>");
    page.line("</body>");
    page.line("</html>");
    return std::move(page).str();
}

std::vector<std::string> departmentFragments(const Json& categoryJson) {
    std::vector<std::string> fragments;
    for (const Json& department : fieldArray(categoryJson, "data_departemen")) {
        // The flag must match the one in departmentSwitchScript, or the hashes taken from these
        // fragments would not fit the handlers that arrive.
        fragments.push_back(categoryBoxes(department, true));
    }
    return fragments;
}

std::optional<std::string> departmentSwitchScript(const Json& categoryJson,
                                                  std::string_view idDept) {
    const Json& departments = fieldArray(categoryJson, "data_departemen");
    if (departments.empty()) {
        return std::nullopt;
    }
    std::string fragment;
    for (const Json& department : departments) {
        // Ids are compared as text, so a JSON number 7 matches "7". The loop runs on after a
        // match, so of two departments with one id the later is shown.
        if (fieldText(department, "id_departemen") == idDept) {
            fragment = categoryBoxes(department, true);
        }
    }
    // The markup sits inside a single-quoted script string, which an unescaped quote in a name
    // would end early. An empty fragment clears the container.
    return "$(\"#categoryContainer\").html('" + scriptStringEscape(fragment) + "');";
}

}  // namespace library::pages
