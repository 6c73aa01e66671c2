// `voxtera params`: the controls as the host received them, after --set values
// and the visibility update they cause.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "composition/look_file.h"
#include "session/plugin_session.h"
#include "session/set_values.h"

namespace vcli {

using vshot::SetArgument;
using vshot::SetValue;

struct ParamsOptions {
    std::vector<std::string> sets;
    bool json = false;
    std::string settings;  // a look read before the --set values; "" for none
    bool exportLook = false;  // print the values that differ from the defaults, as a look
    bool wide = false;     // every column
    std::string filter;    // a fragment of a field, name or group path; "" lists all
    std::string describe;  // one control to describe; "" for the listing
};

int runParams(const std::string& pluginPath, const ParamsOptions& options, std::ostream& out);

// Checks every --set against the catalog, applies them, then tells
// the plug-in of the change the way a host does when a user edits a supervised
// control (Object Type when none was named), so hidden flags follow the values.
void applySetsAndNotify(vshot::PluginSession& session, const std::vector<SetArgument>& args);
// Values already checked (a look's, fitted ones) go through vshot::applyAndNotify.

// What --settings FILE and the --set values give, in that order (last wins).
std::vector<SetValue> lookAndSetValues(const vshot::Look& look, const std::vector<SetArgument>& args);
vshot::Look readLookOption(const std::string& path);  // --settings; "" reads nothing

// Splits and resolves every --set against the control table (no plug-in needed).
std::vector<SetArgument> parseSetArguments(const std::vector<std::string>& sets);

}  // namespace vcli
