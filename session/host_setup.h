// A checked composition handed to the stand-in host: its layers, camera and
// light streams and footage as functions of time, and the effect's values.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "composition/composition_model.h"
#include "composition/footage.h"
#include "host/host.h"

namespace vshot {

// `footage`: the composition's opened sources, by layer (composition/footage.h).
// A layer in `given` shows its function's pictures instead; its source may be null.
vhost::Composition hostComposition(const CompositionModel& file, const LayerFootage& footage,
                                   std::shared_ptr<FootageLog> log,
                                   const std::map<int, vhost::FootageFn>& given = {});
vhost::StreamFn numberStream(const Track& track, double frameRate);
vhost::StreamFn tripleStream(const Track& track, double frameRate);
vhost::StreamFn colorStream(const Track& track, double frameRate);
vhost::StreamFn componentStream(const Track& track, size_t component, double frameRate);

// The value of every animated non-layer parameter over time, by host index.
std::vector<std::pair<int, vhost::ParamAnimator>> paramAnimators(const CompositionModel& file);

// After parameter set-up: sets the constants, installs the animators and points
// the layer parameters at their layers. A layer choice that changes over time
// gets a footage layer of its own at the bottom of the composition, which shows
// whichever layer is chosen at the time asked.
void applyEffectParams(vhost::Host& host, const CompositionModel& file);
// Its two halves: the values but the layer choices; the layer choices, after
// the host composition is in place.
void applyEffectValues(vhost::Host& host, const CompositionModel& file);
void pointLayerControls(vhost::Host& host, const CompositionModel& file);

// Sets the value part of `def` (of any kind but a layer) from a value in a
// composition's form.
void setParamValue(PF_ParamDef& def, const Value& value);

PF_RationalScale aspectRatio(double pixelAspect);

}  // namespace vshot
