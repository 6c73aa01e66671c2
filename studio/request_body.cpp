#include "studio/request_body.h"

#include <cmath>

namespace studio {

namespace {

constexpr int kMaxDepth = 8;

const char* typeWord(Expect type) {
    switch (type) {
        case Expect::String: return "a string";
        case Expect::Integer: return "a whole number";
        case Expect::Boolean: return "true or false";
        case Expect::StringOrNull: return "a string or null";
    }
    return "";
}

bool hasType(const nlohmann::json& v, Expect type) {
    switch (type) {
        case Expect::String: return v.is_string();
        case Expect::Integer: return v.is_number_integer() || (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>() && std::fabs(v.get<double>()) < 1e9);
        case Expect::Boolean: return v.is_boolean();
        case Expect::StringOrNull: return v.is_string() || v.is_null();
    }
    return false;
}

}  // namespace

nlohmann::json readBody(const std::string& text, std::initializer_list<MemberRule> members) {
    nlohmann::json body;
    try {
        // Deep nesting would be printed (in the refusal) recursively, past the
        // thread's stack; the page's bodies are flat.
        const auto shallow = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            if (depth > kMaxDepth)
                throw RequestRefused(400, "the request body nests deeper than " + std::to_string(kMaxDepth) + " levels");
            return true;
        };
        body = nlohmann::json::parse(text.empty() ? std::string("{}") : text, shallow);
    } catch (const nlohmann::json::parse_error& e) {
        throw RequestRefused(400, std::string("the request body is not JSON: ") + e.what());
    }
    if (!body.is_object()) throw RequestRefused(400, "the request body must be a JSON object");
    std::string known;
    for (const MemberRule& m : members) known += std::string(known.empty() ? "" : ", ") + m.name;
    for (auto it = body.begin(); it != body.end(); ++it) {
        const MemberRule* rule = nullptr;
        for (const MemberRule& m : members)
            if (it.key() == m.name) rule = &m;
        if (!rule)
            throw RequestRefused(400, "unknown field \"" + it.key() + "\"; this request takes " +
                                          (known.empty() ? std::string("no fields") : known));
        if (!hasType(it.value(), rule->type))
            throw RequestRefused(400, std::string("field \"") + rule->name + "\" must be " + typeWord(rule->type) +
                                          ", not " + it.value().dump());
    }
    for (const MemberRule& m : members)
        if (m.required && !body.contains(m.name))
            throw RequestRefused(400, std::string("field \"") + m.name + "\" is missing");
    return body;
}

}  // namespace studio
