// The host's parameter values as the effect's: each control's value at the
// frame, as the composition's value form, checked against what the control
// takes; a keyed or moving control also as its value at any time, which the stand-in host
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
    vshot::SuppliedValues moving;             // by host index, those keyed or moving: the host's value at any frame
};

// `forRender`: each number checked against its range (ValueError naming the
// control, the frame, the value and what the control takes; the registered
// default is taken wherever it lies), and the moving controls found. Without it,
// the frame's values alone, for the visibility rules.
ControlValues controlValuesAt(OFX::ImageEffect& effect, double frame, bool forRender);

}  // namespace vofx
