#pragma once

// The request shapes of the service's endpoints: what every request the client sends must look
// like on the wire (method, path, body kind, form fields in their order with their fixed values,
// and the service headers in their order with their values), and the check of one recorded
// request against them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/LoopbackHttpServer.h"

namespace library::testing {

enum class BodyKind { None, Form, Json };
// none; CLIENTID, OS, UUID; the login's OS, CLIENTID, UUID; all six.
enum class HeaderSet { None, Three, Login, Six };

struct Field {
    std::string name;
    std::optional<std::string> value;  // fixed value, when the request always sends the same
};

struct Shape {
    std::string method;
    std::string path;
    bool pathIsPrefix = false;  // the path is followed by a name of the answer's
    BodyKind body = BodyKind::None;
    std::vector<Field> fields;
    HeaderSet headers = HeaderSet::None;
};

// The values the service headers carry in this run.
struct HeaderValues {
    std::string clientId;
    std::string uuid;
    std::string key;
    std::string userId;
    std::string userLevel;
};

inline std::string percentDecoded(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size()) {
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The fields of a form body, in order: name and decoded value.
inline std::vector<std::pair<std::string, std::string>> formFields(const std::string& body) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::size_t at = 0;
    while (at <= body.size() && !body.empty()) {
        const std::size_t end = std::min(body.find('&', at), body.size());
        const std::string pair = body.substr(at, end - at);
        const std::size_t equals = pair.find('=');
        fields.emplace_back(
            percentDecoded(pair.substr(0, equals)),
            equals == std::string::npos ? std::string() : percentDecoded(pair.substr(equals + 1)));
        at = end + 1;
    }
    return fields;
}

inline std::string pathOf(const RawRequest& request) {
    const std::string target = request.target();
    return target.substr(0, target.find('?'));
}

// The service headers of the request (any of the six names, written as the service spells them),
// in their order, with their values.
inline std::vector<std::pair<std::string, std::string>> serviceHeaders(const RawRequest& request) {
    static const std::vector<std::string> names = {"CLIENTID", "OS",     "UUID",
                                                   "KEY",      "USERID", "USERLEVEL"};
    std::vector<std::pair<std::string, std::string>> found;
    for (const std::string& line : request.headerLines) {
        const std::string name = line.substr(0, line.find(':'));
        for (const std::string& wanted : names) {
            // Any letter case counts as the header, so a wrongly spelt one shows up as a mismatch.
            if (name.size() == wanted.size() &&
                std::equal(name.begin(), name.end(), wanted.begin(),
                           [](char a, char b) { return std::toupper(a) == b; })) {
                const std::size_t colon = line.find(':');
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') {
                    value.erase(0, 1);
                }
                found.emplace_back(name, value);
            }
        }
    }
    return found;
}

inline std::vector<std::pair<std::string, std::string>> expectedHeaders(HeaderSet set,
                                                                        const HeaderValues& v) {
    switch (set) {
        case HeaderSet::None:
            return {};
        case HeaderSet::Three:
            return {{"CLIENTID", v.clientId}, {"OS", "WIN"}, {"UUID", v.uuid}};
        case HeaderSet::Login:
            return {{"OS", "WIN"}, {"CLIENTID", v.clientId}, {"UUID", v.uuid}};
        case HeaderSet::Six:
            return {{"CLIENTID", v.clientId}, {"OS", "WIN"},        {"UUID", v.uuid},
                    {"KEY", v.key},           {"USERID", v.userId}, {"USERLEVEL", v.userLevel}};
    }
    return {};
}

// The names of the rows the request's method and path belong to.
inline std::vector<std::string> rowsOf(const std::map<std::string, Shape>& table,
                                       const RawRequest& request) {
    std::vector<std::string> rows;
    const std::string path = pathOf(request);
    for (const auto& [name, shape] : table) {
        const bool samePath = shape.pathIsPrefix
                                  ? path.size() > shape.path.size() && path.starts_with(shape.path)
                                  : path == shape.path;
        if (samePath && request.method() == shape.method) {
            rows.push_back(name);
        }
    }
    return rows;
}

// Checks one request against its row; failures name the request.
inline void expectShape(const Shape& shape, const RawRequest& request, const HeaderValues& values) {
    SCOPED_TRACE(request.requestLine);
    EXPECT_EQ(request.target(), pathOf(request)) << "no query string";
    EXPECT_EQ(serviceHeaders(request), expectedHeaders(shape.headers, values));
    const std::optional<std::string> type = request.header("Content-Type");
    switch (shape.body) {
        case BodyKind::None:
            EXPECT_TRUE(request.body.empty());
            EXPECT_FALSE(type.has_value());
            break;
        case BodyKind::Json: {
            EXPECT_EQ(type, "application/json; charset=utf-8");
            const auto document = nlohmann::ordered_json::parse(request.body, nullptr, false);
            EXPECT_TRUE(document.is_object() && document.contains("id_konten") &&
                        document.contains("data"))
                << request.body;
            break;
        }
        case BodyKind::Form: {
            EXPECT_EQ(type, "application/x-www-form-urlencoded");
            const auto fields = formFields(request.body);
            std::vector<std::string> names;
            for (const auto& field : fields) {
                names.push_back(field.first);
            }
            std::vector<std::string> expectedNames;
            for (const Field& field : shape.fields) {
                expectedNames.push_back(field.name);
            }
            EXPECT_EQ(names, expectedNames) << request.body;
            for (std::size_t i = 0; i < fields.size() && i < shape.fields.size(); ++i) {
                if (shape.fields[i].value) {
                    EXPECT_EQ(fields[i].second, *shape.fields[i].value) << fields[i].first;
                }
            }
            break;
        }
    }
}

}  // namespace library::testing
