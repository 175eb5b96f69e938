#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace library {

// One function of the pages' `app` object and the message it sends.
struct BridgeFunction {
    enum class Type { Text, Integer };
    struct Parameter {
        std::string_view name;
        Type type;
    };
    // Where a message argument comes from: a parameter (by index) or a fixed value.
    struct Argument {
        enum class Source { Parameter, FixedText, FixedInteger };
        Source source;
        int parameter = -1;
        std::string_view text;
        int integer = 0;
    };

    std::string_view function;
    std::vector<Parameter> parameters;
    std::string_view message;
    std::vector<Argument> arguments;
};

// Every function of `app`, in declaration order.
const std::vector<BridgeFunction>& bridgeFunctions();

// The script that defines `window.app` in every page: each function posts its message over the
// web channel; calls made before the channel is ready are queued and sent once it is.
// `channelLibrary` is the text of qwebchannel.js.
std::string bridgeScript(std::string_view channelLibrary);

}  // namespace library
