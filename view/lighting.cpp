#include "view/lighting.h"

#include <initializer_list>

#include "platform/gdi_wgl.h"
#include "view/light_sources.h"

namespace vx {

namespace {

bool drawnUnlit(ObjectType objectType) { return objectType == ObjectType::Point || isLineType(objectType); }

}  // namespace

void setUpLighting(EffectSettings settings, PF_InData* inData) {
    if (drawnUnlit(settings.objectType)) {
        // Line objects are drawn with this width unless the scene sets its own.
        glLineWidth(settings.gridSize);
        for (GLenum cap : {GL_LIGHTING, GL_LIGHT0, GL_LIGHT1, GL_LIGHT2, GL_LIGHT3}) glDisable(cap);
        return;
    }

    int configured = settings.useCompositionLighting ? configureCompositionLights(settings, inData) : 0;
    if (configured == 0) configured = configureOwnLights();

    if (float(configured) < settings.numberOfLights) settings.numberOfLights = float(configured);
    glEnable(GL_LIGHTING);
    for (int k = 0; k < kMaxLights; ++k) {
        const GLenum light = GLenum(GL_LIGHT0 + k);
        // A float count: 1.5 switches on one light.
        if (settings.numberOfLights >= float(k + 1)) glEnable(light);
        else glDisable(light);
    }
}

}  // namespace vx
