// One line for a person at a terminal whose picture or clip the effect's
// defaults do not frame: --fit stays opt-in on the command line (saved
// projects rely on the defaults), and the studio fits a picture by itself.
#pragma once

#include <ostream>
#include <string>

namespace vcli {

// Only when standard error is a terminal: scripts read what they always read.
void hintFit(const std::string& input, int width, int height, std::ostream& err);

}  // namespace vcli
