/*
 * Serves one effect instance: renders its frames, hides panel controls and describes its output. A
 * render converts the input, collects the parameter values into an OfxFrame, runs it in the shared
 * session and writes the picture to the output clip. Visibility updates use the same session with
 * values alone. The inner render functions just throw; render turns that into a message where
 * there is something to tell, and a failed status.
 */
#include "openfx/voxtera_effect.h"

#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "composition/shot_error.h"
#include "openfx/clip_pixels.h"
#include "openfx/frame_entry.h"
#include "openfx/ofx_controls.h"

namespace vofx {
namespace {

// Its text reaches the user as it stands, after "Voxtera: ".
struct RenderFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The host's abort: the render ends failed, with nothing to tell.
struct Stopped {};

std::string numberText(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The stand-in host downsamples by whole factors, as proxy previews do.
int downsampleOf(const OfxPointD& scale) {
    const double factor = 1.0 / scale.x;
    const int whole = int(std::lround(factor));
    // The tolerance absorbs rounding in the host's scale: 0.3333333 gives about 3.0000003 and
    // passes as 3, while 0.4 gives 2.5, rounds to 3 and is refused.
    if (scale.x != scale.y || whole < 1 || std::fabs(factor - whole) > 1e-6)
        throw RenderFailure("render scale " + numberText(scale.x) + " x " + numberText(scale.y) +
                            " is not 1 / N on both axes; the effect renders at full, half, third ... resolution");
    return whole;
}

// Opaque images count as straight too; at full alpha the two forms are the same.
bool straightOf(const OFX::Image& image) {
    return image.getPreMultiplication() != OFX::eImagePreMultiplied;
}

// The clip's picture at a time, released as soon as it is converted. Called
// from inside the plug-in's own code, which nothing may be thrown through: a
// picture the host cannot give is none.
vhost::ImagePtr clipLayer(OFX::Clip& clip, double frame, int downsample, int fullWidth, int fullHeight) noexcept {
    try {
        std::unique_ptr<OFX::Image> image(clip.fetchImage(frame));
        if (!image) return nullptr;
        // The layer is placed by its own region: its top left corner lands on the frame's, and
        // whatever reaches past fullWidth x fullHeight is cut off.
        return layerFromImage(*image, image->getRegionOfDefinition(), fullWidth, fullHeight, downsample,
                              straightOf(*image));
    } catch (...) {
        return nullptr;
    }
}

// An empty function stands for "not connected". Otherwise the callback holds the clip's pointer
// and must not outlive the instance; renderFrame replaces the session's layers before it returns.
LayerAtFrame layerOf(OFX::Clip* clip, int downsample, int w, int h) {
    if (!clip || !clip->isConnected()) return nullptr;
    return [clip, downsample, w, h](double frame) { return clipLayer(*clip, frame, downsample, w, h); };
}

}  // namespace

VoxteraEffect::VoxteraEffect(OfxImageEffectHandle handle)
    : OFX::ImageEffect(handle),
      source_(fetchClip(kOfxImageEffectSimpleSourceClipName)),
      output_(fetchClip(kOfxImageEffectOutputClipName)),
      sourceLayer_(fetchClip(kSourceLayerClip)),
      driverLayer_(fetchClip(kDriverLayerClip)) {
    // changedParam runs only on a later change, so the panel's first state is set here.
    updateVisibility(timeLineGetTime());
}

void VoxteraEffect::render(const OFX::RenderArguments& args) {
    try {
        renderChecked(args);
        return;
    } catch (const OFX::Exception::Suite&) {
        // Already carries a status for the host, so it passes through unchanged.
        throw;
    } catch (const Stopped&) {
        // Stopped is no std::exception; without its own clause the catch-all would report a stop
        // as an unknown failure.
        OFX::throwSuiteStatusException(kOfxStatFailed);
    } catch (const std::exception& e) {
        sendMessage(OFX::Message::eMessageError, "", std::string("Voxtera: ") + e.what());
    } catch (...) {
        sendMessage(OFX::Message::eMessageError, "", "Voxtera: an unknown failure");
    }
    OFX::throwSuiteStatusException(kOfxStatFailed);
}

void VoxteraEffect::renderChecked(const OFX::RenderArguments& args) {
    const int downsample = downsampleOf(args.renderScale);
    std::unique_ptr<OFX::Image> input(source_->fetchImage(args.time));
    if (!input) throw RenderFailure("the input clip Source has no picture at frame " + numberText(args.time));
    const OfxRectD full = source_->getRegionOfDefinition(args.time);
    // The clip's region does not depend on the render scale, the image's does: at downsample 2, a
    // source 1920 square pixels wide gives width 1920 and a rod 960 wide.
    const int width = int(std::lround(full.x2 - full.x1)), height = int(std::lround(full.y2 - full.y1));
    const OfxRectI rod = input->getRegionOfDefinition();
    const bool straight = straightOf(*input);
    OfxFrame frame;
    frame.width = width;
    frame.height = height;
    frame.input = layerFromImage(*input, rod, width, height, downsample, straight);
    // The pixels are copied by now, so the host gets its image back before the long part.
    input.reset();
    frame.values = controlValuesAt(*this, args.time, true);
    frame.frame = args.time;
    frame.frameRate = getFrameRate() > 0 ? getFrameRate() : 24;
    frame.downsample = downsample;
    frame.source = layerOf(sourceLayer_, downsample, width, height);
    frame.driver = layerOf(driverLayer_, downsample, width, height);
    // Either a host abort or a refused progress update gives false, which makes renderFrame set
    // `stopped` and cancel.
    frame.progress = [this](double done) { return !abort() && progressUpdate(done); };
    vhost::Image picture;
    bool stopped = false;
    progressStart("Voxtera", "voxtera.render");
    // The destructor ends the progress display on every way out, including the throws below.
    struct ProgressEnd {
        VoxteraEffect& effect;
        ~ProgressEnd() { effect.progressEnd(); }
    } end{*this};
    try {
        withSession([&](vshot::FrameSession& s) { picture = renderFrame(s, frame, stopped); });
    } catch (const vshot::ShotError&) {
        // A stop surfaces as a ShotError as well; the flag tells it from a real failure, which
        // goes on to be reported.
        if (stopped) throw Stopped{};
        throw;
    }
    std::unique_ptr<OFX::Image> out(output_->fetchImage(args.time));
    if (!out) throw RenderFailure("the host gave no output image at frame " + numberText(args.time));
    // `straight` is the input's form, matching what getClipPreferences announces for the output.
    writeImage(picture, out->getRegionOfDefinition(), args.renderWindow, straight, *out);
}

// The parameter's name is ignored: each change asks the rules again for all controls.
void VoxteraEffect::changedParam(const OFX::InstanceChangedArgs& args, const std::string&) {
    updateVisibility(args.time);
}

void VoxteraEffect::updateVisibility(double time) {
    std::vector<bool> hidden;
    try {
        const ControlValues values = controlValuesAt(*this, time, false);
        withSession([&](vshot::FrameSession& s) { hidden = hiddenControls(s, values); });
    } catch (const std::exception& e) {
        sendMessage(OFX::Message::eMessageError, "", std::string("Voxtera: ") + e.what());
        // After a failure the controls keep the visibility they had.
        return;
    }
    for (const vx::Control& c : vx::kControls) {
        const std::string name = paramName(c);
        if (name.empty()) continue;
        // hidden goes by the control's index, not by its place in this loop.
        getParam(name)->setIsSecret(hidden[size_t(c.index)]);
    }
}

void VoxteraEffect::getClipPreferences(OFX::ClipPreferencesSetter& preferences) {
    preferences.setOutputPremultiplication(source_->getPreMultiplication() == OFX::eImagePreMultiplied
                                               ? OFX::eImagePreMultiplied
                                               : OFX::eImageUnPreMultiplied);
}

// The output covers what Source covers, whatever the layer clips span; true tells the host to use
// rod instead of its default.
bool VoxteraEffect::getRegionOfDefinition(const OFX::RegionOfDefinitionArguments& args, OfxRectD& rod) {
    rod = source_->getRegionOfDefinition(args.time);
    return true;
}

}  // namespace vofx
