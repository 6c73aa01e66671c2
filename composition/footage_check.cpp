// The sequence frames a render will read, checked before it starts.
#include <algorithm>
#include <set>

#include "composition/composition_error.h"
#include "composition/composition_loader.h"
#include "composition/footage.h"
#include "composition/frame_time.h"
#include "composition/value_reader.h"
#include "media/media_error.h"

namespace vshot {

namespace {

// Footage layers the effect reads: its own layer and every layer a layer parameter names.
std::set<int> layersRead(const CompositionModel& c) {
    // The effect layer index can be negative when no layer carries the effect. It may still go in
    // here, because the caller looks up only indexes from 0 upwards.
    std::set<int> used{c.effectLayer};
    for (const EffectParam& p : c.params)
        if (p.info.kind == ParamKind::Layer)
            for (const Key& k : p.track.keys)
                if (k.value[0] >= 0) used.insert(int(k.value[0]));
    return used;
}

// With a full shutter the last motion-blur sub-frame lands on the next frame.
bool shutterReachesNextFrame(const CompositionModel& c) {
    // A field keyed as customShutterAngle counts on its own below, even with the composition's
    // motion blur off, and one key at 360 or more is enough whatever its time.
    if (c.motionBlur && c.shutterAngle >= 360) return true;
    for (const EffectParam& p : c.params)
        if (p.info.field == "customShutterAngle")
            for (const Key& k : p.track.keys)
                if (k.value[0] >= 360) return true;
    return false;
}

}  // namespace

// Walks each changing footage layer over the frames to be rendered and probes the pictures they
// map to, handing the first unreadable or oversized one to fail with the layer's source path. The
// result is the smallest picture of the effect's own layer, or the composition's size when that
// layer has none.
EffectPicture checkFootageFrames(const CompositionModel& c, const JsonLocations& locations, const LayerFootage& footage,
                                 const std::vector<int>& frames) {
    const Reader reader{c.file, &locations, c.frameRate};
    const bool nextToo = shutterReachesNextFrame(c);
    EffectPicture smallest{c.width, c.height, "composition"};
    // Pictures are compared by their shorter side: 1000 x 3000 replaces 1920 x 1080 because 1000 <
    // 1080, while 1200 x 1200 does not. A tie keeps the earlier one.
    const auto consider = [&smallest](int width, int height, const std::string& name) {
        if (std::min(width, height) < std::min(smallest.width, smallest.height)) smallest = {width, height, name};
    };
    bool effectLayerHasPicture = false;
    if (c.effectLayer >= 0) {
        const FootageClip& f = c.layers[size_t(c.effectLayer)].footage;
        const vmedia::FootageSourcePtr& pictures = footage[size_t(c.effectLayer)];
        // A still is measured once here, since the loop below skips footage that does not change.
        // Its size replaces the composition's even when it is larger.
        if (pictures && !pictures->changesOverTime()) {
            const vmedia::PictureSize size = pictures->probe(f.firstFrame);
            smallest = {size.width, size.height, "image " + pictures->nameOf(f.firstFrame)};
            effectLayerHasPicture = true;
        }
    }
    const std::set<int> read = layersRead(c);
    for (size_t index = 0; index < c.layers.size(); ++index) {
        const LayerEntry& layer = c.layers[index];
        const FootageClip& f = layer.footage;
        const vmedia::FootageSource* pictures = footage[index].get();
        // The type is tested first, so the source pointer is followed for footage layers only.
        if (layer.type != LayerType::Footage || !pictures->changesOverTime()) continue;
        const bool readByEffect = read.count(int(index)) > 0;
        if (!readByEffect && !layer.look.visible) continue;
        // Picture numbers already probed for this layer. Several composition frames can map to one
        // number, and sub-frame reach makes neighbouring frames overlap.
        std::set<long long> checked;
        for (int frame : frames) {
            // The effect reads its layers at every frame (and its sub-frames); the
            // output shows a layer only between its in and out points.
            const bool shown = layer.look.visible && frame >= layer.look.inPoint && frame < layer.look.outPoint;
            if (!readByEffect && !shown) continue;
            // With a full shutter, frame 10 of a layer the effect reads checks 10 and 11; a layer
            // that is merely shown checks 10 alone.
            const int last = frame + (readByEffect && nextToo ? 1 : 0);
            for (int at = frame; at <= last; ++at) {
                const long long number = sequenceNumberAt(f, secondsAt(at, c.frameRate), c.frameRate);
                if (!checked.insert(number).second) continue;
                const std::string name = pictures->nameOf(number);
                int width = 0, height = 0;
                try {
                    const vmedia::PictureSize size = pictures->probe(number);
                    width = size.width;
                    height = size.height;
                } catch (const vmedia::ReadError& e) {
                    // The message gives `at`, not `frame`, because the picture that failed may
                    // belong to the frame after the one requested.
                    fail(reader, memberPath(layer.path, "source"),
                         std::string(e.what()) + "; composition frame " + std::to_string(at) + " shows " +
                             (pictures->ownFrameRate() > 0 ? "video frame " + std::to_string(number)
                                                              : "sequence frame " + std::to_string(number) +
                                                                    " (firstFrame " + std::to_string(f.firstFrame)) +
                             (f.startTime != 0 ? " at startTime " + numberText(f.startTime) : std::string()) +
                             (pictures->ownFrameRate() > 0 ? "" : ")") +
                             "; \"loop\": true or \"hold\": true fill the time outside the " +
                             (pictures->ownFrameRate() > 0 ? "video" : "files"));
                }
                if (width > vhost::kMaxLayerSide || height > vhost::kMaxLayerSide)
                    fail(reader, memberPath(layer.path, "source"),
                         "image " + name + " is " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels; the host takes layers up to " + std::to_string(vhost::kMaxLayerSide) +
                             " pixels a side");
                if (int(index) == c.effectLayer) {
                    // The first picture found takes the place of the composition size, even if
                    // larger; later ones must have a shorter side to win. From a 1920 x 1080
                    // composition, frames of 2048 x 2048 and then 1000 x 3000 end at 1000 x 3000.
                    if (!effectLayerHasPicture) smallest = {width, height, "image " + name};
                    effectLayerHasPicture = true;
                    consider(width, height, "image " + name);
                }
            }
        }
    }
    return smallest;
}

}  // namespace vshot
