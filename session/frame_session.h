// The one way into the plug-in for a frame in this process: a loaded plug-in
// and what it was last sent of a composition value. Every front that renders
// here sits on it (a shot's worker, the studio's preview, frei0r, OpenFX). The
// caller says what changed since the frame before, so only that is sent again.
//
// A front inside another host hands over what that host owns: the pictures of
// some layers, and the values of some controls, as functions of time. The
// effect asks them at every time it samples, motion blur's sub-frames too.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "composition/composition_model.h"
#include "composition/control_values.h"
#include "composition/footage.h"
#include "host/host.h"
#include "session/plugin_session.h"

namespace vshot {

// What changed since the last frame, or-ed together. A first send sends all.
enum FrameChange : unsigned {
    kViewChanged = 0,         // only the time or the downsample: nothing is sent
    kValuesChanged = 1 << 0,  // the effect's values (or anything else of the composition)
    kFootageChanged = 1 << 1,  // the layers' pictures
    kRegisterAfresh = 1 << 2,  // the parameters registered anew, as a frame that owes nothing to the one before
};

// By composition layer: the picture at a composition frame (fractional between
// frames), in place of the layer's footage, whose entry in `footage` may be null.
using SuppliedLayers = std::map<int, std::function<vhost::ImagePtr(double frame)>>;
// By host index: the value at a composition frame, in place of the control's
// track; in a composition's value form (composition/composition_model.h).
using SuppliedValues = std::map<int, std::function<Value(double frame)>>;

struct FrameContent {
    const CompositionModel& composition;
    const LayerFootage& footage;  // opened, by layer (composition/footage.h)
    SuppliedLayers layers;
    SuppliedValues values;
};

enum class FramePicture {
    Composition,  // the visible layers stacked, the effect layer among them
    EffectLayer,  // the effect layer alone, as the effect renders it
};

class FrameSession {
public:
    // `plugin` with its parameters set up (PluginSession::setUpParameters).
    explicit FrameSession(std::unique_ptr<PluginSession> plugin);
    // Loads the plug-in and sets up its parameters; errors as PluginSession's.
    explicit FrameSession(const std::string& pluginPath);

    // Sends of `content` what `changes` names. ShotError from the plug-in.
    void send(const FrameContent& content, unsigned changes);
    // Tells the plug-in that control `index` changed, as a host does after a
    // user's edit at host time `time`, when the control asked to hear of it.
    void tellChanged(int index, A_long time);
    // Tells it of every constant value sent that it asked to hear of, or of
    // Object Type when none: as a host does after a user set them all.
    void tellSentValuesChanged(A_long time);
    // Whether the host hides each control now, by host index.
    std::vector<bool> hidden() const;
    // The controls as the plug-in registered them, by host index.
    const std::vector<RegisteredControl>& controls() const { return controls_; }

    // Renders `picture` at host time `time` (hostTimeOfFrame for a frame) into
    // `into`. ShotError naming the plug-in's error; a frame the plug-in flagged
    // as failed is never given. Footage that failed to read shows as nothing
    // and is named in footageProblems() until the next render.
    void render(A_long time, int downsample, FramePicture picture, vhost::Image& into);
    const std::vector<std::string>& footageProblems() const { return log_->problems; }

    // For the progress callback (a front's interrupt) and a test's faults.
    vhost::Host& host() { return plugin_->host(); }

private:
    void sendValues(const FrameContent& content);

    std::unique_ptr<PluginSession> plugin_;
    std::vector<RegisteredControl> controls_;
    std::shared_ptr<FootageLog> log_ = std::make_shared<FootageLog>();
    std::vector<int> sentConstants_;  // host indices of the constant values last sent
    bool fresh_ = true;               // registered, nothing sent since
};

}  // namespace vshot
