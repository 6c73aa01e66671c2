// The render benchmark's scene: a full HD source made here, and the effect set
// up on it through the stand-in host, called directly (the same code the
// plug-in library is built from), ready to render one frame per call.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"
#include "params/effect_settings.h"

using namespace vx;

namespace benchrender {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;


const char* objectName(ObjectType objectType);

// Colourful, premultiplied, alpha between 160 and 255 so every cell is visible.
vhost::ImagePtr sourcePicture();

// How the source is viewed: the effect's own default camera, which frames a
// 720 x 480 layer and so shows part of this one, or a composition camera that
// shows the whole layer one to one (the default camera of a full HD composition).
enum class Framing { kOwnCamera, kWholeLayer };

// One effect instance on a composition holding the source picture (and, when
// framed, a camera), with "Object Type" chosen and every other control at its
// default.
class EffectScene {
public:
    // `source` defaults to sourcePicture(); the composition takes its size.
    explicit EffectScene(ObjectType objectType, Framing framing = Framing::kOwnCamera,
                         vhost::ImagePtr source = nullptr);
    ~EffectScene();
    EffectScene(const EffectScene&) = delete;
    EffectScene& operator=(const EffectScene&) = delete;

    // The host's part of a render command: in-data, parameters, output world.
    void prepare();
    // The effect's part: renderFrame on what prepare() laid out.
    PF_Err render();
    // The control values a render at time 0 reads, as its snapshot.
    EffectSettings snapshot();

    vhost::Host host;
    vhost::ImagePtr picture;
};

// The render driver's quality hints and its depth and blend state for the
// settings, so that replicas of its frame draw under the same state.
void setRenderState(const EffectSettings& settings);

}  // namespace benchrender
