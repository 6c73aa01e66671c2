/*
 * Turns the text of a request into a JSON object whose members have been matched against the
 * caller's rules. readBody() parses under a depth limit, refuses control characters at every
 * level, checks each member's name and type, and last looks for required members that are absent.
 * A refusal leaves as RequestRefused with status 400, and the first fault found ends the check.
 * Strings with control characters and unknown names go through escapedText() before a message
 * quotes them.
 */
#include "studio/request_body.h"

#include <cmath>

namespace studio {

namespace {

constexpr int kMaxDepth = 8;

// Length of the valid UTF-8 sequence at `at`, or 0.
size_t utf8Length(const std::string& s, size_t at) {
    // Past the end this gives 0, which lies in no continuation range, so a sequence cut off by the
    // end of the text is invalid without a separate length check.
    const auto byte = [&](size_t i) { return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u; };
    const unsigned c = byte(at);
    const auto follows = [&](size_t i, unsigned lo, unsigned hi) { return byte(i) >= lo && byte(i) <= hi; };
    if (c < 0x80) return 1;
    // C0 and C1 could only begin overlong forms of ASCII, so two-byte sequences start at C2.
    if (c >= 0xC2 && c <= 0xDF) return follows(at + 1, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // The second byte is narrowed after E0, against overlong forms, and after ED, against
        // surrogates: ED A0 80 gives 0 because A0 is above 9F.
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
        return follows(at + 1, lo, hi) && follows(at + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // The same after F0 for overlong forms; after F4 it stops at U+10FFFF.
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
        return follows(at + 1, lo, hi) && follows(at + 2, 0x80, 0xBF) && follows(at + 3, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// The cast matters where char is signed: bytes of UTF-8 sequences would be negative there and pass
// for controls.
bool holdsControl(const std::string& s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

// Names and strings of the page are never text with control characters; one
// would also be cut or hidden in the messages that quote it.
void refuseControls(const nlohmann::json& v, const std::string& where) {
    if (v.is_string() && holdsControl(v.get_ref<const std::string&>()))
        throw RequestRefused(400, where + " holds a control character: \"" + escapedText(v.get<std::string>()) + "\"");
    if (v.is_object())
        for (auto it = v.begin(); it != v.end(); ++it) {
            // The key is checked before it becomes part of the place named in deeper messages.
            if (holdsControl(it.key()))
                throw RequestRefused(400, "field name \"" + escapedText(it.key()) + "\" holds a control character");
            refuseControls(it.value(), "field \"" + it.key() + "\"");
        }
    // Elements have no name of their own, so a fault in a list is reported under the field that
    // holds it.
    if (v.is_array())
        for (const nlohmann::json& e : v) refuseControls(e, where);
}

const char* typeWord(Expect type) {
    switch (type) {
        case Expect::String: return "a string";
        case Expect::Integer: return "a whole number";
        case Expect::Boolean: return "true or false";
        case Expect::StringOrNull: return "a string or null";
        case Expect::KeyList: return "a list of keys, each {layer, member, frame}";
    }
    return "";
}

bool isKeyList(const nlohmann::json& v) {
    if (!v.is_array() || v.size() > 10000) return false;
    for (const nlohmann::json& k : v) {
        // Exactly three members, together with the three names below, leaves no room for an
        // unknown one.
        if (!k.is_object() || k.size() != 3) return false;
        // contains() comes before each lookup, since [] on a const object requires the key to
        // exist.
        if (!k.contains("layer") || !k["layer"].is_string() || !k.contains("member") || !k["member"].is_string() ||
            !k.contains("frame") || !k["frame"].is_number() || !std::isfinite(k["frame"].get<double>()))
            return false;
    }
    return true;
}

bool hasType(const nlohmann::json& v, Expect type) {
    switch (type) {
        case Expect::String: return v.is_string();
        // A float with a whole value counts too: 3.0 passes, 2.5 does not. The bound below 1e9
        // applies to floats only, and the value keeps its float form in the body.
        case Expect::Integer: return v.is_number_integer() || (v.is_number_float() && std::floor(v.get<double>()) == v.get<double>() && std::fabs(v.get<double>()) < 1e9);
        case Expect::Boolean: return v.is_boolean();
        case Expect::StringOrNull: return v.is_string() || v.is_null();
        case Expect::KeyList: return isKeyList(v);
    }
    return false;
}

}  // namespace

std::string escapedText(const std::string& text, bool controls) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t at = 0; at < text.size();) {
        const size_t n = utf8Length(text, at);
        const unsigned char c = static_cast<unsigned char>(text[at]);
        // Only one byte is escaped before the scan resumes, so valid text after a bad byte
        // survives: the bytes E2 28 become \xE2 followed by "(".
        if (n == 0 || (controls && n == 1 && (c < 0x20 || c == 0x7F))) {
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
            ++at;
        } else {
            out.append(text, at, n);
            at += n;
        }
    }
    return out;
}

nlohmann::json readBody(const std::string& text, const std::vector<MemberRule>& members) {
    nlohmann::json body;
    try {
        // Deep nesting would be printed (in the refusal) recursively, past the
        // thread's stack; the page's bodies are flat.
        const auto shallow = [](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
            // Not a parse_error, so it passes the catch below and keeps its own message.
            if (depth > kMaxDepth)
                throw RequestRefused(400, "the request body nests deeper than " + std::to_string(kMaxDepth) + " levels");
            return true;
        };
        // An empty text stands for {}, so a request without required fields needs no body.
        body = nlohmann::json::parse(text.empty() ? std::string("{}") : text, shallow);
    } catch (const nlohmann::json::parse_error& e) {
        throw RequestRefused(400, std::string("the request body is not JSON: ") + e.what());
    }
    if (!body.is_object()) throw RequestRefused(400, "the request body must be a JSON object");
    refuseControls(body, "the body");
    std::string known;
    for (const MemberRule& m : members) known += std::string(known.empty() ? "" : ", ") + m.name;
    for (auto it = body.begin(); it != body.end(); ++it) {
        const MemberRule* rule = nullptr;
        for (const MemberRule& m : members)
            if (it.key() == m.name) rule = &m;
        if (!rule)
            throw RequestRefused(400, "unknown field \"" + escapedText(it.key()) + "\"; this request takes " +
                                          (known.empty() ? std::string("no fields") : known));
        if (!hasType(it.value(), rule->type))
            throw RequestRefused(400, std::string("field \"") + rule->name + "\" must be " + typeWord(rule->type) +
                                          ", not " + it.value().dump());
    }
    // Presence is what counts: a required string-or-null field may be null but must be there.
    for (const MemberRule& m : members)
        if (m.required && !body.contains(m.name))
            throw RequestRefused(400, std::string("field \"") + m.name + "\" is missing");
    return body;
}

}  // namespace studio
