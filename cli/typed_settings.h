// The settings a user typed on the command line, named as typed, so that the
// shot's one check of settings that do nothing words them that way.
#pragma once

#include <string>
#include <vector>

#include "composition/settings_check.h"
#include "composition/look_file.h"
#include "session/set_values.h"

namespace vcli {

using vshot::SetArgument;

// The look's values (each named "FILE: field"), then the --set values (each
// "--set KEY=VALUE"), and the driver layer file ("" for none).
vshot::TypedSettings typedSettings(const vshot::Look& look, const std::string& lookFile,
                                   const std::vector<SetArgument>& sets, const std::string& driverLayerFile);

}  // namespace vcli
