/*
 * Defines the OpenFX parameters from vx::kControls, in table order. describeControls has
 * describeOne create each control according to its kind, then sets what the kinds share: label,
 * hint and parent group. paramName supplies the names, and code that fetches a parameter later
 * must use the same ones.
 */
#include "openfx/ofx_controls.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "ofxsImageEffect.h"
#include "reference/control_reference.h"

namespace vofx {
namespace {

// PF_Fixed is 16.16 fixed point: 98304 / 65536 = 1.5.
double unfixed(PF_Fixed value) {
    return double(value) / 65536.0;
}

// The key of a group in describeControls' map. A start "B" inside group "A" gives "A / B", one at
// the top level just its name; a member's group field must spell the same path to find its parent.
std::string groupPath(const vx::Control& start) {
    return *start.group ? std::string(start.group) + " / " + start.name : std::string(start.name);
}

void describeSlider(OFX::ImageEffectDescriptor& desc, const vx::Control& c, OFX::ParamDescriptor*& out) {
    OFX::DoubleParamDescriptor* p = desc.defineDoubleParam(paramName(c));
    const double lo = unfixed(c.validMin), hi = unfixed(c.validMax);
    p->setDoubleType(OFX::eDoubleTypePlain);
    p->setRange(lo, hi);
    // The slider keeps to the values the control takes (Sphere Detail's runs to 25, not 150).
    p->setDisplayRange(std::max(lo, unfixed(c.sliderMin)), std::min(hi, unfixed(c.sliderMax)));
    // As registered, even where it lies outside the range (Aperture's 25): a frame
    // left at its defaults renders as everywhere else.
    p->setDefault(unfixed(c.dflt));
    p->setDigits(c.decimals);
    out = p;
}

void describePopup(OFX::ImageEffectDescriptor& desc, const vx::Control& c, OFX::ParamDescriptor*& out) {
    OFX::ChoiceParamDescriptor* p = desc.defineChoiceParam(paramName(c));
    std::istringstream choices(c.choices);
    // The options stand in one string: "A|B" appends A, then B. Their order matters, since a
    // choice is stored as an index.
    for (std::string choice; std::getline(choices, choice, '|');) p->appendOption(choice);
    // The table counts popup entries from 1, OpenFX from 0: a dflt of 3 selects index 2.
    p->setDefault(int(c.dflt) - 1);
    out = p;
}

void describeColor(OFX::ImageEffectDescriptor& desc, const vx::Control& c, OFX::ParamDescriptor*& out) {
    OFX::RGBParamDescriptor* p = desc.defineRGBParam(paramName(c));
    // OpenFX takes colour channels from 0 to 1: a byte of 51 becomes 0.2.
    p->setDefault(c.colorDefault.red / 255.0, c.colorDefault.green / 255.0, c.colorDefault.blue / 255.0);
    out = p;
}

OFX::ParamDescriptor* describeOne(OFX::ImageEffectDescriptor& desc, const vx::Control& c) {
    OFX::ParamDescriptor* param = nullptr;
    switch (c.kind) {
        case vx::ControlKind::FixedSlider:
            describeSlider(desc, c, param);
            break;
        case vx::ControlKind::Popup:
            describePopup(desc, c, param);
            break;
        case vx::ControlKind::Color:
            describeColor(desc, c, param);
            break;
        case vx::ControlKind::Checkbox: {
            OFX::BooleanParamDescriptor* p = desc.defineBooleanParam(paramName(c));
            p->setDefault(c.dflt != 0);
            param = p;
            break;
        }
        case vx::ControlKind::GroupStart: {
            OFX::GroupParamDescriptor* p = desc.defineGroupParam(paramName(c));
            p->setOpen(true);  // registered without a collapsed flag
            param = p;
            break;
        }
        // Nothing is defined for these; the null result makes describeControls pass over them.
        case vx::ControlKind::Layer:
        case vx::ControlKind::GroupEnd:
            break;
    }
    return param;
}

}  // namespace

std::string paramName(const vx::Control& control) {
    if (control.kind == vx::ControlKind::GroupStart) {
        std::string name;
        bool upper = false;
        for (const char* s = control.name; *s; ++s) {
            if (*s == ' ') {
                upper = true;
                continue;
            }
            // The first letter is lowered even after leading spaces, as name.empty() is tested
            // first. Later letters are raised only after a space and otherwise keep their case:
            // "Fog 3D look" becomes "fog3DLook", then "Group" is added.
            const char ch = char(name.empty() ? std::tolower(*s) : upper ? std::toupper(*s) : *s);
            name += ch;
            upper = false;
        }
        return name + "Group";
    }
    if (control.kind == vx::ControlKind::GroupEnd || control.kind == vx::ControlKind::Layer) return "";
    return control.field.name;
}

void describeControls(OFX::ImageEffectDescriptor& desc) {
    std::map<std::string, OFX::GroupParamDescriptor*> groups;
    for (const vx::Control& c : vx::kControls) {
        OFX::ParamDescriptor* param = describeOne(desc, c);
        if (!param) continue;
        param->setLabel(c.name);
        param->setHint(vref::descriptionOf(c));
        // A group's start must come before its members in the table: at() throws std::out_of_range
        // for a path not yet entered.
        if (*c.group) param->setParent(*groups.at(c.group));
        // Entered only after its own parent is set, so nested groups resolve outward. The cast
        // holds because describeOne makes a group descriptor for this kind.
        if (c.kind == vx::ControlKind::GroupStart)
            groups[groupPath(c)] = static_cast<OFX::GroupParamDescriptor*>(param);
    }
}

}  // namespace vofx
