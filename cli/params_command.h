// `voxtera params`: the controls as the host received them, after --set values
// and the visibility update they cause.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "composition/look_file.h"
#include "session/set_values.h"

namespace vcli {

using vshot::SetArgument;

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

// What --settings FILE and the --set values give, in that order, as constant
// tracks (last wins).
std::vector<vshot::EffectParam> lookAndSetValues(const vshot::Look& look, const std::vector<SetArgument>& args);
vshot::Look readLookOption(const std::string& path);  // --settings; "" reads nothing

// Splits and resolves every --set against the control table (no plug-in needed).
std::vector<SetArgument> parseSetArguments(const std::vector<std::string>& sets);

}  // namespace vcli
