// A stand-in host with the effect's global record and parameters set up, a
// rendering context recorded in GlobalData the way the render driver records
// it, and a previous context current before it, so a pass can run and be
// inspected.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/global_data.h"
#include "host/host.h"
#include "params/effect_settings.h"
#include "platform/gdi_wgl.h"
#include "render/dib_section.h"
#include "render/render_guards.h"
#include "scene/build_scene.h"

using namespace vx;

// A pixel of a source layer in the host's order.
inline PF_Pixel argb(uint8_t a, uint8_t r, uint8_t g, uint8_t b) { return PF_Pixel{a, r, g, b}; }

// Balance counters that moved between two moments.
struct BalanceDelta {
    vhost::Balance before, after;
    bool even() const {
        return after.suitesAcquired - before.suitesAcquired == after.suitesReleased - before.suitesReleased &&
               after.handlesAllocated - before.handlesAllocated == after.handlesDisposed - before.handlesDisposed &&
               after.handlesLocked - before.handlesLocked == after.handlesUnlocked - before.handlesUnlocked &&
               after.checkouts - before.checkouts == after.checkins - before.checkins;
    }
    int checkouts() const { return after.checkouts - before.checkouts; }
    int handles() const { return after.handlesAllocated - before.handlesAllocated; }
};

// One feedback record: a primitive token and its vertices in window space.
struct FeedbackItem {
    GLfloat token;
    std::vector<GLfloat> xyz;  // 3 per vertex
};

class SceneTest : public ::testing::Test {
protected:
    static constexpr A_long kWidth = 72;
    static constexpr A_long kHeight = 48;

    void SetUp() override;
    void TearDown() override;

    // Adds a footage layer and chooses it for a layer parameter (2 or 125).
    void useLayer(PF_ParamIndex index, const vhost::Image& image);
    // In-data, parameters and the output world of a render at `time`; the
    // surface and context are created, recorded and made current.
    void startRender(A_long time = 0, int downsampleX = 1, int downsampleY = 1);
    // What the render driver does after a pass: the previous context current
    // again, the context and the surface deleted.
    void endRender();
    // The snapshot of the current parameter values, with a camera that shows
    // the output size one to one: layer pixel (x, y) at window pixel (x, y)
    // counted from the top, anchor point at the layer's origin.
    EffectSettings settings();
    // One pass as the render driver runs it, camera and abort teardown included.
    PF_Err build(EffectSettings& s);
    // A pass in feedback mode: what it drew, as tokens and window coordinates.
    std::vector<FeedbackItem> buildFeedback(EffectSettings& s);

    // GL pixels, bottom row first, RGBA.
    std::vector<uint8_t> readPixels() const;
    // Window position of a point in space under the pass's matrices.
    void project(double x, double y, double z, double& winX, double& winY, double& winZ) const;

    GlobalData& global() { return *globalDataOf(&host.inData()); }

    vhost::Host host;
    A_long frameTime = 0;
    A_long width = kWidth;
    A_long height = kHeight;
    HDC previousDC = nullptr;
    HGLRC previousContext = nullptr;
    float focalDistance = 0.0f;
    float aperture = 0.0f;

private:
    std::optional<RenderSurface> surface_;
    std::unique_ptr<DibSection> previousSurface_;
    std::vector<std::shared_ptr<vhost::Image>> images_;
};

// Sets the render driver's depth and blend state for the settings.
void setBlendingState(const EffectSettings& s);

int countTokens(const std::vector<FeedbackItem>& items, GLfloat token);
