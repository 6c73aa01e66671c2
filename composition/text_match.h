// Matching what a user typed against names: case is never significant, and a
// near miss is found by edit distance.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vshot {

std::string lowered(std::string text);

bool sameIgnoringCase(const std::string& a, const std::string& b);

// Insertions, deletions and substitutions from `a` to `b`, ignoring case.
size_t editDistance(const std::string& a, const std::string& b);

// The pieces between separators: "a,,b" gives "a", "", "b"; "" gives one "".
std::vector<std::string> splitAt(const std::string& text, char separator);

// "a, b, c" for separator ", ".
std::string joined(const std::vector<std::string>& items, const std::string& separator);

}  // namespace vshot
