// Colours as a user types them: a name (black, white, grey, ...), #rrggbb,
// or r,g,b with each channel 0-255.
#pragma once

#include <optional>
#include <string>

#include "media/rgb.h"

namespace vshot {

using vmedia::Rgb;

std::optional<Rgb> parseColor(const std::string& text);

// What parseColor accepts, for messages.
std::string colorForms();

}  // namespace vshot
