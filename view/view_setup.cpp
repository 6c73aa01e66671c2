#include "view/view_setup.h"

#include "view/material_colors.h"

#include "platform/gdi_wgl.h"
#include "view/lighting.h"

namespace vx {

namespace {

// The effect's Transform shift: the camera moves with "Position" against "Anchor Point".
Vec3 shifted(const Vec3& p, const EffectSettings& s) {
    return {(p.x - s.anchorX) + s.positionX, (p.y - s.anchorY) + s.positionY, (p.z - s.anchorZ) + s.positionZ};
}

void loadBaseMaterial(const EffectSettings& s) {
    const MaterialColors colors = materialColorsFrom(s);
    const GLfloat shininess = 100.0f - s.shine;
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colors.ambientColor);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colors.diffuseColor);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, colors.specularColor);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SHININESS, &shininess);
}

}  // namespace

void setUpView(EffectSettings settings, PF_InData* inData, Vec3 eye, Vec3 target, Vec3 rotation) {
    const Vec3 from = shifted(eye, settings);
    const Vec3 to = shifted(target, settings);

    // No alpha function is set: the initial GL_ALWAYS keeps every fragment.
    glEnable(GL_ALPHA_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glRotatef(-rotation.x, 1.0f, 0.0f, 0.0f);
    glRotatef(rotation.y, 0.0f, 1.0f, 0.0f);
    glRotatef(rotation.z, 0.0f, 0.0f, 1.0f);
    // Layer pixels run downward, so -y is up.
    gluLookAt(from.x, from.y, from.z, to.x, to.y, to.z, 0.0, -1.0, 0.0);

    // Under the camera's matrix, so the lights stay fixed in the composition.
    setUpLighting(settings, inData);

    glShadeModel(GL_SMOOTH);
    loadBaseMaterial(settings);
}

}  // namespace vx
