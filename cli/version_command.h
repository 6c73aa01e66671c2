// `voxtera --version`: the project's version, then what the plug-in says of its
// own (PiPL version, version word, about text).
#pragma once

#include <iosfwd>
#include <string>

namespace vcli {

// Prints the project's version first, so it shows even when the plug-in does not
// load (which then ends as `voxtera info` does).
int runVersion(const std::string& pluginPath, std::ostream& out);

}  // namespace vcli
