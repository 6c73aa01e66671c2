// The sequence frames a render will read, checked before it starts.
#include <algorithm>
#include <set>

#include "cli/composition/composition_error.h"
#include "cli/composition/composition_loader.h"
#include "cli/composition/footage.h"
#include "cli/composition/value_reader.h"

namespace comp {

namespace {

// Footage layers the effect reads: its own layer and every layer a layer parameter names.
std::set<int> layersRead(const CompositionFile& c) {
    std::set<int> used{c.effectLayer};
    // All keys count, since a layer parameter may name different layers over time. A negative
    // value names no layer and is skipped.
    for (const EffectParam& p : c.params)
        if (p.info.kind == ParamKind::Layer)
            for (const Key& k : p.track.keys)
                if (k.value[0] >= 0) used.insert(int(k.value[0]));
    return used;
}

// With a full shutter the last motion-blur sub-frame lands on the next frame.
bool shutterReachesNextFrame(const CompositionFile& c) {
    if (c.motionBlur && c.shutterAngle >= 360) return true;
    // One key at 360 or more is enough, whatever its time and whether or not the composition's
    // motion blur is on.
    for (const EffectParam& p : c.params)
        if (p.info.field == "customShutterAngle")
            for (const Key& k : p.track.keys)
                if (k.value[0] >= 360) return true;
    return false;
}

}  // namespace

// Probes the header of each sequence frame the render will show, without decoding pixels, and
// reports the first that cannot be read or is too large. Returns the effect layer's smallest
// picture, or the composition's size if no picture of that layer was found.
EffectPicture checkFootageFrames(const CompositionFile& c, const std::vector<int>& frames) {
    const Reader reader{c.file, &c.locations, c.frameRate};
    const bool nextToo = shutterReachesNextFrame(c);
    EffectPicture smallest{c.width, c.height, "composition"};
    const auto consider = [&smallest](int width, int height, const std::string& name) {
        // Shorter sides are compared: 1000 x 1000 replaces 1920 x 1080 because 1000 is below 1080.
        // On a tie the earlier picture stays.
        if (std::min(width, height) < std::min(smallest.width, smallest.height)) smallest = {width, height, name};
    };
    bool effectLayerHasPicture = false;
    if (c.effectLayer >= 0) {
        const FootageSource& f = c.layers[size_t(c.effectLayer)].footage;
        if (f.still) {
            smallest = {f.still->width, f.still->height, "image " + f.files.before};
            effectLayerHasPicture = true;
        }
    }
    for (int index : layersRead(c)) {
        const LayerEntry& layer = c.layers[size_t(index)];
        const FootageSource& f = layer.footage;
        if (!f.files.sequence) continue;
        // Kept per layer, as each layer numbers its own files. With a full shutter, frames 4 and 5
        // ask for 4, 5 and 5, 6; the second 5 is skipped.
        std::set<long long> checked;
        for (int frame : frames) {
            for (int shown = frame; shown <= frame + (nextToo ? 1 : 0); ++shown) {
                // With firstFrame 100, composition frame 4 shows sequence frame 104, and a full
                // shutter adds 105.
                const long long number = f.firstFrame + shown;
                if (!checked.insert(number).second) continue;
                const std::string name = sequenceFileName(f.files, number);
                int width = 0, height = 0;
                try {
                    probeFootageImage(name, width, height);
                } catch (const CompositionError& e) {
                    fail(reader, memberPath(layer.path, "source"),
                         std::string(e.what()) + "; composition frame " + std::to_string(shown) +
                             " shows sequence frame " + std::to_string(number) + " (firstFrame " +
                             std::to_string(f.firstFrame) + ")");
                }
                if (width > vhost::kMaxLayerSide || height > vhost::kMaxLayerSide)
                    fail(reader, memberPath(layer.path, "source"),
                         "image " + name + " is " + std::to_string(width) + " x " + std::to_string(height) +
                             " pixels; the host takes layers up to " + std::to_string(vhost::kMaxLayerSide) +
                             " pixels a side");
                if (index == c.effectLayer) {
                    // The first picture replaces the composition's size even when it is larger.
                    // For a 640 x 360 composition with frames of 1920 x 1080 and 1280 x 720, the
                    // result is 1280 x 720.
                    if (!effectLayerHasPicture) smallest = {width, height, "image " + name};
                    effectLayerHasPicture = true;
                    consider(width, height, "image " + name);
                }
            }
        }
    }
    return smallest;
}

}  // namespace comp
