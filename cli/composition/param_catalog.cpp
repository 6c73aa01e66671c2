/*
 * Derives from the effect's control table the parameters a composition file can set, and finds
 * them by field name. For a name that is not in the catalog, closestParam offers the nearest one
 * by edit distance.
 */
#include "cli/composition/param_catalog.h"

#include <algorithm>
#include <cctype>

#include "params/controls.h"

namespace comp {

namespace {

std::vector<std::string> splitChoices(const char* choices) {
    std::vector<std::string> names;
    std::string current;
    for (const char* c = choices ? choices : ""; *c; ++c) {
        if (*c == '|') {
            names.push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    // The last name has no bar after it, so it is added here. Null or empty text gives no names,
    // while a trailing bar gives an empty last name.
    if (!current.empty() || !names.empty()) names.push_back(current);
    return names;
}

// Levenshtein distance ignoring case, with a single row of the table kept and overwritten for each
// character of `a`.
size_t editDistance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Saved before it is overwritten, because it is the diagonal neighbour of the next
            // column.
            const size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

ParamCatalog catalogFromControls() {
    ParamCatalog catalog;
    for (const Control& c : kControls) {
        if (c.field.type == FieldType::None || !c.field.name || !*c.field.name) continue;
        ParamInfo p;
        p.field = c.field.name;
        p.index = c.index;
        switch (c.kind) {
            case ControlKind::Popup:
                p.kind = ParamKind::Popup;
                p.choices = splitChoices(c.choices);
                break;
            case ControlKind::Checkbox: p.kind = ParamKind::Checkbox; break;
            case ControlKind::Color: p.kind = ParamKind::Color; break;
            case ControlKind::Layer: p.kind = ParamKind::Layer; break;
            case ControlKind::FixedSlider:
                p.kind = ParamKind::Number;
                // Slider limits are stored as fixed point: 98304 becomes 1.5.
                p.validMin = c.validMin / 65536.0;
                p.validMax = c.validMax / 65536.0;
                break;
            // Continues the outer loop, so a control of another kind never reaches the catalog.
            default: continue;
        }
        catalog.push_back(p);
    }
    return catalog;
}

// The pointer refers into `catalog` and lasts only while that vector is unchanged; null means no
// such field.
const ParamInfo* findParam(const ParamCatalog& catalog, const std::string& field) {
    for (const ParamInfo& p : catalog)
        if (p.field == field) return &p;
    return nullptr;
}

std::string closestParam(const ParamCatalog& catalog, const std::string& field) {
    std::string best;
    // A name of 12 characters allows up to 5 edits. The first match may sit on the limit; later
    // ones must be strictly closer, so ties keep catalog order.
    size_t bestDistance = field.size() / 3 + 1;  // beyond this it is a different word
    for (const ParamInfo& p : catalog) {
        const size_t d = editDistance(field, p.field);
        if (d <= bestDistance && (best.empty() || d < bestDistance)) {
            best = p.field;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace comp
