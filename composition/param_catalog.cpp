/*
 * Turns the effect's control table into a list of named parameters and looks names up in it. The
 * list is built once, in table order, and lives until the program ends, so pointers that findParam
 * gives into it stay valid. Lookup is exact and case-sensitive; closestParam searches the same
 * list by edit distance.
 */
#include "composition/param_catalog.h"

#include "composition/control_values.h"
#include "composition/text_match.h"
#include "hostapi/fixed_point.h"
#include "params/controls.h"

namespace vshot {

namespace {

ParamCatalog buildCatalog() {
    ParamCatalog catalog;
    for (const vx::Control& c : vx::kControls) {
        // A control without a settings field cannot be named in a composition, so it gets no
        // entry; a place in the list may therefore differ from `index`.
        if (c.field.type == vx::FieldType::None || !c.field.name || !*c.field.name) continue;
        ParamInfo p;
        p.field = c.field.name;
        p.name = c.name;
        p.index = c.index;
        switch (c.kind) {
            case vx::ControlKind::Popup:
                p.kind = ParamKind::Popup;
                p.choices = splitChoices(c.choices ? c.choices : "");
                p.defaultValue = {double(c.dflt), 0, 0};
                break;
            case vx::ControlKind::Checkbox:
                p.kind = ParamKind::Checkbox;
                p.defaultValue = {c.dflt ? 1.0 : 0.0, 0, 0};
                break;
            case vx::ControlKind::Color:
                p.kind = ParamKind::Color;
                p.defaultValue = {double(c.colorDefault.red), double(c.colorDefault.green), double(c.colorDefault.blue)};
                break;
            case vx::ControlKind::Layer:
                p.kind = ParamKind::Layer;
                p.defaultValue = {-1, 0, 0};
                break;
            case vx::ControlKind::FixedSlider:
                p.kind = ParamKind::Number;
                p.validMin = fixedToDouble(c.validMin);
                p.validMax = fixedToDouble(c.validMax);
                p.defaultValue = {fixedToDouble(c.dflt), 0, 0};
                break;
            // This `continue` belongs to the loop, so a control of another kind never reaches
            // push_back.
            default: continue;
        }
        catalog.push_back(p);
    }
    return catalog;
}

}  // namespace

const ParamCatalog& paramCatalog() {
    static const ParamCatalog catalog = buildCatalog();
    return catalog;
}

const ParamInfo* findParam(const ParamCatalog& catalog, const std::string& field) {
    for (const ParamInfo& p : catalog)
        if (p.field == field) return &p;
    return nullptr;
}

std::string closestParam(const ParamCatalog& catalog, const std::string& field) {
    std::string best;
    size_t bestDistance = field.size() / 3 + 1;  // beyond this it is a different word
    for (const ParamInfo& p : catalog) {
        const size_t d = editDistance(field, p.field);
        // The first candidate may sit right at the limit, later ones must be strictly closer, so a
        // tie keeps the earlier control. "fogColour" has 9 letters and a limit of 4; "fogColor" is
        // at distance 1.
        if (d <= bestDistance && (best.empty() || d < bestDistance)) {
            best = p.field;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace vshot
