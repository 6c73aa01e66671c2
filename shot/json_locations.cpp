/*
 * Walks JSON text once and notes the line and column of each value and key under its path. The
 * scanner is recursive: value records a position and hands containers to object or array, which
 * build the child path and call value again. It checks no grammar and relies on text that has
 * already parsed. Position, line and column move together through advance, so the other methods
 * must not step the position themselves.
 */
#include "shot/json_locations.h"

#include <set>

namespace vshot {

// The root has an empty path, so its members get no leading dot: "layers" at the top, then
// "layers[2].effect" below.
std::string memberPath(const std::string& parent, const std::string& key) {
    return parent.empty() ? key : parent + "." + key;
}

std::string elementPath(const std::string& parent, size_t index) {
    return parent + "[" + std::to_string(index) + "]";
}

namespace {

// Holds references to the text and the result, so both must outlive it.
struct Scanner {
    const std::string& text;
    JsonLocations& out;
    size_t pos = 0;
    int line = 1;
    int column = 1;

    bool atEnd() const { return pos >= text.size(); }
    char peek() const { return atEnd() ? '\0' : text[pos]; }

    // Must not be called at the end of the text. For a two-byte character such as C3 A9, the first
    // byte adds a column and the second does not.
    void advance() {
        const unsigned char c = static_cast<unsigned char>(text[pos++]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;  // continuation bytes of UTF-8 add no column
        }
    }

    TextPosition here() const {
        // A multi-byte character's column was counted at its first byte.
        return TextPosition{line, column};
    }

    void skipSpace() {
        while (!atEnd()) {
            const char c = peek();
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                advance();
            } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '/') {
                while (!atEnd() && peek() != '\n') advance();
            } else if (c == '/' && pos + 1 < text.size() && text[pos + 1] == '*') {
                advance();
                advance();
                while (!atEnd() && !(peek() == '*' && pos + 1 < text.size() && text[pos + 1] == '/')) advance();
                if (!atEnd()) {
                    advance();
                    advance();
                }
            } else {
                return;
            }
        }
    }

    // Returns the string's raw contents (escapes kept as written; keys in our files are plain).
    std::string string() {
        advance();  // opening quote
        std::string s;
        while (!atEnd() && peek() != '"') {
            // The backslash takes the next character with it, so an escaped quote does not end the
            // string.
            if (peek() == '\\') {
                s += text[pos];
                advance();
                if (atEnd()) break;
            }
            s += text[pos];
            advance();
        }
        if (!atEnd()) advance();
        return s;
    }

    void value(const std::string& path) {
        skipSpace();
        // Recorded before descending, with the root under the empty path. When a key is repeated
        // the later value overwrites the earlier position.
        out.values[path] = here();
        const char c = peek();
        if (c == '{') {
            object(path);
        } else if (c == '[') {
            array(path);
        } else if (c == '"') {
            string();
        } else {
            while (!atEnd()) {
                const char d = peek();
                // A slash ends a number or word too, since a comment may follow it directly.
                if (d == ',' || d == '}' || d == ']' || d == ' ' || d == '\t' || d == '\n' || d == '\r' || d == '/')
                    break;
                advance();
            }
        }
    }

    void object(const std::string& path) {
        advance();
        std::set<std::string> seen;
        for (;;) {
            skipSpace();
            if (atEnd() || peek() == '}') break;
            // Commas are simply skipped, so a trailing one adds no member.
            if (peek() == ',') {
                advance();
                continue;
            }
            const TextPosition keyAt = here();
            const std::string key = string();
            const std::string child = memberPath(path, key);
            // The set belongs to this one object, so equal keys in different objects do not clash.
            // A key given three times is listed twice.
            if (!seen.insert(key).second) out.duplicateKeys.push_back(child);
            out.keys[child] = keyAt;
            skipSpace();
            if (peek() == ':') advance();
            value(child);
        }
        if (!atEnd()) advance();
    }

    void array(const std::string& path) {
        advance();
        size_t index = 0;
        for (;;) {
            skipSpace();
            if (atEnd() || peek() == ']') break;
            if (peek() == ',') {
                advance();
                continue;
            }
            // The index grows only with a value, so in {"a":[1,2]} the elements are a[0] and a[1].
            value(elementPath(path, index++));
        }
        if (!atEnd()) advance();
    }
};

}  // namespace

JsonLocations locateJson(const std::string& text) {
    JsonLocations locations;
    Scanner scanner{text, locations};
    scanner.value("");
    return locations;
}

TextPosition positionOfOffset(const std::string& text, size_t offset) {
    TextPosition p{1, 1};
    for (size_t i = 0; i < offset && i < text.size(); ++i) {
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
