// Telling the user of settings that will do nothing, before anything renders.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "composition/look_file.h"
#include "reference/ineffective_settings.h"
#include "session/set_values.h"

namespace vhost {
class Host;
}

namespace vcli {

using vshot::SetArgument;

// The settings the user gave with --set, each named by its argument.
std::vector<vref::GivenSetting> givenBySets(const std::vector<SetArgument>& sets);

// The settings a look read with --settings gives, each named by the file and field.
std::vector<vref::GivenSetting> givenByLook(const vshot::Look& look, const std::string& file);

// The use a single picture makes of the values now in the host, with the settings
// the user gave (--set, a look file) and the driver layer file, if any.
std::vector<std::string> ineffectivePictureSettings(const vhost::Host& host, const std::vector<vref::GivenSetting>& given,
                                                    const std::string& driverLayerFile);

// Prints each line as a warning; with `strict` and any line, BadInput (exit 2).
void reportIneffectiveSettings(const std::vector<std::string>& lines, bool strict, std::ostream& err);

}  // namespace vcli
