/*
 * Proves at compile time that the control table is consistent with itself and with the layout of
 * EffectSettings, then offers two run-time lookups into it. Each constexpr function walks
 * kControls and feeds a static_assert, so a bad edit to a row stops the build instead of
 * misplacing a value. The lookups return pointers into the constant table, which callers never
 * free, and null when nothing matches.
 */
#include "params/controls.h"

#include <cstring>

namespace vx {

// ---- The table must agree with itself and with EffectSettings ----
namespace {

// The comparison adds 1 for a match and 0 otherwise. The expected counts below sum to the whole
// table: 87 + 13 + 3 + 2 + 1 + 30 + 30 = 166.
constexpr int countKind(ControlKind kind) {
    int n = 0;
    for (const Control& c : kControls) n += c.kind == kind;
    return n;
}
static_assert(countKind(ControlKind::FixedSlider) == 87, "fixed sliders");
static_assert(countKind(ControlKind::Checkbox) == 13, "checkboxes");
static_assert(countKind(ControlKind::Popup) == 3, "popups");
static_assert(countKind(ControlKind::Layer) == 2, "layers");
static_assert(countKind(ControlKind::Color) == 1, "colours");
static_assert(countKind(ControlKind::GroupStart) == 30, "group starts");
static_assert(countKind(ControlKind::GroupEnd) == 30, "group ends");
static_assert(sizeof(kControls) / sizeof(kControls[0]) == 166, "rows");
static_assert(kControlCount + 1 == kParamCount, "the input layer plus the controls");

// controlAt() finds a row by subtraction alone, so a row out of place would return the wrong
// control. A row left out at the end is zero-filled and fails here with index 0.
constexpr bool indicesInOrder() {
    for (int i = 0; i < kControlCount; ++i)
        if (kControls[i].index != i + kFirstControlIndex) return false;
    return true;
}
static_assert(indicesInOrder(), "row i holds host index i + 1");

// The controls the host reports user changes of.
constexpr int kSupervised[] = {1, 3, 58, 59, 80, 81, 86, 87, 88, 107, 111, 118, 124, 126, 141, 161};
constexpr bool supervisedExactly() {
    for (const Control& c : kControls) {
        bool listed = false;
        for (int index : kSupervised) listed = listed || index == c.index;
        // Tested both ways: a supervised row must be listed, and a listed row must be supervised.
        if ((c.flags == PF_ParamFlag_SUPERVISE) != listed) return false;
        // Rejects other flags, also when combined with supervise.
        if (c.flags != PF_ParamFlag_NONE && c.flags != PF_ParamFlag_SUPERVISE) return false;
    }
    return true;
}
static_assert(supervisedExactly(), "supervise flags on the popups and checkboxes only");

constexpr bool diskIdsUnique() {
    for (int i = 0; i < kControlCount; ++i) {
        if (kControls[i].diskId <= 0) return false;
        // Starting at i + 1 compares each pair once and never a row with itself.
        for (int j = i + 1; j < kControlCount; ++j)
            if (kControls[i].diskId == kControls[j].diskId) return false;
    }
    return true;
}
static_assert(diskIdsUnique(), "disk IDs are positive and unique");

// Counts without the terminating zero; std::strlen is not constexpr.
constexpr int length(const char* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}
constexpr bool namesFit() {
    for (const Control& c : kControls) {
        int n = length(c.name);
        if (n > PF_MAX_EFFECT_PARAM_NAME_LEN) return false;
        // Two conditions compared as booleans: a group end with a name fails, and so does any
        // other row without one.
        if ((c.kind == ControlKind::GroupEnd) != (n == 0)) return false;
    }
    return true;
}
static_assert(namesFit(), "names fit the host's name field; only group ends are unnamed");

// The group column of each row names exactly the groups open at that row.
constexpr bool pathIs(const char* path, const int* open, int depth) {
    // With rows 24 and 25 open, the path must read "Transform / Anchor Point": the separator comes
    // before each level but the first. A path that is too short mismatches at its terminating
    // zero, so reading stops there.
    for (int level = 0; level < depth; ++level) {
        if (level > 0) {
            for (const char* sep = " / "; *sep; ++sep, ++path)
                if (*path != *sep) return false;
        }
        for (const char* name = kControls[open[level]].name; *name; ++name, ++path)
            if (*path != *name) return false;
    }
    // Text left over after the innermost group's name is a mismatch too.
    return *path == 0;
}
constexpr bool groupsNest() {
    int open[2] = {};
    int depth = 0;
    for (int i = 0; i < kControlCount; ++i) {
        const Control& c = kControls[i];
        // A group end closes its group before its path is checked, and a group start opens its own
        // after, so both carry the path of the groups around them.
        if (c.kind == ControlKind::GroupEnd) {
            if (depth == 0) return false;
            --depth;
        }
        if (!pathIs(c.group, open, depth)) return false;
        if (c.kind == ControlKind::GroupStart) {
            // Must come before the push, as open[] has room for two levels.
            if (depth == 2) return false;
            open[depth++] = i;
        }
    }
    return depth == 0;
}
static_assert(groupsNest(), "groups nest two deep at most and every row's group path is right");

constexpr bool popupsConsistent() {
    for (const Control& c : kControls) {
        if (c.kind != ControlKind::Popup) continue;
        int choices = 1;
        // One more choice than separators: "Normal|Add" has one bar and so two choices.
        for (const char* s = c.choices; *s; ++s) choices += *s == '|';
        if (choices != c.numChoices || c.dflt < 1 || c.dflt > c.numChoices) return false;
    }
    return true;
}
static_assert(popupsConsistent(), "choice counts match the choice strings");

constexpr bool slidersOrdered() {
    for (const Control& c : kControls) {
        if (c.kind != ControlKind::FixedSlider) continue;
        // A range may be a single value, since only a minimum above its maximum fails.
        if (c.validMin > c.validMax || c.sliderMin > c.sliderMax || c.decimals < 0) return false;
    }
    return true;
}
static_assert(slidersOrdered(), "slider ranges");

constexpr FieldType fieldTypeOfKind(ControlKind kind) {
    switch (kind) {
        case ControlKind::Popup:
        case ControlKind::Checkbox: return FieldType::Int32;
        case ControlKind::FixedSlider: return FieldType::Float;
        case ControlKind::Layer: return FieldType::Layer;
        case ControlKind::Color: return FieldType::ColorBytes;
        default: return FieldType::None;
    }
}
// Together with alignOf() this lets fieldsCoverRecord() recompute where each field should start.
constexpr std::size_t sizeOf(FieldType type) {
    switch (type) {
        case FieldType::Int32: return sizeof(A_long);
        case FieldType::Float: return sizeof(float);
        case FieldType::Layer: return sizeof(PF_LayerDef*);
        case FieldType::ColorBytes: return 3 * sizeof(uint8_t);
        default: return 0;
    }
}
constexpr std::size_t alignOf(FieldType type) {
    switch (type) {
        case FieldType::Int32: return alignof(A_long);
        case FieldType::Float: return alignof(float);
        case FieldType::Layer: return alignof(PF_LayerDef*);
        default: return 1;
    }
}
constexpr std::size_t alignUp(std::size_t offset, std::size_t alignment) {
    // Rounds up to the next multiple: offset 9 at alignment 4 gives 12 / 4 * 4 = 12, and 12 stays
    // 12.
    return (offset + alignment - 1) / alignment * alignment;
}
constexpr int fieldCount() {
    int n = 0;
    // The colour fills three fields, other value controls one: 87 + 13 + 3 + 2 + 3 = 108.
    for (const Control& c : kControls) n += c.field.type == FieldType::ColorBytes ? 3 : c.field.type != FieldType::None;
    return n;
}
static_assert(fieldCount() == 108, "108 value fields");

// The fields follow each other in table order with nothing between them but
// padding, and the references come right after the last one: no field of the
// record is missing from the table, none is out of order.
constexpr bool fieldsCoverRecord() {
    std::size_t end = 0;
    for (const Control& c : kControls) {
        // Catches a row whose member has the wrong type for its kind, such as a checkbox pointed
        // at a float.
        if (c.field.type != fieldTypeOfKind(c.kind)) return false;
        if (c.field.type == FieldType::None) continue;
        if (c.field.offset != alignUp(end, alignOf(c.field.type))) return false;
        end = c.field.offset + sizeOf(c.field.type);
    }
    // Rounding the last field's end up to the record's alignment must give the record's size, so
    // only tail padding may follow it.
    return alignUp(end, alignof(EffectSettings)) == sizeof(EffectSettings);
}
static_assert(fieldsCoverRecord(), "table fields and EffectSettings agree");
// The table stores the offset of the red byte alone, so green and blue are found by counting on
// from it.
static_assert(offsetof(EffectSettings, fogColorGreen) == offsetof(EffectSettings, fogColorRed) + 1 &&
                  offsetof(EffectSettings, fogColorBlue) == offsetof(EffectSettings, fogColorRed) + 2,
              "the fog colour's bytes are consecutive");

}  // namespace

const Control* controlAt(int index) {
    // Index 0, the input layer, has no row; 1 maps to the first row, 166 to the last, and 167
    // gives null.
    if (index < kFirstControlIndex || index >= kFirstControlIndex + kControlCount) return nullptr;
    return &kControls[index - kFirstControlIndex];
}

const Control* findControlByField(const char* fieldName) {
    // Group rows have an empty field name, so without this an empty search would return the first
    // group.
    if (!fieldName || !*fieldName) return nullptr;
    for (const Control& control : kControls)
        if (std::strcmp(control.field.name, fieldName) == 0) return &control;
    return nullptr;
}

}  // namespace vx
