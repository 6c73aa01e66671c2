/*
 * Builds the parameter reference as one Markdown string. It walks the control table once, in
 * order: a group start becomes a second-level heading with its description, any other control but
 * a group end a third-level heading with a line of facts and its description. All values and texts
 * are fetched from the tables on each call, so equal tables give equal bytes, which the --check
 * comparison relies on.
 */
#include "reference/parameter_docs.h"

#include "reference/control_facts.h"
#include "reference/control_reference.h"
#include "reference/matters_for.h"

namespace vref {

using vx::Control;
using vx::ControlKind;
using vx::kControls;

namespace {

const char* const kIntroduction =
    "# Voxtera parameters\n"
    "\n"
    "<!-- Made by the build target parameter_docs from reference/; edit the descriptions there. -->\n"
    "\n"
    "Every control of the effect, in the order of its effect controls. Lengths are in full-resolution layer "
    "pixels (x to the right, y down, z away from the default camera), angles in degrees, colour amounts in "
    "percent. The field is the name `--set FIELD=VALUE`, presets and a composition's `effect` block use; "
    "`voxtera params --describe FIELD` prints one entry with its current value.\n"
    "\n"
    "\"Matters for\" is read from the effect's own visibility rule: under any other \"Object Type\" or "
    "\"Blending Mode\" the control is hidden and has no effect, and `voxtera` warns when one is set "
    "(`--strict` refuses).\n";

std::string factsLine(const Control& c) {
    // The plain kind word remains only for kinds not handled below. A slider from 1 to 100 with 2
    // decimals and default 6 reads "Slider, valid 1 to 100 (slider 1 to 100, 2 decimals); default
    // 6; matters for ...".
    std::string line = kindWord(c.kind);
    if (c.kind == ControlKind::FixedSlider) {
        line = "Slider, valid " + validRangeText(c) + " (slider " + sliderRangeText(c) + ", " +
               std::to_string(c.decimals) + " decimals)";
    } else if (c.kind == ControlKind::Popup) {
        line = "Popup: " + validRangeText(c);
    } else if (c.kind == ControlKind::Checkbox) {
        line = "Checkbox";
    } else if (c.kind == ControlKind::Color) {
        line = "Colour";
    } else if (c.kind == ControlKind::Layer) {
        line = "Layer";
    }
    return line + "; default " + defaultText(c) + "; matters for " + mattersForText(mattersFor(c)) + ".";
}

}  // namespace

std::string parameterReferenceMarkdown() {
    std::string md = kIntroduction;
    bool inGroup = false;
    for (const Control& c : kControls) {
        switch (c.kind) {
            // Inside the switch, continue moves on to the next control of the loop.
            case ControlKind::GroupEnd: continue;
            case ControlKind::GroupStart:
                md += "\n## " + descriptionKey(c) + "\n\n" + descriptionOf(c) + " Matters for " +
                      mattersForText(mattersFor(c)) + ".\n";
                inGroup = true;
                break;
            default:
                // Controls ahead of the first group would have no section heading. The index test
                // writes this one once, before the very first control, and not at all if the table
                // opens with a group.
                if (!inGroup && c.index == vx::kFirstControlIndex) md += "\n## Object\n";
                md += "\n### `" + std::string(c.field.name) + "`: " + c.name + "\n\n" + factsLine(c) + "\n\n" +
                      descriptionOf(c) + "\n";
        }
    }
    return md;
}

}  // namespace vref
