// A composition file that cannot be rendered, with a message naming the file, the
// place in it and what is allowed there: the user's input, as bad input.
#pragma once

#include <stdexcept>
#include <string>

#include "composition/json_locations.h"
#include "errors/errors.h"

namespace vshot {

struct CompositionError : verrors::BadInput {
    using verrors::BadInput::BadInput;
};

// "file:line:column: path: what", leaving out the parts that are unknown.
std::string problemText(const std::string& file, TextPosition at, const std::string& path, const std::string& what);
// A JSON text that does not parse: the place of the parser's byte offset
// `byte` (1-based) and its reason without the parser's own prefix.
std::string malformedJsonText(const std::string& text, const std::string& file, size_t byte, const std::string& what);
// Short decimal form for messages: 10000, 0.5, -623.5.
std::string numberText(double value);

}  // namespace vshot
