/*
 * Turns a typed colour into 8-bit channels by trying a table of names, then #rrggbb, then three
 * decimals between commas. Text that fits none gives nullopt without a reason. The list of names
 * for messages is built from the same table, so a name added there is both accepted and shown.
 */
#include "composition/color_parse.h"

#include <cctype>
#include <cstdlib>
#include <vector>

#include "composition/text_match.h"

namespace vshot {
namespace {

struct NamedColor {
    const char* name;
    Rgb rgb;
};

const NamedColor kNames[] = {
    {"black", {0, 0, 0}},       {"white", {255, 255, 255}}, {"grey", {128, 128, 128}},
    {"gray", {128, 128, 128}},  {"red", {255, 0, 0}},       {"green", {0, 255, 0}},
    {"blue", {0, 0, 255}},      {"yellow", {255, 255, 0}},  {"cyan", {0, 255, 255}},
    {"magenta", {255, 0, 255}},
};

// Takes one to three digits and nothing else, so signs, spaces and empty parts are refused and
// atoi cannot overflow: "255" passes, "256" and "0255" do not.
std::optional<int> channel(const std::string& s) {
    if (s.empty() || s.size() > 3) return std::nullopt;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    int v = std::atoi(s.c_str());
    if (v > 255) return std::nullopt;
    return v;
}

}  // namespace

std::optional<Rgb> parseColor(const std::string& text) {
    std::string t = lowered(text);
    for (const NamedColor& n : kNames)
        if (t == n.name) return n.rgb;
    if (t.size() == 7 && t[0] == '#') {
        for (size_t i = 1; i < 7; ++i)
            if (!std::isxdigit(static_cast<unsigned char>(t[i]))) return std::nullopt;
        // "#ff8000" gives byte(1) = 255, byte(3) = 128 and byte(5) = 0. The digits are checked
        // first because strtoul would stop silently at a bad one.
        auto byte = [&](size_t at) { return uint8_t(std::strtoul(t.substr(at, 2).c_str(), nullptr, 16)); };
        return Rgb{byte(1), byte(3), byte(5)};
    }
    const std::vector<std::string> parts = splitAt(t, ',');
    if (parts.size() != 3) return std::nullopt;
    Rgb rgb;
    uint8_t* out[3] = {&rgb.red, &rgb.green, &rgb.blue};
    for (int i = 0; i < 3; ++i) {
        std::optional<int> v = channel(parts[size_t(i)]);
        if (!v) return std::nullopt;
        *out[i] = uint8_t(*v);
    }
    return rgb;
}

std::string colorForms() {
    std::string names;
    for (const NamedColor& n : kNames) names += std::string(names.empty() ? "" : "/") + n.name;
    return "a name (" + names + "), #rrggbb, or r,g,b with each channel 0-255";
}

}  // namespace vshot
