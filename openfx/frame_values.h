// The host's parameter values as the effect's: each control's value at the
// frame, as the composition's value form, checked against what the control
// takes; a keyed control also as its value at any time, which the stand-in host
// asks for at the motion-blur sub-frames.
#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

#include "composition/param_catalog.h"
#include "session/set_values.h"

namespace OFX {
class ImageEffect;
}

namespace vofx {

struct ValueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct AnimatedControl {
    vshot::ParamInfo info;
    std::function<vshot::Value(double frame)> at;  // the host's value at a frame time
};

struct ControlValues {
    std::vector<vshot::SetValue> atFrame;    // every control with a value, at the frame
    std::vector<AnimatedControl> animated;   // those with keys
};

// ValueError naming the control, the frame, the value and what the control takes
// when `check` is set and a number lies outside its range (its registered default
// is taken wherever it lies).
ControlValues controlValuesAt(OFX::ImageEffect& effect, double frame, bool check);

}  // namespace vofx
