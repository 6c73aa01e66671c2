#include "openfx/frame_entry.h"

#include <cmath>

#include "composition/frame_time.h"
#include "composition/input_compositions.h"
#include "composition/param_catalog.h"
#include "params/controls.h"

namespace vofx {
namespace {

// A one-pixel composition with no values, for a send that only clears or only
// asks the rules: every handed-over layer needs a picture.
vshot::FrameContent bareContent(const vshot::CompositionModel& c, const vshot::LayerFootage& footage) {
    static const vhost::ImagePtr pixel = std::make_shared<const vhost::Image>(1, 1);
    return vshot::FrameContent{c, footage, {{0, [](double) { return pixel; }}}, {}};
}

// The handed-over layers: 0 the input, 1 the driver's layer when given (as
// handedLayerComposition makes it), then the source layer when given.
vshot::CompositionModel frameComposition(const OfxFrame& frame, vshot::SuppliedLayers& layers) {
    vshot::CompositionModel c = vshot::handedLayerComposition(frame.width, frame.height, bool(frame.driver));
    c.frameRate = frame.frameRate;
    c.durationFrames = std::floor(frame.frame) + 2;
    layers[0] = [input = frame.input](double) { return input; };
    if (frame.driver) layers[1] = frame.driver;
    if (frame.source) {
        vshot::LayerEntry source;
        source.name = "source layer";
        source.type = vshot::LayerType::Footage;
        source.look.visible = false;  // only the effect reads it
        c.layers.push_back(source);
        const int index = int(c.layers.size()) - 1;
        layers[index] = frame.source;
        const vshot::ParamCatalog& catalog = vshot::paramCatalog();
        const vshot::ParamInfo& info = *vshot::findParam(catalog, vx::controlAt(vx::kLayerToUseParam)->field.name);
        c.params.push_back(vshot::EffectParam{info, vshot::constantTrack(index), "source layer"});
    }
    c.params.insert(c.params.end(), frame.values.atFrame.begin(), frame.values.atFrame.end());
    return c;
}

// The suppliers reach into the OpenFX instance and its clips, which the host may
// destroy once the render returns: the session keeps none of them past the frame.
class FrameScope {
public:
    explicit FrameScope(vshot::FrameSession& session) : session_(session) {}
    ~FrameScope() {
        session_.host().onProgress = nullptr;
        try {
            const vshot::CompositionModel bare = vshot::handedLayerComposition(1, 1, false);
            const vshot::LayerFootage footage(bare.layers.size());
            session_.send(bareContent(bare, footage),
                          vshot::kRegisterAfresh | vshot::kValuesChanged | vshot::kFootageChanged);
        } catch (...) {
            // the next frame sends everything again, and says what fails
        }
    }
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;

private:
    vshot::FrameSession& session_;
};

}  // namespace

vhost::Image renderFrame(vshot::FrameSession& session, const OfxFrame& frame, bool& stopped) {
    stopped = false;
    FrameScope scope(session);
    vshot::SuppliedLayers layers;
    const vshot::CompositionModel composition = frameComposition(frame, layers);
    session.send(
        vshot::FrameContent{composition, vshot::LayerFootage(composition.layers.size()), layers, frame.values.moving},
        vshot::kRegisterAfresh | vshot::kValuesChanged | vshot::kFootageChanged);
    const A_long time = A_long(std::lround(frame.frame * double(vshot::kUnitsPerFrame)));
    session.tellSentValuesChanged(time);
    session.host().onProgress = [&frame, &stopped](A_long current, A_long total) -> PF_Err {
        if (!frame.progress || frame.progress(total > 0 ? double(current) / double(total) : 0)) return PF_Err_NONE;
        stopped = true;
        return PF_Interrupt_CANCEL;
    };
    vhost::Image picture;
    session.render(time, frame.downsample, vshot::FramePicture::EffectLayer, picture);
    return picture;
}

std::vector<bool> hiddenControls(vshot::FrameSession& session, const ControlValues& values) {
    vshot::CompositionModel c = vshot::handedLayerComposition(1, 1, false);
    c.params = values.atFrame;
    const vshot::LayerFootage footage(c.layers.size());
    session.send(bareContent(c, footage), vshot::kRegisterAfresh | vshot::kValuesChanged | vshot::kFootageChanged);
    session.tellSentValuesChanged(0);
    return session.hidden();
}

}  // namespace vofx
