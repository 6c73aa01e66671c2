/*
 * Sets the OpenGL depth and blend state; both branches set the same five states, so nothing from
 * an earlier pass lingers.
 */
#include "render/blending_state.h"

#include "platform/gdi_wgl.h"

namespace vx {

namespace {
}  // namespace

// Spheres always occlude; "Add" draws everything additively, unoccluded.
void setBlendingState(const EffectSettings& settings) {
    if (settings.blendingMode == BlendingMode::Normal || settings.objectType == ObjectType::Sphere) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glEnable(GL_DEPTH_TEST);
        // The test stays enabled because OpenGL writes no depth while it is off.
        glDepthFunc(GL_ALWAYS);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glDepthMask(GL_TRUE);
    }
}

}  // namespace vx
