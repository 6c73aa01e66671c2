// Bodies of the page's requests: one JSON object whose members are all known and
// of the expected type. Anything else is refused with a message naming the fault.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace studio {

// A request the server refuses; `status` is the HTTP status to answer with.
struct RequestRefused : std::runtime_error {
    int status;
    RequestRefused(int code, const std::string& what) : std::runtime_error(what), status(code) {}
};

// KeyList: [{layer: string, member: string, frame: number}, ...], at most 10000.
enum class Expect { String, Integer, Boolean, StringOrNull, KeyList };

struct MemberRule {
    const char* name;
    Expect type;
    bool required;
};

// `text` fit for a message: each byte that is not part of valid UTF-8 (and, when
// `controls`, each control character) written as \xNN.
std::string escapedText(const std::string& text, bool controls = true);

// Throws RequestRefused(400) for text that is not such an object, or that holds
// a control character in a name or a string.
nlohmann::json readBody(const std::string& text, const std::vector<MemberRule>& members);

}  // namespace studio
