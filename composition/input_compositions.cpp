/*
 * Turns a video, a still with optional control pictures, or bare dimensions into a
 * CompositionModel whose layer 0 carries the effect. The builders that take paths open footage
 * through the caller's cache, probe frame 0 and check its size before a layer is added. Pictures
 * read by the effect's layer controls are appended hidden, each with a parameter whose value is
 * its position in the layer list, so the order of the pushes fixes the numbers.
 */
#include "composition/input_compositions.h"

#include "composition/footage.h"
#include "composition/shot_error.h"
#include "media/media_error.h"
#include "media/video_files.h"
#include "params/controls.h"

namespace vshot {

namespace {

std::string oversized(const std::string& what, const vmedia::PictureSize& size) {
    return what + " is " + std::to_string(size.width) + " x " + std::to_string(size.height) +
           " pixels; the host takes layers up to " + std::to_string(vhost::kMaxLayerSide) + " pixels a side";
}

// A side of exactly kMaxLayerSide still passes, and one side over it is enough to refuse the
// picture.
bool overHostSize(const vmedia::PictureSize& size) {
    return size.width > vhost::kMaxLayerSide || size.height > vhost::kMaxLayerSide;
}

// The path goes into the layer, its source and its file pattern alike. With an empty path the
// entry names no file, and compositionInputs passes over it.
LayerEntry footageEntry(const std::string& name, const std::string& path, FootageClip::Kind kind) {
    LayerEntry layer;
    layer.name = name;
    layer.type = LayerType::Footage;
    layer.path = path;
    layer.footage.source = path;
    layer.footage.files.before = path;
    layer.footage.firstFrame = 0;
    layer.footage.kind = kind;
    return layer;
}

// A ReadError from opening becomes a ShotInputError with the same text, so callers handle one type
// for this and for oversize footage.
vmedia::FootageSourcePtr opened(const LayerEntry& layer, vmedia::FootageCache& footage) {
    try {
        return openClip(layer.footage, footage);
    } catch (const vmedia::ReadError& e) {
        throw ShotInputError(e.what());
    }
}

// A hidden layer below the rest, which the layer control `index` names.
void addReadLayer(CompositionModel& c, const std::string& name, const std::string& path, int index,
                  vmedia::FootageCache& footage) {
    LayerEntry layer = footageEntry(name, path, FootageClip::Kind::Still);
    // Probed and measured before the push, so a refused picture leaves the composition as it was.
    const vmedia::PictureSize size = opened(layer, footage)->probe(0);
    if (overHostSize(size)) throw ShotInputError(oversized(name + " " + path, size));
    layer.look.visible = false;
    c.layers.push_back(layer);
    // The result is used without a test, so `index` has to be that of a control in the catalogue.
    const ParamInfo* info = findParam(paramCatalog(), vx::controlAt(index)->field.name);
    // The value is the 0-based place of the layer just pushed, which is why the push comes first.
    // With the input at 0, a source layer gets 1 and a driver layer after it 2; without a source
    // layer the driver gets 1.
    c.params.push_back(EffectParam{*info, constantTrack(double(c.layers.size() - 1)), name});
}

}  // namespace

CompositionModel clipComposition(const std::string& path, vmedia::FootageCache& footage) {
    LayerEntry layer = footageEntry("clip", path, FootageClip::Kind::Video);
    const vmedia::FootageSourcePtr clip = opened(layer, footage);
    const vmedia::PictureSize size = clip->probe(0);
    if (overHostSize(size)) throw ShotInputError(oversized("video " + path, size));
    // Set before the push below, which copies the layer. The composition takes the same rate, so
    // its frames and the clip's keep step.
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

// The main picture is opened and measured first, so when several pictures are bad, the error names
// that one.
CompositionModel pictureComposition(const PictureLayers& pictures, vmedia::FootageCache& footage) {
    const LayerEntry input = footageEntry("input", pictures.picture, FootageClip::Kind::Still);
    const vmedia::PictureSize size = opened(input, footage)->probe(0);
    if (overHostSize(size)) throw ShotInputError(oversized("input image " + pictures.picture, size));
    CompositionModel c;
    c.file = pictures.picture;
    c.width = size.width;
    c.height = size.height;
    // The host's own rate: a picture has none, and the effect has always seen this one.
    c.frameRate = vhost::Composition{}.frameRate;
    c.durationFrames = 1;
    c.layers.push_back(input);
    c.effectLayer = 0;
    if (!pictures.sourceLayer.empty())
        addReadLayer(c, "source layer", pictures.sourceLayer, vx::kLayerToUseParam, footage);
    // Added after the source layer, so it lies below it and its number depends on whether there is
    // one.
    if (!pictures.driverLayer.empty())
        addReadLayer(c, "driver layer", pictures.driverLayer, vx::kDriverLayerParam, footage);
    return c;
}

// Opens no footage: the dimensions go in as given, and the rate and the length of one frame match
// those of pictureComposition.
CompositionModel handedLayerComposition(int width, int height, bool driven) {
    CompositionModel c;
    c.width = width;
    c.height = height;
    c.frameRate = vhost::Composition{}.frameRate;
    c.durationFrames = 1;
    c.layers.push_back(footageEntry("input", "", FootageClip::Kind::Still));
    c.effectLayer = 0;
    if (!driven) return c;
    LayerEntry driver = footageEntry("driver layer", "", FootageClip::Kind::Still);
    driver.look.visible = false;
    c.layers.push_back(driver);
    const ParamInfo* info = findParam(paramCatalog(), vx::controlAt(vx::kDriverLayerParam)->field.name);
    // The 1 is the driver's place in the layer list, right after the input; another layer pushed
    // before it would have to change this number.
    c.params.push_back(EffectParam{*info, constantTrack(1), "driver layer"});
    return c;
}

// Built from the option strings alone, without opening a picture, in the form outputOverInput
// takes.
std::vector<ShotInput> pictureInputs(const PictureLayers& pictures) {
    std::vector<ShotInput> inputs{inputFile("the input image", pictures.picture)};
    if (!pictures.sourceLayer.empty()) inputs.push_back(inputFile("the source layer", pictures.sourceLayer));
    if (!pictures.driverLayer.empty()) inputs.push_back(inputFile("the driver layer", pictures.driverLayer));
    return inputs;
}

}  // namespace vshot
