// One frei0r instance: the frame size it was made for, the look it was pointed
// at, the values the host set, and the frame it renders on each update.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "frei0r/host_params.h"
#include "frei0r/shared_session.h"
#include "composition/composition_model.h"

namespace vfrei0r {

struct LoadedLook {
    std::string path;     // as the host gave it; "" for none
    bool read = false;    // the file was tried since `path` last changed
    std::string problem;  // why it cannot be used; "" when it can
    std::vector<vshot::EffectParam> values;  // constant tracks
    bool fit = false;
};

struct EffectInstance {
    EffectInstance(int width, int height, bool driven);

    int width;
    int height;
    bool driven;  // the second input is the driver layer
    LoadedLook look;
    std::vector<HostValue> values;  // by host parameter, after the look's
    std::vector<bool> clampTold;    // a clamp is told once a parameter
    std::set<std::string> told;     // problems already on stderr
    SessionUse use;
};

// The value as the host gives it (index counts the look as 0), clamped with one
// line on stderr the first time a parameter needed it.
void setHostValue(EffectInstance& instance, int index, const HostValue& value);
void setLookPath(EffectInstance& instance, const std::string& path);

// The one-layer composition the frame is rendered as, its values constant
// tracks: the look's, its fitted framing, then every host value not at its
// default. `driverGiven`: the host handed the second input over, shown as the
// driver layer. The look is read first when it changed.
vshot::CompositionModel frameComposition(EffectInstance& instance, bool driverGiven);

// Renders `in` (straight RGBA, width x height) into `out`. On any problem the
// frame passes through unchanged and the problem is told once on stderr.
void renderInto(EffectInstance& instance, double seconds, const uint8_t* in, const uint8_t* driver, uint8_t* out);

}  // namespace vfrei0r
