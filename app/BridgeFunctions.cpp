/*
 * Describes the functions that pages can call on `app` and generates the JavaScript that defines
 * them. One table is the source for both uses: bridgeFunctions returns it, and bridgeScript turns
 * each row into a function that converts its arguments and hands them to send. A message carries
 * its name, a string with one type letter per argument ('s' for text, 'i' for integer) and the
 * argument values. Letters and values must stay in step, so both are written in the same pass over
 * a row.
 */
#include "app/BridgeFunctions.h"

namespace library {

namespace {

using Type = BridgeFunction::Type;
using Source = BridgeFunction::Argument::Source;

BridgeFunction::Parameter text(std::string_view name) {
    return {name, Type::Text};
}
BridgeFunction::Parameter integer(std::string_view name) {
    return {name, Type::Integer};
}
// The index counts from zero in the function's own parameter list, which lets a row reorder what
// the page passes.
BridgeFunction::Argument parameter(int index) {
    return {Source::Parameter, index, {}, 0};
}
BridgeFunction::Argument fixedText(std::string_view value) {
    return {Source::FixedText, -1, value, 0};
}
BridgeFunction::Argument fixedInteger(int value) {
    return {Source::FixedInteger, -1, {}, value};
}

// A function whose message has its own name and carries its parameters in their order.
BridgeFunction plain(std::string_view function, std::vector<BridgeFunction::Parameter> parameters) {
    std::vector<BridgeFunction::Argument> arguments;
    for (int i = 0; i < static_cast<int>(parameters.size()); ++i) {
        arguments.push_back(parameter(i));
    }
    // The parameters are moved only now because the loop above still needs their count.
    return {function, std::move(parameters), function, std::move(arguments)};
}

}  // namespace

const std::vector<BridgeFunction>& bridgeFunctions() {
    // Built once, on the first call, and shared afterwards. The rows hold string views, so names
    // and fixed texts must be literals or otherwise outlive the table. Where a row lists indices,
    // they give the message order: kategoriKonten called with ('7', '2', '3', 'Novel') sends ['3',
    // '7', '2', 'Novel'].
    static const std::vector<BridgeFunction> functions = {
        {"executeLogin",
         {text("Username"), text("Password")},
         "login",
         {parameter(0), parameter(1)}},
        {"forgotPass", {}, "forgotPass", {fixedText("forgotPass")}},
        plain("forgotPassRequest", {text("email")}),
        plain("detail", {text("id_konten")}),
        plain("loadMore", {}),
        plain("homeDetail", {text("id_homepage"), text("judul_section")}),
        plain("back", {}),
        plain("loadKategori", {}),
        plain("changeDept", {text("id"), text("dept")}),
        {"kategoriKonten",
         {text("id_kategori"), text("page"), text("id_dept"), text("nama_kategori")},
         "kategoriKonten",
         {parameter(2), parameter(0), parameter(1), parameter(3)}},
        plain("backKategori", {}),
        plain("backToSection", {}),
        plain("backToCategory", {}),
        plain("backToChart", {}),
        plain("backToSearch", {}),
        {"subKategoriKonten",
         {text("id_sub_kategori"), text("page"), text("id_dept"), text("nama_sub_kategori")},
         "subKategoriKonten",
         {parameter(2), parameter(0), parameter(1), parameter(3)}},
        plain("detailFromSection", {text("id_konten")}),
        plain("detailFromCategory", {text("id_konten")}),
        plain("detailFromChart", {text("id_konten")}),
        plain("detailFromSearch", {text("id_konten")}),
        plain("topChart", {}),
        plain("loadMoreChart", {integer("PageIndex")}),
        plain("lastRead", {}),
        plain("loadMoreLastRead", {integer("PageIndex")}),
        plain("lastView", {}),
        plain("loadMoreLastView", {integer("PageIndex")}),
        {"searching",
         {text("keyword"), text("searchConcept")},
         "searching",
         {parameter(0), parameter(1), fixedInteger(1)}},
        {"searchResult",
         {text("keyword"), text("field"), integer("pageIndex")},
         "searching",
         {parameter(0), parameter(1), parameter(2)}},
        plain("openBanner", {text("url")}),
        {"registerPage", {}, "register", {}},
        plain("baca", {text("id_konten")}),
        plain("bacaSection", {text("id_konten")}),
        plain("bacaKalimat", {text("id_konten"), text("halaman")}),
        plain("logout", {}),
        plain("account", {}),
    };
    return functions;
}

std::string bridgeScript(std::string_view channelLibrary) {
    std::string script(channelLibrary);
    // The leading semicolon closes whatever statement the library text ends with. A page that
    // already has `app` keeps it, so running the script twice does not replace the bridge or lose
    // its queue. asText turns null and undefined into '' but 0 into '0'; asInteger cuts 3.7 to 3,
    // gives 0 for 'abc', and wraps values beyond 32 bits.
    script += R"JS(
;(function () {
    'use strict';
    if (window.app) {
        return;
    }
    var bridge = null;
    var waiting = [];
    function send(name, types, args) {
        if (bridge) {
            bridge.post(name, types, args);
        } else {
            waiting.push([name, types, args]);
        }
    }
    function asText(value) {
        return value === undefined || value === null ? '' : String(value);
    }
    function asInteger(value) {
        var number = Number(value);
        return isFinite(number) ? (number | 0) : 0;
    }
    window.app = {
)JS";
    // The searching row, for example, becomes searching: function (keyword, searchConcept) {
    // send('searching', 'ssi', [asText(keyword), asText(searchConcept), 1]); }. Names go into the
    // script unchanged, so they must be valid JavaScript identifiers, and a parameter must not be
    // called send, asText or asInteger, which would hide the helper.
    for (const BridgeFunction& function : bridgeFunctions()) {
        script += "        ";
        script += function.function;
        script += ": function (";
        for (std::size_t i = 0; i < function.parameters.size(); ++i) {
            script += i == 0 ? "" : ", ";
            script += function.parameters[i].name;
        }
        script += ") { send('";
        script += function.message;
        script += "', '";
        // Collected separately because the type letters come before the values in the generated
        // call, while both are found in one loop.
        std::string values;
        for (const auto& argument : function.arguments) {
            if (!values.empty()) {
                values += ", ";
            }
            switch (argument.source) {
                case Source::Parameter: {
                    // at() throws for an index outside the parameter list, including the default
                    // -1, so a wrong row fails here instead of producing a broken script.
                    const auto& parameter = function.parameters.at(argument.parameter);
                    const bool isText = parameter.type == Type::Text;
                    script += isText ? 's' : 'i';
                    values += isText ? "asText(" : "asInteger(";
                    values += parameter.name;
                    values += ")";
                    break;
                }
                case Source::FixedText:
                    script += 's';
                    // The text is quoted but not escaped, so a fixed text must not contain a
                    // quote, a backslash or a line break.
                    values += "'" + std::string(argument.text) + "'";
                    break;
                case Source::FixedInteger:
                    script += 'i';
                    values += std::to_string(argument.integer);
                    break;
            }
        }
        script += "', [" + values + "]); },\n";
    }
    // Without Qt's transport object, connect returns and calls stay queued. Otherwise bridge is
    // set before the queue is replayed, in call order, and later calls go straight through.
    script += R"JS(    };
    function connect() {
        if (typeof qt === 'undefined' || !qt.webChannelTransport) {
            return;
        }
        new QWebChannel(qt.webChannelTransport, function (channel) {
            bridge = channel.objects.bridge;
            var queued = waiting;
            waiting = [];
            queued.forEach(function (call) { bridge.post(call[0], call[1], call[2]); });
        });
    }
    connect();
})();
)JS";
    return script;
}

}  // namespace library
