// The effect parameters a composition file may set, by settings field name, with
// what each accepts. Built from the effect's control table.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vshot {

enum class ParamKind { Number, Popup, Checkbox, Color, Layer };

struct ParamInfo {
    std::string field;  // settings field name ("fogColor" for the colour)
    std::string name;   // as the plug-in registers it: "Fog Color"
    int index = 0;      // in the host's parameter list
    ParamKind kind = ParamKind::Number;
    double validMin = 0, validMax = 0;  // numbers
    std::vector<std::string> choices;   // popups, in choice-number order from 1
    // As the registered default, in a composition's value form: the number,
    // the choice number, 0/1, the colour's bytes; layers -1.
    std::array<double, 3> defaultValue{};
};

using ParamCatalog = std::vector<ParamInfo>;

// Made once from the control table on first use; everything that reads values
// against the controls is handed this one.
const ParamCatalog& paramCatalog();
const ParamInfo* findParam(const ParamCatalog& catalog, const std::string& field);
// The field name closest to a misspelt one, or "" when none is close.
std::string closestParam(const ParamCatalog& catalog, const std::string& field);

}  // namespace vshot
