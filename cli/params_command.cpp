#include "cli/params_command.h"

#include <ostream>

#include "cli/cli_error.h"
#include "cli/look_values.h"
#include "cli/param_describe.h"
#include "shot/control_fields.h"
#include "shot/param_listing.h"

namespace vcli {

using vshot::controlFieldNames;
using vshot::parseSetArgument;
using vshot::ListedControl;

namespace {
constexpr int kObjectTypeIndex = 1;
}

std::vector<SetArgument> parseSetArguments(const std::vector<std::string>& sets) {
    std::vector<SetArgument> args;
    for (const std::string& text : sets) args.push_back(parseSetArgument(text, controlFieldNames()));
    return args;
}

void applySetsAndNotify(vshot::PluginSession& session, const std::vector<SetArgument>& args) {
    applyValuesAndNotify(session, checkSetValues(args, session.registeredControls()));
}

vshot::Look readLookOption(const std::string& path) {
    if (path.empty()) return {};
    return vshot::loadLookFile(path, vshot::catalogFromControls());
}

std::vector<SetValue> lookAndSetValues(vshot::PluginSession& session, const vshot::Look& look,
                                       const std::vector<SetArgument>& args) {
    std::vector<SetValue> values = lookSetValues(look);
    for (const SetValue& v : checkSetValues(args, session.registeredControls())) values.push_back(v);
    return values;
}

void applyValuesAndNotify(vshot::PluginSession& session, const std::vector<SetValue>& values) {
    const std::vector<vshot::RegisteredControl> controls = session.registeredControls();
    applySetValues(session.host(), values);

    std::vector<int> changed;
    for (const SetValue& v : values)
        if (controls[size_t(v.index)].def.flags & PF_ParamFlag_SUPERVISE) changed.push_back(v.index);
    if (changed.empty()) changed.push_back(kObjectTypeIndex);
    for (int index : changed)
        vshot::checkPluginResult(session.host().userChangedParam(index),
                          "the change of parameter " + std::to_string(index));
}

int runParams(const std::string& pluginPath, const ParamsOptions& options, std::ostream& out) {
    const vshot::Look look = readLookOption(options.settings);
    const std::vector<SetArgument> args = parseSetArguments(options.sets);
    if (options.exportLook && options.json) throw BadInput("--export prints a look, --json the listing: give one");
    vshot::PluginSession session(pluginPath);
    session.setUpParameters();
    const std::vector<SetValue> chosen = lookAndSetValues(session, look, args);
    if (options.exportLook) {
        out << exportLook(chosen, look.fit);
        return kExitOk;
    }
    applyValuesAndNotify(session, chosen);

    const std::vector<vshot::RegisteredControl> controls = session.registeredControls();
    std::vector<PF_ParamDef> values(controls.size());
    std::vector<bool> hidden(controls.size());
    for (size_t i = 1; i < controls.size(); ++i) {
        values[i] = session.host().valueAt(int(i), 0);
        hidden[i] = session.host().hidden(int(i));
    }
    std::vector<ListedControl> listed = listControls(controls, values, hidden, controlFieldNames());
    if (!options.describe.empty()) {
        const ListedControl& c = describedControl(listed, options.describe);
        if (options.json) out << controlJson(c).dump(2) << "\n";
        else out << describeText(c);
        return kExitOk;
    }
    if (!options.filter.empty()) {
        listed = controlsMatching(listed, options.filter);
        if (listed.empty())
            throw BadInput("no control's field, name or group holds \"" + options.filter +
                           "\" (`voxtera params` lists them all)");
    }
    if (options.json) out << controlsJson(listed).dump(2) << "\n";
    else out << (options.wide ? controlsWideTable(listed) : controlsTable(listed));
    return kExitOk;
}

}  // namespace vcli
