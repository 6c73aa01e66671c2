/*
 * Lists the plug-in's controls with the user's values applied, describes one of them, or prints
 * the values as a look. The look file and the --set arguments become one list of constant values;
 * a session sends these to the plug-in, and the controls, values and hidden flags are then read
 * back from it. From there runParams chooses between describing, filtering and listing. The
 * sending must come before the reading, because which controls are hidden depends on the values.
 */
#include "cli/params_command.h"

#include <iostream>
#include <memory>
#include <ostream>

#include "cli/exit_status.h"
#include "cli/look_values.h"
#include "cli/param_describe.h"
#include "cli/subcommand.h"
#include "composition/control_fields.h"
#include "composition/input_compositions.h"
#include "errors/errors.h"
#include "session/frame_session.h"
#include "session/layer_frame.h"
#include "session/param_listing.h"

namespace vcli {

using vshot::controlFieldNames;
using vshot::parseSetArgument;
using vshot::ListedControl;

// Keeps order and duplicates, so that a later --set of the same key can override an earlier one.
std::vector<SetArgument> parseSetArguments(const std::vector<std::string>& sets) {
    std::vector<SetArgument> args;
    for (const std::string& text : sets) args.push_back(parseSetArgument(text, controlFieldNames()));
    return args;
}

// No --settings option gives an empty look and opens no file.
vshot::Look readLookOption(const std::string& path) {
    if (path.empty()) return {};
    return vshot::loadLookFile(path, vshot::paramCatalog());
}

// The look's values come first and the --set values after them, so where the last entry of a
// control counts, as in exportLook, --set overrides the file.
std::vector<vshot::EffectParam> lookAndSetValues(const vshot::Look& look, const std::vector<SetArgument>& args) {
    std::vector<vshot::EffectParam> values = vshot::lookConstants(look);
    for (const vshot::EffectParam& v : checkSetValues(args, vshot::paramCatalog())) values.push_back(v);
    return values;
}

namespace {

// The values as a one-layer composition's constant tracks, sent and told to
// the plug-in as a host does after a user set them; the layer shows nothing,
// as the listing needs no picture.
void sendValues(vshot::FrameSession& session, const std::vector<vshot::EffectParam>& values) {
    // Default-constructed just for its width and height, which size the one-layer composition.
    const vhost::Composition host;
    vshot::CompositionModel layer = vshot::handedLayerComposition(host.width, host.height, false);
    for (const vshot::EffectParam& v : values) vshot::putConstant(layer.params, v);
    // Layer 0 is supplied by a function that returns a null image, so no picture has to be read or
    // made.
    const vshot::SuppliedLayers nothing{{0, [](double) { return vhost::ImagePtr(); }}};
    session.send(vshot::FrameContent{layer, vshot::LayerFootage(1), nothing, {}}, vshot::kValuesChanged);
    // Comes after send, since it tells the plug-in about values the host must already hold.
    session.tellSentValuesChanged(0);
}

}  // namespace

int runParams(const std::string& pluginPath, const ParamsOptions& options, std::ostream& out) {
    // The look and the --set values are read and checked before the session is made, so a mistake
    // in them is reported without loading the plug-in.
    const vshot::Look look = readLookOption(options.settings);
    const std::vector<SetArgument> args = parseSetArguments(options.sets);
    if (options.exportLook && options.json) throw verrors::BadInput("--export prints a look, --json the listing: give one");
    const std::vector<vshot::EffectParam> chosen = lookAndSetValues(look, args);
    vshot::FrameSession session(pluginPath);
    // Works from the chosen values alone, so nothing is sent to the plug-in. Returning here also
    // means that --describe, TEXT and --wide play no part in an export.
    if (options.exportLook) {
        out << exportLook(chosen, look.fit);
        return kExitOk;
    }
    sendValues(session, chosen);

    const std::vector<vshot::RegisteredControl>& controls = session.controls();
    // Entry 0, the effect's own input layer, keeps its zeroed definition; the loop starts at 1 and
    // reads the others at time 0.
    std::vector<PF_ParamDef> values(controls.size());
    const std::vector<bool> hidden = session.hidden();
    for (size_t i = 1; i < controls.size(); ++i) values[i] = session.host().valueAt(int(i), 0);
    // Controls, values and hidden flags are matched by position, so the three must stay in the
    // same order and of the same length.
    std::vector<ListedControl> listed = listControls(controls, values, hidden, controlFieldNames());
    // Looks through the whole list before any filtering, so TEXT does not narrow what --describe
    // can find.
    if (!options.describe.empty()) {
        const ListedControl& c = describedControl(listed, options.describe);
        if (options.json) out << controlJson(c).dump(2) << "\n";
        else out << describeText(c);
        return kExitOk;
    }
    // A filter that matches nothing is bad input and not an empty table, so a misspelt TEXT is
    // noticed.
    if (!options.filter.empty()) {
        listed = controlsMatching(listed, options.filter);
        if (listed.empty())
            throw verrors::BadInput("no control's field, name or group holds \"" + options.filter +
                           "\" (`voxtera params` lists them all)");
    }
    // With --json, --wide changes nothing: the wide table is a choice of the text form only.
    if (options.json) out << controlsJson(listed).dump(2) << "\n";
    else out << (options.wide ? controlsWideTable(listed) : controlsTable(listed));
    return kExitOk;
}

Subcommand addParamsCommand(CLI::App& app, CommandContext& context) {
    // Held by shared pointer: the options below bind to its fields and the returned lambda keeps
    // it alive until the command runs. The context is only referred to, so it must outlive both.
    auto params = std::make_shared<ParamsOptions>();
    CLI::App* paramsCmd = app.add_subcommand(
        "params",
        "Send parameter set-up, apply the --set values, tell the plug-in of the change (the visibility update), "
        "and list the controls as the host received them: index, settings field, current value, default, valid "
        "range and whether the host hides it (itself or through its group; a hidden control has no effect), "
        "group starts as [Group / Path] rows. TEXT lists only the controls whose field, name or group path "
        "holds it (any case). --wide lists all 166 with every column.");
    paramsCmd->add_option("TEXT", params->filter, "List only the controls whose field, name or group holds TEXT");
    paramsCmd->add_option("--describe", params->describe,
                          "Describe one control (a settings field such as sphereSize, a group path such as "
                          "\"Transform / Scale\", or an index): what it does, its unit, ranges, default and "
                          "current value, and the object types and blending modes it matters for")
        ->type_name("FIELD");
    paramsCmd->add_flag("--wide", params->wide,
                        "Every column, one row for each of the 166 controls: index, name, kind, group path, valid "
                        "and slider ranges, default, current value, decimals, disk ID, flags, settings field and "
                        "the host's hidden flag");
    // One value for each --set. Otherwise a vector option would go on taking arguments, and in
    // "--set KEY=VALUE TEXT" the filter would be read as a second setting. Repeating --set adds to
    // the list.
    paramsCmd->add_option("--set", params->sets, kSetHelp)->allow_extra_args(false)->type_name("KEY=VALUE");
    paramsCmd->add_flag("--json", params->json,
                        "Print a JSON array, one object per control with the keys index, name, kind (popup, "
                        "layer, slider, checkbox, color, groupStart, groupEnd), group (array of enclosing group "
                        "names), field (or null), validMin, validMax, sliderMin, sliderMax, default, value, "
                        "decimals, choices (popups), diskId, flags, hidden, description, mattersFor (an array of "
                        "{objectType, blendingModes} under which the control is shown). Slider numbers are in the "
                        "control's own units; popups give the 1-based choice number, checkboxes true/false, the "
                        "colour an object of red, green, blue, alpha; values a kind lacks are null. With "
                        "--describe, the one control's object.");

    // Bound to the shared context's path, which the lambda reads only when it runs, so a path
    // given after the subcommand's name is seen too.
    paramsCmd->add_option("--plugin", context.pluginPath, kPluginHelp);
    paramsCmd->add_option("--settings", params->settings,
                          "A look (a JSON object of control values by settings field name, as a composition's "
                          "\"effect\", without keys or layers) applied before the --set values");
    paramsCmd->add_flag("--export", params->exportLook,
                        "Print the values that differ from the defaults (--settings, then --set) as a look for "
                        "--settings, in the listing's order; {} for the defaults");
    return {paramsCmd, [params, &context] { return runParams(context.pluginPath, *params, std::cout); }};
}

}  // namespace vcli
