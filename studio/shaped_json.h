// Writing a composition back in the shape a person gave it: what did not change
// is copied from the text it was read from (spacing, comments, number forms),
// what changed is written in place, and new values are laid out as a person
// writes them (short lists of numbers on one line).
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace studio {

// `value` laid out fresh: objects indented by two, a list of plain values (or
// of short lists) on one line while it fits.
std::string freshJsonText(const nlohmann::ordered_json& value);

// `value` written over `original`, the text `originalValue` was read from (JSON
// with comments allowed). An unchanged value gives `original` byte for byte.
// Nothing when the text so written would not read back as `value` (a key given
// twice, say): a caller then lays the value out afresh rather than save it wrong.
std::optional<std::string> shapedJsonText(const std::string& original, const nlohmann::ordered_json& originalValue,
                                          const nlohmann::ordered_json& value);

}  // namespace studio
