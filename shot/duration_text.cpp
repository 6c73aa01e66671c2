/*
 * Rounds to whole seconds before choosing units, so 59.6 reads "1 min 0 s" and not "60 s".
 */
#include "shot/duration_text.h"

#include <cmath>

namespace vshot {

std::string durationText(double seconds) {
    const long s = long(std::lround(seconds));
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3600) return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
    return std::to_string(s / 3600) + " h " + std::to_string(s / 60 % 60) + " min";
}

}  // namespace vshot
