/*
 * Turns the registered controls into records and writes them as JSON or as text tables.
 * listControls runs first: it joins the lists kept by host index and works out the group nesting.
 * The JSON and table writers read the records it returns, and controlsMatching narrows them by
 * text. Defaults and ranges come from the registered definition, current values from the record's
 * separate `value`.
 */
#include "session/param_listing.h"

#include <algorithm>

#include "composition/text_match.h"
#include "reference/control_reference.h"
#include "reference/matters_for.h"

namespace vshot {
namespace {

using nlohmann::json;

json colorJson(const PF_Pixel& p) {
    return json{{"red", p.red}, {"green", p.green}, {"blue", p.blue}, {"alpha", p.alpha}};
}

bool isSlider(const ListedControl& c) { return c.registered.def.param_type == PF_Param_FIX_SLIDER; }

// The value part of a record in the control's own units; null where a kind carries none.
json valueJson(const PF_ParamDef& def, bool defaultPart) {
    // The JSON type follows the kind: a number for sliders and popups, a boolean for checkboxes,
    // an object for colours. A layer gives "myself" only as a default; its current value is null.
    switch (def.param_type) {
        case PF_Param_FIX_SLIDER: return vshot::fixedToUnits(defaultPart ? def.u.fd.dephault : def.u.fd.value);
        case PF_Param_POPUP: return defaultPart ? A_long(def.u.pd.dephault) : def.u.pd.value;
        case PF_Param_CHECKBOX: return (defaultPart ? def.u.bd.dephault : def.u.bd.value) != 0;
        case PF_Param_COLOR: return colorJson(defaultPart ? def.u.cd.dephault : def.u.cd.value);
        case PF_Param_LAYER:
            if (def.layer_default == PF_LayerDefault_MYSELF && defaultPart) return "myself";
            return nullptr;
        default: return nullptr;
    }
}

// Picks the definition to read by itself, unlike valueJson, where the caller passes the matching
// one.
std::string valueText(const ListedControl& c, bool defaultPart) {
    const PF_ParamDef& def = defaultPart ? c.registered.def : c.value;
    switch (def.param_type) {
        case PF_Param_FIX_SLIDER: return vshot::formatUnits(defaultPart ? def.u.fd.dephault : def.u.fd.value);
        case PF_Param_POPUP: {
            A_long n = defaultPart ? A_long(def.u.pd.dephault) : def.u.pd.value;
            std::vector<std::string> names = vshot::splitChoices(c.registered.choices);
            // Popup values count from 1: value 2 with the choices Box and Sphere gives "2 Sphere".
            // A value outside the list gives the number alone.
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

// The value as the narrow table shows it: a popup by its choice name alone.
std::string shortValueText(const ListedControl& c, bool defaultPart) {
    // Only popups differ from valueText; one whose value has no choice name falls back to its
    // number.
    if (c.registered.def.param_type != PF_Param_POPUP) return valueText(c, defaultPart);
    const PF_ParamDef& def = defaultPart ? c.registered.def : c.value;
    const A_long n = defaultPart ? A_long(def.u.pd.dephault) : def.u.pd.value;
    const std::vector<std::string> names = vshot::splitChoices(c.registered.choices);
    return n >= 1 && size_t(n) <= names.size() ? names[size_t(n - 1)] : std::to_string(n);
}

// Columns padded to their widest cell. A heading row holds three cells: the first
// column, a text spanning every column but the first and the last, and the last.
std::string alignedTable(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows,
                         const std::vector<bool>& right, const std::vector<bool>& heading = {}) {
    // `heading` may be shorter than `rows`, or empty; rows past its end are ordinary ones.
    auto isHeading = [&](size_t row) { return row < heading.size() && heading[row]; };
    const size_t columns = header.size();
    std::vector<size_t> width(columns);
    for (size_t col = 0; col < columns; ++col) {
        // Widths count bytes and leave heading rows out, so a long group path does not stretch the
        // columns below it. Heading rows hold just three cells, so indexing them by column here
        // would run past their end.
        width[col] = header[col].size();
        for (size_t r = 0; r < rows.size(); ++r)
            if (!isHeading(r)) width[col] = std::max(width[col], rows[r][col].size());
    }
    // The middle columns plus the two-space gaps between them. With widths 2, 5, 4, 3 and 6 the
    // span is 5 + 2 + 4 + 2 + 3 = 16, which puts a heading's last cell under the last column.
    size_t span = 0;
    for (size_t col = 1; col + 1 < columns; ++col) span += width[col] + (col + 2 < columns ? 2 : 0);
    auto cell = [](const std::string& text, size_t w, bool alignRight) {
        // The min keeps the unsigned subtraction from wrapping when the text is wider than the
        // cell; such text stays whole, without padding.
        std::string pad(w - std::min(w, text.size()), ' ');
        return alignRight ? pad + text : text + pad;
    };
    auto finish = [](std::string s) {
        // For a line of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the
        // whole line is erased.
        s.erase(s.find_last_not_of(' ') + 1);
        return s + "\n";
    };
    auto line = [&](const std::vector<std::string>& cells) {
        std::string s;
        for (size_t col = 0; col < columns; ++col) s += cell(cells[col], width[col], right[col]) + "  ";
        return finish(s);
    };
    std::string out = line(header);
    for (size_t r = 0; r < rows.size(); ++r) {
        if (!isHeading(r)) {
            out += line(rows[r]);
            continue;
        }
        // The middle cell is padded to the span, so a path longer than that pushes the last cell
        // to the right.
        out += finish(cell(rows[r][0], width[0], right[0]) + "  " + cell(rows[r][1], span, false) + "  " +
                      cell(rows[r][2], width[columns - 1], right[columns - 1]));
    }
    return out;
}

// Folds neighbouring combinations of one object type into a single entry with a list of blending
// modes. Sphere/Add, Sphere/Screen, Box/Add would give two entries, the first with two modes. Only
// the last entry is compared, so a type that came back after another one would get a second entry.
// A null control gives an empty array.
json mattersForJson(const vx::Control* control) {
    json out = json::array();
    if (!control) return out;
    for (const vref::Combination& c : vref::mattersFor(*control)) {
        const std::string type = vref::objectTypeName(c.objectType);
        // The empty test has to come first, since back() on an empty array is not allowed.
        if (out.empty() || out.back()["objectType"] != type)
            out.push_back(json{{"objectType", type}, {"blendingModes", json::array()}});
        out.back()["blendingModes"].push_back(vref::blendingModeName(c.blendingMode));
    }
    return out;
}

}  // namespace

// Walks the controls in registered order with two stacks, `groups` and `groupHidden`, pushed and
// popped together. Lists shorter than `controls` are accepted: a missing value falls back to the
// registered definition, a missing field name to "" and a missing hidden flag to false.
std::vector<ListedControl> listControls(const std::vector<vshot::RegisteredControl>& controls,
                                        const std::vector<PF_ParamDef>& values, const std::vector<bool>& hidden,
                                        const std::vector<std::string>& fieldNames) {
    std::vector<ListedControl> out;
    std::vector<std::string> groups;
    std::vector<bool> groupHidden;  // per open group: it, or a group around it, is hidden
    for (size_t i = 1; i < controls.size(); ++i) {
        ListedControl c;
        c.index = int(i);
        c.registered = controls[i];
        c.value = i < values.size() ? values[i] : controls[i].def;
        c.field = i < fieldNames.size() ? fieldNames[i] : "";
        c.hidden = i < hidden.size() && hidden[i];
        // A group end with no open group takes the other branch: it pops nothing and keeps an
        // empty `closes`.
        if (c.registered.def.param_type == PF_Param_GROUP_END && !groups.empty()) {
            c.closes = groups.back();
            // Read before the pop, so the end of a hidden group counts as inside it, while the
            // start of that group carries only its own hidden flag.
            c.insideHidden = groupHidden.back();
            groups.pop_back();
            groupHidden.pop_back();
        } else {
            c.insideHidden = !groupHidden.empty() && groupHidden.back();
        }
        // Taken after an end has popped its group and before a start pushes its own, so both carry
        // just the path around the group, and the controls between them carry the group's name
        // too.
        c.group = groups;
        if (c.registered.def.param_type == PF_Param_GROUP_START) {
            groups.push_back(c.registered.def.name);
            // Hiding passes downwards: a visible group within a hidden one is pushed as hidden,
            // and so its controls are inside a hidden group as well.
            groupHidden.push_back(c.hidden || c.insideHidden);
        }
        out.push_back(std::move(c));
    }
    return out;
}

json controlJson(const ListedControl& c) {
    const PF_ParamDef& def = c.registered.def;
    const bool slider = isSlider(c);
    // May be null, in which case the description is empty and "mattersFor" is an empty array.
    const vx::Control* control = vx::controlAt(c.index);
    json choices = nullptr;
    // Stays null for other kinds, which tells them apart from a popup with an empty list.
    if (def.param_type == PF_Param_POPUP) choices = vshot::splitChoices(c.registered.choices);
    return json{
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
        {"description", control ? vref::descriptionOf(*control) : std::string()},
        {"mattersFor", mattersForJson(control)},
    };
}

json controlsJson(const std::vector<ListedControl>& controls) {
    json out = json::array();
    for (const ListedControl& c : controls) out.push_back(controlJson(c));
    return out;
}

std::string controlsWideTable(const std::vector<ListedControl>& controls) {
    const std::vector<std::string> header = {"#",       "name",    "kind", "group", "valid", "slider", "default",
                                             "value",   "dec",     "disk", "flags", "field", "hidden"};
    std::vector<std::vector<std::string>> rows;
    for (const ListedControl& c : controls) {
        const PF_ParamDef& def = c.registered.def;
        const bool slider = isSlider(c);
        std::string name = def.name;
        // Group ends are labelled by the group they close, taken from the nesting and not from
        // their own registered name.
        if (def.param_type == PF_Param_GROUP_END)
            name = "(end of " + c.closes + ")";
        std::string valid, sliderRange;
        if (slider) {
            valid = vshot::formatUnits(def.u.fd.valid_min) + " .. " + vshot::formatUnits(def.u.fd.valid_max);
            sliderRange = vshot::formatUnits(def.u.fd.slider_min) + " .. " + vshot::formatUnits(def.u.fd.slider_max);
        } else if (def.param_type == PF_Param_POPUP) {
            valid = std::to_string(def.u.pd.num_choices) + " choices";
        }
        // The cells must follow the order of `header` and of the alignment list below;
        // alignedTable pairs all three by position.
        rows.push_back({std::to_string(c.index), name, vshot::kindName(def.param_type), vshot::joined(c.group, " / "), valid,
                        sliderRange, valueText(c, true), valueText(c, false),
                        slider ? std::to_string(def.u.fd.precision) : "", std::to_string(def.uu.id),
                        def.flags ? std::to_string(def.flags) : "", c.field, c.hidden ? "hidden" : ""});
    }
    // Numbers right-aligned, text left-aligned.
    return alignedTable(header, rows, {true, false, false, false, false, false, false, false, true, true, true,
                                       false, false});
}

std::string controlsTable(const std::vector<ListedControl>& controls) {
    const std::vector<std::string> header = {"#", "field", "value", "default", "valid", "hidden"};
    std::vector<std::vector<std::string>> rows;
    // Runs parallel to `rows`: each row pushed needs one entry here, or the heading marks shift
    // onto other rows.
    std::vector<bool> heading;
    for (const ListedControl& c : controls) {
        const PF_ParamDef& def = c.registered.def;
        if (def.param_type == PF_Param_GROUP_END) continue;
        // Joins both reasons for being hidden, where the wide table shows the control's own flag
        // alone.
        const std::string hidden = c.hidden || c.insideHidden ? "hidden" : "";
        if (def.param_type == PF_Param_GROUP_START) {
            std::vector<std::string> path = c.group;
            path.push_back(def.name);
            // Three cells, the shape alignedTable expects of a heading; the path includes the
            // group's own name.
            rows.push_back({std::to_string(c.index), "[" + vshot::joined(path, " / ") + "]", hidden});
            heading.push_back(true);
            continue;
        }
        std::string valid;
        if (isSlider(c)) valid = vshot::formatUnits(def.u.fd.valid_min) + " .. " + vshot::formatUnits(def.u.fd.valid_max);
        else if (def.param_type == PF_Param_POPUP) valid = std::to_string(def.u.pd.num_choices) + " choices";
        rows.push_back({std::to_string(c.index), c.field, shortValueText(c, false), shortValueText(c, true), valid,
                        hidden});
        heading.push_back(false);
    }
    return alignedTable(header, rows, {true, false, false, false, false, false}, heading);
}

std::vector<ListedControl> controlsMatching(const std::vector<ListedControl>& controls, const std::string& text) {
    const std::string wanted = vshot::lowered(text);
    std::vector<ListedControl> out;
    for (const ListedControl& c : controls) {
        std::vector<std::string> path = c.group;
        // A group end adds an empty name, so it can match through its field or the groups around
        // it, but not through the group it closes.
        path.push_back(c.registered.def.param_type == PF_Param_GROUP_END ? "" : c.registered.def.name);
        // The line break keeps a match from starting in the field and ending in the path. As the
        // path holds the group names, "shape" finds a group Shape and also a control Radius inside
        // it.
        const std::string haystack = vshot::lowered(c.field) + "\n" + vshot::lowered(vshot::joined(path, " / "));
        // An empty search text matches nothing, although find would report it in every string.
        if (!wanted.empty() && haystack.find(wanted) != std::string::npos) out.push_back(c);
    }
    return out;
}

}  // namespace vshot
