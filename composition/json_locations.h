// Where each value of a JSON text starts, found by path ("layers[2].effect.rotationY"),
// so that messages about a value can point at its line and column. The values are
// kept as a tree with one small record each, so memory follows the text's size and
// not its depth; nesting deeper than kMaxJsonDepth stops the scan.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vshot {

// Far more than a composition file needs (its deepest value is a key's [r, g, b]).
constexpr int kMaxJsonDepth = 64;

struct TextPosition {
    int line = 0;  // 1-based; 0: unknown
    int column = 0;
};

struct LocatedValue {
    TextPosition at;     // where the value starts
    TextPosition keyAt;  // where its key starts (object members only)
    std::string key;     // the member's key, escapes decoded; empty for list elements
    uint32_t parent = 0;
    uint32_t firstChild = 0;  // 0: none (the root is never a child)
    uint32_t nextSibling = 0;
    bool member = false;  // an object member (else a list element or the root)
};

struct JsonLocations {
    std::vector<LocatedValue> values;        // values[0] is the text's top value
    std::vector<std::string> duplicateKeys;  // paths of members given twice, in text order
    std::string tooDeep;                     // path of the first value nested deeper than kMaxJsonDepth
    std::string hugeNumber;                  // path of the first number beyond a double's range
    std::string hugeNumberText;              // that number as written
};

// Scans any text; on text that does not parse the positions are only a guess.
JsonLocations locateJson(const std::string& text);
// Where the value, or the member's key, at `path` starts; line 0 when unknown.
TextPosition valuePosition(const JsonLocations& locations, const std::string& path);
TextPosition keyPosition(const JsonLocations& locations, const std::string& path);
// Line and column of a byte offset (columns count characters, from 1; a leading
// byte-order mark takes none).
TextPosition positionOfOffset(const std::string& text, size_t offset);

std::string memberPath(const std::string& parent, const std::string& key);
std::string elementPath(const std::string& parent, size_t index);

}  // namespace vshot
