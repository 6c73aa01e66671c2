// docs/parameters.md, made from the control table, the descriptions and the
// visibility rule.
#pragma once

#include <string>

namespace vref {

std::string parameterReferenceMarkdown();

}  // namespace vref
