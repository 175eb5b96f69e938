/*
 * Turns the command line into ServerOptions and holds the help text. parseOptions walks the
 * arguments once, splits "--name=value", handles the switches itself and passes each other option
 * to a setter found by name. The parse helpers check single values and throw
 * std::invalid_argument; the rule that spans two options is checked after the walk.
 */
#include "server/ServerOptions.h"

#include <charconv>
#include <functional>
#include <map>
#include <stdexcept>

namespace reference_service {

namespace {

// Accepts the whole text or throws: "8080" passes, while "8080x" stops early, "70000" is out of
// range and "99999999999" overflows int. 0 is allowed and means any free port.
int parsePort(const std::string& text) {
    int port = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || port < 0 ||
        port > 65535) {
        throw std::invalid_argument("--port needs a number from 0 to 65535, got \"" + text + "\"");
    }
    return port;
}

// The match is exact and case-sensitive, so "Full" is refused.
DemoSize parseDemo(const std::string& text) {
    if (text == "small") {
        return DemoSize::Small;
    }
    if (text == "full") {
        return DemoSize::Full;
    }
    throw std::invalid_argument("--demo is small or full, got \"" + text + "\"");
}

// Checks the form only, one to three digits, and keeps the code as text because the version check
// answers it as a string. "7" passes as well as "300"; "-1" and "2000" do not.
std::string parseVersionAnswer(const std::string& text) {
    const bool digits = !text.empty() && text.size() <= 3 &&
                        text.find_first_not_of("0123456789") == std::string::npos;
    if (!digits) {
        throw std::invalid_argument(
            "--version-answer needs a numeric code such as 200, 300 or 500");
    }
    return text;
}

}  // namespace

ServerOptions parseOptions(const std::vector<std::string>& arguments) {
    ServerOptions options;
    using Setter = std::function<void(const std::string&)>;
    // The setters write into the local options by reference, so this map must not outlive the
    // call. A plain option given twice keeps its last value. A new option that takes a value needs
    // only an entry here and a line in usageText.
    const std::map<std::string, Setter> withValue = {
        {"--port", [&](const std::string& v) { options.port = parsePort(v); }},
        {"--data-dir", [&](const std::string& v) { options.dataDir = v; }},
        {"--database", [&](const std::string& v) { options.database = v; }},
        {"--demo", [&](const std::string& v) { options.demo = parseDemo(v); }},
        {"--cert", [&](const std::string& v) { options.certificate = v; }},
        {"--key", [&](const std::string& v) { options.privateKey = v; }},
        {"--version-answer",
         [&](const std::string& v) { options.versionAnswer = parseVersionAnswer(v); }},
        {"--version-url", [&](const std::string& v) { options.versionUrl = v; }},
        {"--version-msg", [&](const std::string& v) { options.versionMessage = v; }},
        {"--fault", [&](const std::string& v) { options.faults.add(v); }},
        {"--fault-file", [&](const std::string& v) { options.faults.watchFile(v); }},
    };

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = arguments[i];
        std::optional<std::string> value;
        // Only the first '=' splits, so "--version-url=/a?b=c" gives the value "/a?b=c". Text that
        // does not begin with "--" is left whole.
        if (const auto equals = name.find('=');
            name.rfind("--", 0) == 0 && equals != std::string::npos) {
            // The value must be copied out before resize cuts it off the name. "--port=" leaves an
            // empty value that still counts as given, so the next argument is not consumed and
            // parsePort refuses the empty text.
            value = name.substr(equals + 1);
            name.resize(equals);
        }
        if (name == "--help" || name == "-h") {
            // Reading goes on after the help switch, so a bad option later in the line still
            // throws.
            options.help = true;
            continue;
        }
        if (name == "--quiet") {
            options.quiet = true;
            continue;
        }
        const auto setter = withValue.find(name);
        if (setter == withValue.end()) {
            throw std::invalid_argument("unknown option \"" + arguments[i] + "\"");
        }
        if (!value) {
            if (i + 1 >= arguments.size()) {
                throw std::invalid_argument(name + " needs a value");
            }
            // The next argument is taken as it stands, even with leading dashes: "--port --quiet"
            // hands "--quiet" to parsePort, which throws. Advancing i keeps the value from being
            // read as an option itself.
            value = arguments[++i];
        }
        setter->second(*value);
    }
    // Checked after the loop because the two options may come in either order.
    if (options.certificate.has_value() != options.privateKey.has_value()) {
        throw std::invalid_argument("--cert and --key go together");
    }
    return options;
}

// The defaults named in this text are typed by hand, so a changed default in ServerOptions must be
// changed here too. The raw string ends at the first closing parenthesis followed by a double
// quote, so the text must not contain that pair.
std::string usageText() {
    return R"(Usage: reference-service [options]

Stands in for the online library service on this computer only (127.0.0.1).

Options:
  --port N               listen on port N (default 8765); 0 picks a free port.
                         The bound port is always the first line of standard output.
  --data-dir DIR         the service's data folder: pictures and uploads
                         (default ./reference-service-data, created when missing)
  --database FILE        the SQLite database, created and seeded on first start
                         (default DIR/library.sqlite)
  --demo small|full      demo data set: small (few short books, for tests) or full (default)
  --cert FILE --key FILE serve HTTPS with this PEM certificate and private key
                         (default: plain HTTP)
  --version-answer CODE  the version check's code: 200 (default), 300 (update offered),
                         or any other code (the client must not run)
  --version-url URL      the update address sent with 300; a value starting with "/" is
                         joined to the address the request came to (default /download/)
  --version-msg TEXT     the version check's msg (default chosen by the code)
  --fault PATH:KIND      misbehave on PATH, for tests; repeatable. PATH is exact, or a prefix
                         when it ends in '*' ("*" alone: every path). KIND is one of
                           latency:MS    wait MS milliseconds before answering
                           status:CODE   answer HTTP status CODE (400-599)
                           not-json      answer 200 with a body that is not JSON
                           drop          announce the full answer, send half, close the connection
                           bandwidth:KBPS send the body at KBPS kilobytes a second
                           close         close the connection at once, answering nothing
                           auth-failed   answer code "500" with msg "Auth Failed"
  --fault-file FILE      more --fault rules, one a line, read again at every request: the
                         faults change while the service runs (a missing file holds none)
  --quiet                do not log requests on standard error
  --help, -h             show this text and exit

Demo member: demo@perpustakaan.example, password Baca2026.
)";
}

}  // namespace reference_service
