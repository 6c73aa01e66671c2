/*
 * Turns the registered controls into flat records and prints them as JSON or as an aligned text
 * table. listControls joins definitions, current values, hidden flags and field names by host
 * index and works out which groups enclose each control. It needs the controls in registration
 * order, because a group is known only by its start and end markers. Both printers work from the
 * records alone, taking defaults from the registered definition and current values from the
 * separate value copy.
 */
#include "cli/param_listing.h"

#include <algorithm>

#include "shot/text_match.h"

namespace vcli {
namespace {

using nlohmann::json;

json colorJson(const PF_Pixel& p) {
    return json{{"red", p.red}, {"green", p.green}, {"blue", p.blue}, {"alpha", p.alpha}};
}

bool isSlider(const ListedControl& c) { return c.registered.def.param_type == PF_Param_FIX_SLIDER; }

// The value part of a record in the control's own units; null where a kind carries none.
json valueJson(const PF_ParamDef& def, bool defaultPart) {
    // param_type says which member of the union u holds data, so each kind must read its own
    // member; another member would give meaningless numbers.
    switch (def.param_type) {
        case PF_Param_FIX_SLIDER: return vshot::fixedToUnits(defaultPart ? def.u.fd.dephault : def.u.fd.value);
        case PF_Param_POPUP: return defaultPart ? A_long(def.u.pd.dephault) : def.u.pd.value;
        case PF_Param_CHECKBOX: return (defaultPart ? def.u.bd.dephault : def.u.bd.value) != 0;
        case PF_Param_COLOR: return colorJson(defaultPart ? def.u.cd.dephault : def.u.cd.value);
        case PF_Param_LAYER:
            // A layer has no number to show, so a default of the layer itself gets a word; its
            // current value stays null.
            if (def.layer_default == PF_LayerDefault_MYSELF && defaultPart) return "myself";
            return nullptr;
        default: return nullptr;
    }
}

std::string valueText(const ListedControl& c, bool defaultPart) {
    const PF_ParamDef& def = defaultPart ? c.registered.def : c.value;
    switch (def.param_type) {
        case PF_Param_FIX_SLIDER: return vshot::formatUnits(defaultPart ? def.u.fd.dephault : def.u.fd.value);
        case PF_Param_POPUP: {
            A_long n = defaultPart ? A_long(def.u.pd.dephault) : def.u.pd.value;
            std::vector<std::string> names = vshot::splitChoices(c.registered.choices);
            // Popup numbers count from 1: with the names A, B and C, 2 prints "2 B", while 0 or 4
            // prints the bare number instead of reading outside the list.
            std::string name = n >= 1 && size_t(n) <= names.size() ? " " + names[size_t(n - 1)] : "";
            return std::to_string(n) + name;
        }
        case PF_Param_CHECKBOX: return (defaultPart ? def.u.bd.dephault : def.u.bd.value) ? "on" : "off";
        case PF_Param_COLOR: return vshot::hexColor(defaultPart ? def.u.cd.dephault : def.u.cd.value);
        case PF_Param_LAYER:
            return defaultPart && def.layer_default == PF_LayerDefault_MYSELF ? "myself" : "none";
        default: return "";
    }
}

}  // namespace

std::vector<ListedControl> listControls(const std::vector<vshot::RegisteredControl>& controls,
                                        const std::vector<PF_ParamDef>& values, const std::vector<bool>& hidden,
                                        const std::vector<std::string>& fieldNames) {
    std::vector<ListedControl> out;
    std::vector<std::string> groups;
    // Index 0 is the effect's input layer in an After Effects parameter list, not a control, so
    // the records start at 1 and keep the host's numbering.
    for (size_t i = 1; i < controls.size(); ++i) {
        ListedControl c;
        c.index = int(i);
        c.registered = controls[i];
        // The value, name and hidden lists may be shorter than controls: a control past their end
        // shows its default, has no field and counts as not hidden.
        c.value = i < values.size() ? values[i] : controls[i].def;
        c.field = i < fieldNames.size() ? fieldNames[i] : "";
        c.hidden = i < hidden.size() && hidden[i];
        // An end marker leaves its group before its own path is recorded, and a start marker
        // enters after, so both rows carry the parent's path. For start A, a slider, end A the
        // paths are empty, [A], empty, and the last record has closes = A. An end with no open
        // group pops nothing.
        if (c.registered.def.param_type == PF_Param_GROUP_END && !groups.empty()) {
            c.closes = groups.back();
            groups.pop_back();
        }
        c.group = groups;
        if (c.registered.def.param_type == PF_Param_GROUP_START) groups.push_back(c.registered.def.name);
        out.push_back(std::move(c));
    }
    return out;
}

json controlsJson(const std::vector<ListedControl>& controls) {
    json out = json::array();
    for (const ListedControl& c : controls) {
        const PF_ParamDef& def = c.registered.def;
        const bool slider = isSlider(c);
        json choices = nullptr;
        if (def.param_type == PF_Param_POPUP) choices = vshot::splitChoices(c.registered.choices);
        // Each object has the same keys, with null where a kind has no such value, so a reader
        // need not test for missing keys. The json(...) wrappers give both arms of each ?: one
        // type.
        out.push_back(json{
            {"index", c.index},
            {"name", std::string(def.name)},
            {"kind", vshot::kindName(def.param_type)},
            {"group", c.group},
            {"field", c.field.empty() ? json(nullptr) : json(c.field)},
            {"validMin", slider ? json(vshot::fixedToUnits(def.u.fd.valid_min)) : json(nullptr)},
            {"validMax", slider ? json(vshot::fixedToUnits(def.u.fd.valid_max)) : json(nullptr)},
            {"sliderMin", slider ? json(vshot::fixedToUnits(def.u.fd.slider_min)) : json(nullptr)},
            {"sliderMax", slider ? json(vshot::fixedToUnits(def.u.fd.slider_max)) : json(nullptr)},
            {"default", valueJson(def, true)},
            {"value", valueJson(c.value, false)},
            {"decimals", slider ? json(def.u.fd.precision) : json(nullptr)},
            {"choices", choices},
            {"diskId", def.uu.id},
            {"flags", def.flags},
            {"hidden", c.hidden},
        });
    }
    return out;
}

std::string controlsTable(const std::vector<ListedControl>& controls) {
    const std::vector<std::string> header = {"#",       "name",    "kind", "group", "valid", "slider", "default",
                                             "value",   "dec",     "disk", "flags", "field", "hidden"};
    std::vector<std::vector<std::string>> rows;
    for (const ListedControl& c : controls) {
        const PF_ParamDef& def = c.registered.def;
        const bool slider = isSlider(c);
        std::string name = def.name;
        if (def.param_type == PF_Param_GROUP_END)
            name = "(end of " + c.closes + ")";
        std::string valid, sliderRange;
        if (slider) {
            valid = vshot::formatUnits(def.u.fd.valid_min) + " .. " + vshot::formatUnits(def.u.fd.valid_max);
            sliderRange = vshot::formatUnits(def.u.fd.slider_min) + " .. " + vshot::formatUnits(def.u.fd.slider_max);
        } else if (def.param_type == PF_Param_POPUP) {
            valid = std::to_string(def.u.pd.num_choices) + " choices";
        }
        rows.push_back({std::to_string(c.index), name, vshot::kindName(def.param_type), vshot::joined(c.group, " / "), valid,
                        sliderRange, valueText(c, true), valueText(c, false),
                        slider ? std::to_string(def.u.fd.precision) : "", std::to_string(def.uu.id),
                        def.flags ? std::to_string(def.flags) : "", c.field, c.hidden ? "hidden" : ""});
    }
    // A column is as wide as its longest cell, header included, so the padding subtraction below
    // cannot go under zero. The header, each row and the alignment list must keep the same 13
    // columns in the same order. Widths count bytes, not visible characters.
    std::vector<size_t> width(header.size());
    for (size_t col = 0; col < header.size(); ++col) {
        width[col] = header[col].size();
        for (const auto& row : rows) width[col] = std::max(width[col], row[col].size());
    }
    // Numbers right-aligned, text left-aligned.
    const std::vector<bool> right = {true, false, false, false, false, false, false,
                                     false, true, true, true, false, false};
    auto line = [&](const std::vector<std::string>& cells) {
        std::string s;
        for (size_t col = 0; col < cells.size(); ++col) {
            std::string pad(width[col] - cells[col].size(), ' ');
            s += right[col] ? pad + cells[col] : cells[col] + pad;
            if (col + 1 < cells.size()) s += "  ";
        }
        // Drops the padding after the last filled cell. For a line of blanks find_last_not_of
        // gives npos, npos + 1 wraps to 0, and the whole line is erased.
        s.erase(s.find_last_not_of(' ') + 1);
        return s + "\n";
    };
    std::string out = line(header);
    for (const auto& row : rows) out += line(row);
    return out;
}

}  // namespace vcli
