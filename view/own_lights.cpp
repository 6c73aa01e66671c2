/*
 * Sets up four fixed directional lights and reports them all as configured. Their directions are
 * transformed by the modelview matrix current at the call, so the camera's matrix must be loaded
 * first.
 */
#include "view/light_sources.h"

#include <initializer_list>

#include "platform/gdi_wgl.h"

namespace vx {

int configureOwnLights() {
    static const GLenum kLights[kMaxLights] = {GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3};
    // The last component is 0, so each entry is a direction towards the light, not a place.
    static const GLfloat kPositions[kMaxLights][4] = {
        {1.0f, 1.0f, 1.0f, 0.0f},
        {-0.1f, -0.2f, -1.0f, 0.0f},
        {1.0f, 0.2f, 0.0f, 0.0f},
        {-1.0f, -0.2f, 0.0f, 0.0f},
    };
    const GLfloat diffuse[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const GLfloat specular[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const GLfloat ambient[4] = {0.1f, 0.1f, 0.1f, 1.0f};
    const GLfloat twoSided = 1.0f;

    // Clears a cone that a composition spot may have left in the slot.
    for (GLenum light : kLights) glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    // GL_LIGHT2 and GL_LIGHT3 keep a fresh context's black, so renders keep their established look.
    for (GLenum light : {GL_LIGHT0, GL_LIGHT1}) {
        glLightfv(light, GL_SPECULAR, specular);
        glLightfv(light, GL_AMBIENT, ambient);
        glLightfv(light, GL_DIFFUSE, diffuse);
    }
    glLightf(GL_LIGHT2, GL_LINEAR_ATTENUATION, 0.0f);
    for (int i = 0; i < kMaxLights; ++i) glLightfv(kLights[i], GL_POSITION, kPositions[i]);
    glLightModelfv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);
    return kMaxLights;
}

}  // namespace vx
