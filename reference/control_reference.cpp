/*
 * Finds a control's description by a text key and holds the description table to the control
 * table. A static_assert walks both tables together and stops the build at a missing, extra or
 * misplaced row, while descriptionProblems compares them at run time and puts each fault into
 * words. The key rule stands twice, in descriptionKey for strings and in isKeyOf for compile time,
 * so a change to one must be made to the other.
 */
#include "reference/control_reference.h"

#include <cstring>

namespace vref {

using vx::Control;
using vx::ControlKind;
using vx::kControls;

namespace {

// The group start that a group end at `row` closes.
const Control* openingOf(int row) {
    // Counts the groups closed between the start sought and `row`. With starts at rows 0 and 1 and
    // ends at 2 and 3, the search from 3 goes to depth 1 at row 2, back to 0 at row 1, and returns
    // row 0.
    int depth = 0;
    for (int i = row - 1; i >= 0; --i) {
        if (kControls[i].kind == ControlKind::GroupEnd) ++depth;
        if (kControls[i].kind == ControlKind::GroupStart && depth-- == 0) return &kControls[i];
    }
    return nullptr;
}

std::string groupPath(const Control& start) {
    return *start.group ? std::string(start.group) + " / " + start.name : std::string(start.name);
}

const char* textFor(const std::string& key) {
    for (const ControlDescription& d : kControlDescriptions)
        if (key == d.key) return d.text;
    return nullptr;
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// std::strcmp cannot be used in a constant expression, so the static_assert needs its own
// comparison.
constexpr bool same(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}

// The key of a group start is its group path: "Transform / Scale".
constexpr bool isKeyOf(const Control& c, const char* key) {
    if (c.kind != ControlKind::GroupStart) return same(c.field.name, key);
    const char* group = c.group;
    if (*group) {
        while (*group && *group == *key) ++group, ++key;
        if (*group) return false;
        for (const char* sep = " / "; *sep; ++sep, ++key)
            if (*key != *sep) return false;
    }
    return same(c.name, key);
}

constexpr bool describedInTableOrder() {
    int row = 0;
    for (const Control& c : kControls) {
        if (c.kind == ControlKind::GroupEnd) continue;
        // The row bound is tested first, so a table that is too short fails the check instead of
        // being read past its end.
        if (row >= kControlDescriptionCount || !isKeyOf(c, kControlDescriptions[row].key)) return false;
        ++row;
    }
    return row == kControlDescriptionCount;
}
static_assert(describedInTableOrder(),
              "every control but the group ends has one description, in the control table's order "
              "(descriptionProblems names the faulty row)");

}  // namespace

std::string descriptionKey(const Control& control) {
    if (control.kind == ControlKind::GroupStart) return groupPath(control);
    return control.field.name;
}

std::string descriptionOf(const Control& control) {
    if (control.kind == ControlKind::GroupEnd) {
        // Parameter indices start at kFirstControlIndex, table rows at 0.
        const Control* start = openingOf(control.index - vx::kFirstControlIndex);
        return start ? "Closes the group " + groupPath(*start) + "." : std::string();
    }
    const char* text = textFor(descriptionKey(control));
    return text ? text : "";
}

std::vector<std::string> descriptionProblems(const ControlDescription* table, int count) {
    std::vector<std::string> problems;
    std::vector<std::string> keys;  // the keys the table must hold, in order
    for (const Control& control : kControls) {
        if (control.kind == ControlKind::GroupEnd) continue;
        const std::string key = descriptionKey(control);
        keys.push_back(key);
        const std::string where =
            "control " + std::to_string(control.index) + " " + quoted(control.name) + " (" + key + ")";
        int rows = 0;
        const char* text = nullptr;
        for (int i = 0; i < count; ++i)
            if (table[i].key && key == table[i].key) ++rows, text = table[i].text;
        // At most one fault is reported per control, the gravest first. Group starts have no
        // default, so their text need not mention one.
        if (rows == 0) problems.push_back(where + ": no description");
        else if (rows > 1) problems.push_back(where + ": described " + std::to_string(rows) + " times");
        else if (!text || std::strlen(text) < 20) problems.push_back(where + ": the description is empty or a stub");
        else if (control.kind != ControlKind::GroupStart && !std::strstr(text, "default"))
            problems.push_back(where + ": the description does not say what the default means");
    }
    for (int i = 0; i < count; ++i) {
        const std::string key = table[i].key ? table[i].key : "";
        bool known = false;
        for (const std::string& k : keys) known = known || k == key;
        if (!known) problems.push_back("description " + quoted(key) + ": no control has this key");
    }
    // Order is compared only when nothing else is wrong. Each control then has exactly one row and
    // no row is foreign, so with distinct keys the table has keys.size() rows and table[i] stays
    // in range.
    if (problems.empty()) {
        for (size_t i = 0; i < keys.size(); ++i)
            if (keys[i] != table[i].key) {
                problems.push_back("description " + quoted(table[i].key) + " stands where " + quoted(keys[i]) +
                                   " belongs: the rows follow the control table's order");
                // One misplaced row shifts others, so only the first mismatch is named.
                break;
            }
    }
    return problems;
}

}  // namespace vref
