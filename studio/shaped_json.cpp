/*
 * Writes a changed JSON value into the text it came from, so that comments, spacing and number
 * spelling survive wherever nothing changed. SpanScanner records where each value lies;
 * ShapedWriter then walks the new value, the old value and the spans together, copying old text
 * for equal parts and laying out the rest anew. Children of a span are matched to members of the
 * old value by position, so the original text and the original value must be the same document.
 * The finished text is parsed again and withheld if it does not give the new value.
 */
#include "studio/shaped_json.h"

#include <cstring>
#include <vector>

#include "composition/json_locations.h"

namespace studio {

using OJson = nlohmann::ordered_json;

namespace {

constexpr size_t kLineWidth = 80;

// Where a value lies in the text; members of an object also where their key starts.
struct Span {
    // `end` is one past the last character. For list elements and the root, keyBegin equals begin.
    size_t begin = 0, end = 0;
    size_t keyBegin = 0;
    std::vector<Span> children;  // members or elements, in text order
};

// Reads the spans of a text nlohmann has already parsed, so it only has to
// find boundaries, not check the grammar.
class SpanScanner {
public:
    explicit SpanScanner(const std::string& text) : text_(text) {
        if (text_.compare(0, 3, "\xEF\xBB\xBF") == 0) at_ = 3;  // a byte-order mark stays where it is
    }

    // Leaves at_ just behind the value, so the caller sees whatever follows it, comments included.
    Span value() {
        skipBlank();
        Span s;
        s.begin = s.keyBegin = at_;
        const char c = peek();
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at_;
            for (skipBlank(); at_ < text_.size() && peek() != close; skipBlank()) {
                size_t keyBegin = at_;
                if (c == '{') {
                    skipString();
                    skipBlank();
                    ++at_;  // ':'
                }
                Span child = value();
                if (c == '[') keyBegin = child.begin;
                child.keyBegin = keyBegin;
                s.children.push_back(std::move(child));
                skipBlank();
                if (peek() == ',') ++at_;
            }
            ++at_;
        } else if (c == '"') {
            skipString();
        } else {
            while (at_ < text_.size() && !std::strchr(",]} \t\r\n/", text_[at_])) ++at_;
        }
        s.end = at_;
        return s;
    }

private:
    char peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }

    // Starts on the opening quote and ends behind the closing one. A backslash takes the next
    // character with it, so \" does not end the string.
    void skipString() {
        for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_)
            if (text_[at_] == '\\') ++at_;
        ++at_;
    }

    // Comments count as blank space here; they end up between spans and are copied along with the
    // separators.
    void skipBlank() {
        while (at_ < text_.size()) {
            const char c = text_[at_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++at_;
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '/') {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            } else if (c == '/' && at_ + 1 < text_.size() && text_[at_ + 1] == '*') {
                const size_t close = text_.find("*/", at_ + 2);
                at_ = close == std::string::npos ? text_.size() : close + 2;
            } else {
                return;
            }
        }
    }

    const std::string& text_;
    size_t at_ = 0;
};

// Looks through nested lists too: [[1, 2], [3]] holds no object and may stay on one line.
bool holdsObject(const OJson& v) {
    if (v.is_object()) return true;
    if (v.is_array())
        for (const OJson& e : v)
            if (holdsObject(e)) return true;
    return false;
}

// Differs from dump() in the spaces after commas and colons: {"a": [1, 2]}.
std::string oneLine(const OJson& v) {
    if (v.is_array()) {
        std::string out = "[";
        for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + oneLine(v[i]);
        return out + "]";
    }
    if (v.is_object()) {
        std::string out = "{";
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it, first = false)
            out += (first ? "" : ", ") + OJson(it.key()).dump() + ": " + oneLine(it.value());
        return out + "}";
    }
    return v.dump();
}

// Lays out a value that has no old text. The first line carries no indentation, as the caller has
// already placed it; `indent` is that of the line the value begins on.
std::string fresh(const OJson& v, const std::string& indent, bool top) {
    if (!v.is_structured() || v.empty()) return oneLine(v);
    // A list of plain values, or an object of them below the top, reads best on one line.
    const bool flat = v.is_array() ? !holdsObject(v) : !top && [&] {
        for (const OJson& m : v)
            if (holdsObject(m)) return false;
        return true;
    }();
    if (flat) {
        const std::string line = oneLine(v);
        // Behind an indentation of 4, a line of 76 characters still fits and one of 77 is broken
        // up. The key before it is not counted.
        if (indent.size() + line.size() <= kLineWidth) return line;
    }
    const std::string inner = indent + "  ";
    std::string out = v.is_array() ? "[\n" : "{\n";
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it, first = false) {
        out += (first ? "" : ",\n") + inner;
        if (v.is_object()) out += OJson(it.key()).dump() + ": ";
        out += fresh(it.value(), inner, false);
    }
    return out + "\n" + indent + (v.is_array() ? "]" : "}");
}

// value() appends exactly the text that replaces one span; whatever lies between the spans is
// copied by the level above.
class ShapedWriter {
public:
    explicit ShapedWriter(const std::string& text) : text_(text) {}

    std::string take() { return std::move(out_); }

    void value(const OJson& now, const OJson& was, const Span& span) {
        // Equal values keep their very characters, so 1.50 is not rewritten as 1.5.
        if (now == was) return copy(span.begin, span.end);
        if (now.type() != was.type() || !now.is_structured()) return fresh(now, span);
        if (sameShape(now, was)) {
            // Each member in its place: only what changed inside is written anew.
            size_t i = 0;
            copy(span.begin, span.children.empty() ? span.end : span.children[0].keyBegin);
            for (auto n = now.begin(), w = was.begin(); n != now.end(); ++n, ++w, ++i) {
                const Span& child = span.children[i];
                // The key, its colon and any comment between them and the value.
                copy(child.keyBegin, child.begin);
                value(n.value(), w.value(), child);
                // The old separator with its comments, or after the last member everything up to
                // and including the closing bracket.
                copy(child.end, i + 1 < span.children.size() ? span.children[i + 1].keyBegin : span.end);
            }
            return;
        }
        if (span.children.empty() && filledAroundComments(now, span)) return;
        // A list on a single line is laid out whole, so it can break up when it outgrows the
        // width. Objects and lists over several lines go on to regrouped(), which keeps the text
        // of members that stay.
        if (span.children.empty() || (now.is_array() && !spansLines(span))) return fresh(now, span);
        regrouped(now, was, span);
    }

private:
    void copy(size_t from, size_t to) { out_.append(text_, from, to - from); }

    void fresh(const OJson& v, const Span& span) { out_ += studio::fresh(v, indentAt(span.begin), false); }

    // Without a further newline find() gives npos, the largest value, and the comparison is false.
    bool spansLines(const Span& s) const { return text_.find('\n', s.begin) < s.end; }

    // Leading blanks of the line that holds `pos`, wherever in the line that is: for a brace after
    // `    "a": ` it returns four spaces.
    std::string indentAt(size_t pos) const {
        const size_t lineStart = text_.rfind('\n', pos == 0 ? 0 : pos - 1);
        size_t at = lineStart == std::string::npos ? 0 : lineStart + 1;
        const size_t from = at;
        while (at < pos && (text_[at] == ' ' || text_[at] == '\t')) ++at;
        return text_.substr(from, at - from);
    }

    static bool sameShape(const OJson& now, const OJson& was) {
        if (now.size() != was.size()) return false;
        // Lists of equal length match by position, so [1, 2] turned into [2, 1] is edited in
        // place. Objects need the same keys in the same order.
        if (now.is_array()) return true;
        for (auto n = now.begin(), w = was.begin(); n != now.end(); ++n, ++w)
            if (n.key() != w.key()) return false;
        return true;
    }

    // An empty object or list that held only a comment ("look to come") gets
    // its first members after the comment, which stays.
    bool filledAroundComments(const OJson& now, const Span& span) {
        const size_t close = span.end - 1;
        const size_t content = text_.find_first_not_of(" \t\r\n", span.begin + 1);
        // Only blanks between the brackets: there is no comment to keep, and the caller lays the
        // value out fresh.
        if (content >= close) return false;
        const size_t lastLine = text_.rfind('\n', close);
        const bool lines = lastLine != std::string::npos && lastLine > span.begin;
        const size_t cut = lines ? lastLine : text_.find_last_not_of(" \t", close - 1) + 1;
        const std::string inner =
            text_.find('\n', span.begin) < content ? indentAt(content) : indentAt(span.begin) + "  ";
        copy(span.begin, cut);
        bool first = true;
        for (auto it = now.begin(); it != now.end(); ++it, first = false) {
            out_ += lines ? (first ? "\n" : ",\n") + inner : std::string(first ? " " : ", ");
            if (now.is_object()) out_ += OJson(it.key()).dump() + ": ";
            out_ += studio::fresh(it.value(), inner, false);
        }
        copy(cut, span.end);
        return true;
    }

    // Which of the old members (by position) the new member `n` is, or -1.
    static long oldIndex(const OJson& now, OJson::const_iterator n, const OJson& was, size_t& nextOld) {
        // Members of an object are found by key wherever they stood, so a moved one keeps its
        // text.
        if (now.is_object()) {
            size_t i = 0;
            for (auto w = was.begin(); w != was.end(); ++w, ++i)
                if (w.key() == n.key()) return long(i);
            return -1;
        }
        // List elements: the next old one equal to it keeps its text.
        for (size_t i = nextOld; i < was.size(); ++i)
            if (was[i] == n.value()) {
                nextOld = i + 1;
                return long(i);
            }
        return -1;
    }

    // Members added, removed or moved: kept ones keep their text, new ones get
    // the separator and indentation of their neighbours.
    void regrouped(const OJson& now, const OJson& was, const Span& span) {
        const std::vector<Span>& old = span.children;
        // The first old member sets the pattern for new ones: its indentation, and whether members
        // stand on lines of their own.
        const std::string inner = indentAt(old[0].keyBegin);
        const bool lines = text_.find('\n', span.begin) < old[0].keyBegin;
        const std::string separator = lines ? ",\n" + inner : ", ";
        copy(span.begin, old[0].keyBegin);
        long previous = -2;
        size_t nextOld = 0;
        bool first = true;
        for (auto n = now.begin(); n != now.end(); ++n, first = false) {
            const long i = oldIndex(now, n, was, nextOld);
            if (!first) {
                // The old separator is copied only between members that were neighbours before;
                // with b gone from a, b, c, the indices 0 and 2 are not, and the common separator
                // is used. The test i > 0 matters when a new member, -1, precedes old member 0:
                // without it old[-1] would be read.
                if (i > 0 && previous == i - 1) copy(old[size_t(previous)].end, old[size_t(i)].keyBegin);
                else out_ += separator;
            }
            if (i >= 0) {
                const Span& child = old[size_t(i)];
                copy(child.keyBegin, child.begin);
                const OJson& before = was.is_object() ? was[n.key()] : was[size_t(i)];
                value(n.value(), before, child);
            } else {
                if (now.is_object()) out_ += OJson(n.key()).dump() + ": ";
                out_ += studio::fresh(n.value(), inner, false);
            }
            previous = i;
        }
        copy(old.back().end, span.end);
    }

    const std::string& text_;
    std::string out_;
};

// As every reader takes it: comments allowed, each key once by its decoded name.
bool readsBackAs(const std::string& text, const OJson& value) {
    // Checked apart, because the parser accepts a repeated key without complaint.
    if (!vshot::locateJson(text).duplicateKeys.empty()) return false;
    try {
        return OJson::parse(text, nullptr, true, true) == value;
    } catch (const OJson::exception&) {
        return false;
    }
}

}  // namespace

// Passing true for `top` gives each member of a non-empty root object its own line, however short.
std::string freshJsonText(const OJson& value) { return fresh(value, "", true) + "\n"; }

std::optional<std::string> shapedJsonText(const std::string& original, const OJson& originalValue,
                                          const OJson& value) {
    SpanScanner scanner(original);
    const Span root = scanner.value();
    ShapedWriter writer(original);
    // What surrounds the root value, such as a byte-order mark or comments, is kept as it was.
    std::string out = original.substr(0, root.begin);
    writer.value(value, originalValue, root);
    out += writer.take() + original.substr(root.end);
    // The caller gets no text at all rather than one that reads back differently.
    if (!readsBackAs(out, value)) return std::nullopt;
    return out;
}

}  // namespace studio
