// Colours typed on the command line: a name (black, white, grey, ...), #rrggbb,
// or r,g,b with each channel 0-255.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vcli {

struct Rgb {
    uint8_t red = 0, green = 0, blue = 0;
};

std::optional<Rgb> parseColor(const std::string& text);

// What parseColor accepts, for messages.
std::string colorForms();

}  // namespace vcli
