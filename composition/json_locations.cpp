/*
 * Scans a JSON text once into a flat vector of records linked by index, then finds a value by
 * walking those links along a path. locateJson fills the records through Scanner; valuePosition
 * and keyPosition look them up through findValue, which reads the syntax that memberPath and
 * elementPath write. Index 0 is the root, and since the root is nobody's child, 0 also means "no
 * such node" in the links. The scan checks no grammar: it moves on past whatever it meets, so that
 * a faulty text still yields positions.
 */
#include "composition/json_locations.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

namespace vshot {

// The key goes in unescaped, so a key "a.b" under "x" gives "x.a.b", just as "b" inside "a" would;
// findValue settles this by taking the longest key that fits.
std::string memberPath(const std::string& parent, const std::string& key) {
    return parent.empty() ? key : parent + "." + key;
}

std::string elementPath(const std::string& parent, size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

namespace {

// On a text shorter than three bytes, compare looks at what is there and reports a difference, so
// an empty text needs no test of its own.
bool startsWithByteOrderMark(const std::string& text) { return text.compare(0, 3, "\xEF\xBB\xBF") == 0; }

// The first character decides, which keeps a bare word such as Infinity from reaching strtod,
// which would read it as an infinite number.
bool looksNumeric(const std::string& token) {
    return !token.empty() && (token[0] == '-' || (token[0] >= '0' && token[0] <= '9'));
}

// Four hex digits at `at`, or -1.
long hexQuad(const std::string& raw, size_t at) {
    if (at + 4 > raw.size()) return -1;
    long v = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char c = raw[i];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// The first byte's high bits tell the length and each later byte carries six bits. For example
// 0x20AC takes the three-byte branch and gives E2 82 AC.
void appendUtf8(std::string& out, unsigned long c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// A string's text between its quotes as its characters; an escape the grammar
// does not allow stays as written (such a text is refused by the parser anyway).
std::string decodedString(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is copied like any other
        // character.
        if (raw[i] != '\\' || i + 1 >= raw.size()) {
            out += raw[i];
            continue;
        }
        const char e = raw[++i];
        static const char kEscaped[] = "\"\\/bfnrt", kMeant[] = "\"\\/\b\f\n\r\t";
        // strchr also finds the terminating zero of its string, so a zero byte after the backslash
        // must be kept away from it.
        const char* const simple = e ? std::strchr(kEscaped, e) : nullptr;
        if (simple) {
            // The two arrays run in parallel: the place of the letter in one is the place of its
            // character in the other.
            out += kMeant[simple - kEscaped];
            continue;
        }
        const long c = e == 'u' ? hexQuad(raw, i + 1) : -1;
        if (c < 0) {
            out += '\\';
            out += e;
            continue;
        }
        // `i` now stands on the last hex digit, and the loop's own increment steps past it.
        i += 4;
        unsigned long code = static_cast<unsigned long>(c);
        if (code >= 0xD800 && code < 0xDC00 && i + 2 < raw.size() && raw[i + 1] == '\\' && raw[i + 2] == 'u') {
            const long low = hexQuad(raw, i + 3);
            if (low >= 0xDC00 && low < 0xE000) {
                code = 0x10000 + ((code - 0xD800) << 10) + static_cast<unsigned long>(low - 0xDC00);
                i += 6;
            }
        }
        appendUtf8(out, code);
    }
    return out;
}

// Climbs from the node to the root, then writes the path from the top down; the root's own path is
// empty. The node must already be linked to its parent, because a list index is found by counting
// siblings up to it.
std::string pathOf(const JsonLocations& out, uint32_t node) {
    std::vector<uint32_t> chain;
    for (uint32_t n = node; n != 0; n = out.values[n].parent) chain.push_back(n);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const LocatedValue& v = out.values[*it];
        if (v.member) {
            path = memberPath(path, v.key);
            continue;
        }
        size_t index = 0;
        for (uint32_t c = out.values[v.parent].firstChild; c != *it; c = out.values[c].nextSibling) ++index;
        path = elementPath(path, index);
    }
    return path;
}

// One pass over the text with an explicit stack of the open objects and lists.
struct Scanner {
    const std::string& text;
    JsonLocations& out;
    size_t pos = 0;
    int line = 1;
    int column = 1;

    // `close` tells an object from a list as well as what ends it. `lastChild` lets addValue
    // append without walking the siblings; 0 means no child yet.
    struct Open {
        uint32_t node;
        char close;
        uint32_t lastChild = 0;
        std::set<std::string> keys{};  // objects only
    };
    std::vector<Open> open{};

    bool atEnd() const { return pos >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[pos]; }
    bool nextIs(char c) const { return pos + 1 < text.size() && text[pos + 1] == c; }

    // Moves one byte and keeps line and column in step, so the scan must go through here rather
    // than change `pos` itself. Must not be called at the end of the text.
    void advance() {
        const unsigned char c = static_cast<unsigned char>(text[pos++]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;  // continuation bytes of UTF-8 add no column
        }
    }

    TextPosition here() const { return TextPosition{line, column}; }

    void skipSpace() {
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                advance();
            } else if (c == '/' && nextIs('/')) {
                while (!atEnd() && peek() != '\n') advance();
            } else if (c == '/' && nextIs('*')) {
                advance();
                advance();
                while (!atEnd() && !(peek() == '*' && nextIs('/'))) advance();
                if (!atEnd()) {
                    advance();
                    advance();
                }
            } else {
                return;
            }
        }
    }

    // The string's contents with its escapes decoded, so "point\u0053ize" is the
    // key pointSize, as the parser reads it.
    std::string string() {
        advance();  // opening quote
        const size_t start = pos;
        while (!atEnd() && peek() != '"') {
            // A backslash takes the next character with it, so an escaped quote does not end the
            // string. The second test for the end covers a backslash that is the last character.
            if (peek() == '\\') advance();
            if (!atEnd()) advance();
        }
        std::string s = decodedString(text.substr(start, pos - start));
        if (!atEnd()) advance();
        return s;
    }

    // A number, true, false or null; at least one character, so a stray one cannot stall the scan.
    std::string scalar() {
        const size_t start = pos;
        while (!atEnd()) {
            const char d = peek();
            if (d == ',' || d == '}' || d == ']' || d == ':' || d == ' ' || d == '\t' || d == '\n' || d == '\r' ||
                d == '/' || d == '"')
                break;
            advance();
        }
        // Reached on a character that stops the loop at once, such as a stray ':' in a list.
        if (pos == start && !atEnd()) advance();
        return text.substr(start, pos - start);
    }

    // Must be called with the scan on the value's first character, since its position is taken
    // here. The node's index is the vector's size before the push, so parent and sibling links can
    // be set first.
    uint32_t addValue(bool member, std::string key, TextPosition keyAt) {
        LocatedValue v;
        v.at = here();
        v.keyAt = keyAt;
        v.key = std::move(key);
        v.member = member;
        const uint32_t node = uint32_t(out.values.size());
        if (!open.empty()) {
            Open& parent = open.back();
            v.parent = parent.node;
            if (parent.lastChild == 0) out.values[parent.node].firstChild = node;
            else out.values[parent.lastChild].nextSibling = node;
            parent.lastChild = node;
        }
        out.values.push_back(std::move(v));
        return node;
    }

    // False when the value opens one level too many.
    bool startValue(uint32_t node) {
        // Consumes a string or scalar whole but just the bracket of an object or list, whose
        // contents are left to the loop in run. With kMaxJsonDepth at 64, the 65th open bracket is
        // refused; its node already exists, so its path can be reported.
        const char c = peek();
        if (c == '{' || c == '[') {
            if (open.size() >= size_t(kMaxJsonDepth)) {
                out.tooDeep = pathOf(out, node);
                return false;
            }
            open.push_back(Open{node, c == '{' ? '}' : ']'});
            advance();
        } else if (c == '"') {
            string();
        } else if (!atEnd()) {
            const std::string token = scalar();
            // strtod gives infinity for a number too large, such as 1e999. The first one found is
            // kept.
            if (out.hugeNumber.empty() && looksNumeric(token) && std::isinf(std::strtod(token.c_str(), nullptr))) {
                out.hugeNumber = pathOf(out, node);
                out.hugeNumberText = token;
            }
        }
        return true;
    }

    // Each turn of the loop consumes at least one character, so the scan ends on any text. It
    // stops when the top value closes, and anything after that is not looked at.
    void run() {
        if (startsWithByteOrderMark(text)) pos = 3;  // the mark takes no column
        skipSpace();
        if (!startValue(addValue(false, "", {}))) return;
        while (!open.empty()) {
            skipSpace();
            if (atEnd()) return;
            // This reference is good until startValue pushes onto the stack, which may move its
            // entries; it is not used after that call.
            Open& top = open.back();
            const char c = peek();
            if (c == top.close) {
                advance();
                open.pop_back();
                continue;
            }
            // Commas are skipped wherever they stand, without checking that they separate two
            // values.
            if (c == ',') {
                advance();
                continue;
            }
            uint32_t node = 0;
            if (top.close == '}') {
                const TextPosition keyAt = here();
                std::string key = c == '"' ? string() : scalar();
                // Keys are compared decoded, so two spellings of one key count as a repeat. The
                // repeated member still gets its own node.
                const bool repeated = !top.keys.insert(key).second;
                skipSpace();
                if (peek() == ':') advance();
                skipSpace();
                node = addValue(true, std::move(key), keyAt);
                // Comes after addValue because pathOf needs the node and its parent link.
                if (repeated) out.duplicateKeys.push_back(pathOf(out, node));
            } else {
                node = addValue(false, "", {});
            }
            if (!startValue(node)) return;
        }
    }
};

// The value at `path`, or values.size() when there is none.
size_t findValue(const JsonLocations& locations, const std::string& path) {
    const std::vector<LocatedValue>& values = locations.values;
    if (values.empty()) return 0;
    // Each turn takes one step of the path and goes down one level: "layers[2].effect" goes from
    // the root to the member "layers", to its third element, to the member "effect". An empty path
    // stays at the root.
    uint32_t node = 0;
    size_t pos = 0;
    while (pos < path.size()) {
        uint32_t found = 0;
        if (path[pos] == '[') {
            const size_t close = path.find(']', pos);
            if (close == std::string::npos) return values.size();
            const unsigned long long index = std::strtoull(path.c_str() + pos + 1, nullptr, 10);
            pos = close + 1;
            unsigned long long i = 0;
            for (uint32_t c = values[node].firstChild; c != 0; c = values[c].nextSibling)
                if (!values[c].member && i++ == index) {
                    found = c;
                    break;
                }
        } else {
            if (pos > 0 && path[pos] == '.') ++pos;
            size_t longest = 0;
            for (uint32_t c = values[node].firstChild; c != 0; c = values[c].nextSibling) {
                const std::string& key = values[c].key;
                // Among keys "a" and "a.b", the path "a.b" takes the longer. A key of equal length
                // is let through, so of members given twice the last one is found.
                if (!values[c].member || key.size() < longest || path.compare(pos, key.size(), key) != 0) continue;
                const size_t end = pos + key.size();
                // The key must end where the path's step ends, or "look" would match the start of
                // "lookup".
                if (end == path.size() || path[end] == '.' || path[end] == '[') {
                    found = c;
                    longest = key.size();
                }
            }
            pos += longest;
        }
        // Also ends the search when no key fitted and `pos` has not moved.
        if (found == 0) return values.size();
        node = found;
    }
    return node;
}

}  // namespace

// When the scan stops early, the values met so far stay in the result and can still be looked up.
JsonLocations locateJson(const std::string& text) {
    JsonLocations locations;
    Scanner scanner{text, locations};
    scanner.run();
    return locations;
}

TextPosition valuePosition(const JsonLocations& locations, const std::string& path) {
    const size_t node = findValue(locations, path);
    return node < locations.values.size() ? locations.values[node].at : TextPosition{};
}

TextPosition keyPosition(const JsonLocations& locations, const std::string& path) {
    const size_t node = findValue(locations, path);
    return node < locations.values.size() && locations.values[node].member ? locations.values[node].keyAt
                                                                           : TextPosition{};
}

TextPosition positionOfOffset(const std::string& text, size_t offset) {
    TextPosition p{1, 1};
    for (size_t i = startsWithByteOrderMark(text) ? 3 : 0; i < offset && i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++p.line;
            p.column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++p.column;
        }
    }
    return p;
}

}  // namespace vshot
