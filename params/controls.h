// The one table of the effect's 166 controls, in registration order. Registration,
// the snapshot and the command line's parameter listing are all read from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/effect_api.h"

enum class ControlKind : uint8_t { Popup, Layer, FixedSlider, Checkbox, Color, GroupStart, GroupEnd };

// How a control's value lands in EffectSettings.
enum class FieldType : uint8_t {
    None,        // group starts and ends carry no value
    Int32,       // popup choice number (1-based) or checkbox 0/1
    Float,       // fixed slider, value / 65536
    Layer,       // address of the layer world inside the parameter record
    ColorBytes,  // three consecutive bytes: red, green, blue (alpha dropped)
};

struct ControlField {
    const char* name;  // the EffectSettings field ("fogColor" for the colour's three bytes), or ""
    std::size_t offset;
    FieldType type;
};

struct Control {
    int index;  // in the host's parameter list; 0 is the input layer
    ControlKind kind;
    const char* name;   // as registered; empty for group ends
    const char* group;  // enclosing groups joined by " / ", empty at top level
    // Fixed sliders, 16.16.
    PF_Fixed validMin, validMax, sliderMin, sliderMax;
    // Slider: 16.16; popup: choice number; checkbox: 0/1; layer: PF_LayerDefault_*.
    A_long dflt;
    PF_Pixel colorDefault;  // colour only
    int decimals;           // fixed sliders only
    A_long diskId;
    PF_ParamFlags flags;
    const char* choices;  // popups: names separated by '|'
    int numChoices;
    ControlField field;
};

constexpr int kControlCount = 166;
constexpr int kFirstControlIndex = 1;

// Every control, kControls[i].index == i + 1.
extern const Control kControls[kControlCount];

// The control at host index 1..166, or null.
const Control* controlAt(int index);
// The control whose value fills the named EffectSettings field, or null.
const Control* findControlByField(const char* fieldName);
