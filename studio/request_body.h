// Bodies of the page's requests: one JSON object whose members are all known and
// of the expected type. Anything else is refused with a message naming the fault.
#pragma once

#include <initializer_list>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

namespace studio {

// A request the server refuses; `status` is the HTTP status to answer with.
struct RequestRefused : std::runtime_error {
    int status;
    RequestRefused(int code, const std::string& what) : std::runtime_error(what), status(code) {}
};

enum class Expect { String, Integer, Boolean, StringOrNull };

struct MemberRule {
    const char* name;
    Expect type;
    bool required;
};

// Throws RequestRefused(400) for text that is not such an object.
nlohmann::json readBody(const std::string& text, std::initializer_list<MemberRule> members);

}  // namespace studio
