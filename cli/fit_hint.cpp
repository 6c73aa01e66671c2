/*
 * Compares a picture's size with the frame the effect's defaults suit and prints one hint line
 * when they differ.
 */
#include "cli/fit_hint.h"

#include <unistd.h>

#include "composition/layer_fit.h"

namespace vcli {

void hintFit(const std::string& input, int width, int height, std::ostream& err) {
    // One differing side is enough, so the same shape at twice the size gets the hint too.
    if (width == vshot::kDefaultsFrameWidth && height == vshot::kDefaultsFrameHeight) return;
    if (::isatty(STDERR_FILENO) == 0) return;
    err << "voxtera: hint: " << input << " is " << width << " x " << height << "; the effect's defaults frame a "
        << vshot::kDefaultsFrameWidth << " x " << vshot::kDefaultsFrameHeight
        << " layer: add --fit to fill the frame with it, as the studio does with a picture\n";
}

}  // namespace vcli
