// Where each value of a JSON text starts, by path ("layers[2].effect.rotationY"),
// so that messages about a value can point at its line and column. The text must
// already have parsed (comments allowed).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vshot {

struct TextPosition {
    int line = 0;  // 1-based; 0: unknown
    int column = 0;
};

struct JsonLocations {
    std::map<std::string, TextPosition> values;  // where the value at a path starts
    std::map<std::string, TextPosition> keys;    // where an object member's key starts
    std::vector<std::string> duplicateKeys;      // paths of members given twice, in text order
};

JsonLocations locateJson(const std::string& text);
// Line and column of a byte offset (columns count characters, from 1).
TextPosition positionOfOffset(const std::string& text, size_t offset);

std::string memberPath(const std::string& parent, const std::string& key);
std::string elementPath(const std::string& parent, size_t index);

}  // namespace vshot
