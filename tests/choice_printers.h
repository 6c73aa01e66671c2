// Lets test messages show a popup choice by its number.
#pragma once

#include <ostream>

#include "params/choices.h"

namespace vx {

inline std::ostream& operator<<(std::ostream& out, ObjectType type) { return out << choiceNumber(type); }
inline std::ostream& operator<<(std::ostream& out, BlendingMode mode) { return out << choiceNumber(mode); }
inline std::ostream& operator<<(std::ostream& out, DriverChannel channel) { return out << choiceNumber(channel); }

}  // namespace vx
