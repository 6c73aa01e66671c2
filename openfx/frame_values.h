// The host's parameter values as the effect's: each control's value at the
// frame, as the composition's value form, checked against what the control
// takes; a keyed control also as its value at any time, which the stand-in host
// asks for at the motion-blur sub-frames.
#pragma once

#include <functional>
#include <stdexcept>
#include <vector>

#include "composition/composition_model.h"
#include "session/frame_session.h"

namespace OFX {
class ImageEffect;
}

namespace vofx {

struct ValueError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct ControlValues {
    std::vector<vshot::EffectParam> atFrame;  // every control with a value, as a constant track of the frame's
    vshot::SuppliedValues keyed;              // by host index, those with keys: the host's value at any frame
};

// ValueError naming the control, the frame, the value and what the control takes
// when `check` is set and a number lies outside its range (its registered default
// is taken wherever it lies).
ControlValues controlValuesAt(OFX::ImageEffect& effect, double frame, bool check);

}  // namespace vofx
