#include "composition/input_compositions.h"

#include "composition/footage.h"
#include "composition/shot_error.h"
#include "media/media_error.h"
#include "media/video_files.h"

namespace vshot {

CompositionModel clipComposition(const std::string& path, vmedia::FootageCache& footage) {
    LayerEntry layer;
    layer.name = "clip";
    layer.type = LayerType::Footage;
    layer.path = path;
    layer.footage.source = path;
    layer.footage.files.before = path;
    layer.footage.firstFrame = 0;
    layer.footage.kind = FootageClip::Kind::Video;
    vmedia::FootageSourcePtr clip;
    try {
        clip = openClip(layer.footage, footage);
    } catch (const vmedia::ReadError& e) {
        throw ShotInputError(e.what());
    }
    const vmedia::PictureSize size = clip->probe(0);
    if (size.width > vhost::kMaxLayerSide || size.height > vhost::kMaxLayerSide)
        throw ShotInputError("video " + path + " is " + std::to_string(size.width) + " x " +
                             std::to_string(size.height) + " pixels; the host takes layers up to " +
                             std::to_string(vhost::kMaxLayerSide) + " pixels a side");
    layer.footage.ownFrameRate = clip->ownFrameRate();
    CompositionModel c;
    c.file = path;
    c.width = size.width;
    c.height = size.height;
    c.frameRate = clip->ownFrameRate();
    c.durationFrames = double(clip->frameCount());
    c.layers.push_back(layer);
    c.effectLayer = 0;
    return c;
}

}  // namespace vshot
