#include "cli/clip_render.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "cli/cli_error.h"
#include "cli/fit_hint.h"
#include "cli/look_values.h"
#include "cli/params_command.h"
#include "cli/render_hook.h"
#include "media/media_error.h"
#include "media/video_files.h"
#include "shot/param_catalog.h"
#include "shot/shot_command.h"

namespace vcli {
namespace {

vshot::Value valueOf(const SetValue& v) {
    switch (v.kind) {
        case PF_Param_POPUP: return {double(v.choice), 0, 0};
        case PF_Param_CHECKBOX: return {v.on ? 1.0 : 0.0, 0, 0};
        case PF_Param_COLOR: return {double(v.color.red), double(v.color.green), double(v.color.blue)};
        default: return {v.number, 0, 0};
    }
}

// The look of --settings, the --set values and --fit's framing, checked against
// the controls the plug-in registers, as the effect block of a composition.
std::vector<vshot::EffectParam> effectParams(const std::string& pluginPath, const RenderOptions& options, int width,
                                             int height) {
    const vshot::Look look = readLookOption(options.settings);
    const std::vector<SetArgument> args = parseSetArguments(options.sets);
    vshot::PluginSession session(pluginPath);
    session.setUpParameters();
    std::vector<SetValue> values = lookAndSetValues(session, look, args);
    if (options.fit || look.fit) values = vshot::withLayerFraming(values, width, height);
    else hintFit(options.input, width, height, std::cerr);
    const vshot::ParamCatalog catalog = vshot::catalogFromControls();
    std::vector<vshot::EffectParam> params;
    for (const SetValue& v : values) {
        const auto info = std::find_if(catalog.begin(), catalog.end(),
                                       [&](const vshot::ParamInfo& p) { return p.index == v.index; });
        if (info == catalog.end()) throw BadInput("control " + std::to_string(v.index) + " has no settings field");
        params.push_back(vshot::EffectParam{*info, vshot::constantTrack(valueOf(v)), "--set " + info->field});
    }
    return params;
}

}  // namespace

int renderClip(const std::string& pluginPath, const RenderOptions& options) {
    if (!options.sourceLayer.empty() || !options.driverLayer.empty())
        throw BadInput("--source-layer and --driver-layer apply to a single picture; a clip is its own source");
    auto file = std::make_shared<vshot::CompositionSpec>();
    auto footage = std::make_shared<vmedia::FootageCache>();
    vmedia::FootageSourcePtr clip;
    try {
        clip = footage->get(options.input, [&] { return vmedia::openVideo(options.input); });
    } catch (const vmedia::ReadError& e) {
        throw BadInput(e.what());
    }
    const vmedia::PictureSize size = clip->probe(0);
    if (size.width > vhost::kMaxLayerSide || size.height > vhost::kMaxLayerSide)
        throw BadInput("video " + options.input + " is " + std::to_string(size.width) + " x " +
                       std::to_string(size.height) + " pixels; the host takes layers up to " +
                       std::to_string(vhost::kMaxLayerSide) + " pixels a side");
    file->file = options.input;
    file->width = size.width;
    file->height = size.height;
    file->frameRate = clip->ownFrameRate();
    file->durationFrames = double(clip->frameCount());
    vshot::LayerEntry layer;
    layer.name = "clip";
    layer.type = vshot::LayerType::Footage;
    layer.path = options.input;
    layer.footage.source = options.input;
    layer.footage.files.before = options.input;
    layer.footage.firstFrame = 0;
    layer.footage.kind = vshot::FootageClip::Kind::Video;
    layer.footage.ownFrameRate = clip->ownFrameRate();
    file->layers.push_back(layer);
    file->effectLayer = 0;
    file->params = effectParams(pluginPath, options, size.width, size.height);

    vshot::ShotRequest shot = shotRequest(pluginPath, options);
    shot.prepared = file;
    shot.footage = footage;
    if (!options.settings.empty()) shot.otherInputs.push_back(vshot::inputFile("the look", options.settings));
    return renderShotOnTerminal(shot);
}

}  // namespace vcli
