/*
 * Draws a filled point grid with OpenGL, either straight into the frame or through a display list
 * replayed once or once per copy. Both paths set the fog before anything reaches the frame. The
 * stage kept with the list records how far compilation got, so an early return leaves the caller
 * what it needs to clean up; the cell buffers are released only after the drawing succeeded.
 */
#include "scene/emit_scene.h"

#include "scene/progress_stages.h"

#include <utility>

namespace vx {

namespace {

constexpr uint32_t kCopySeed = 12020;
constexpr GLfloat kFogDensity = 0.35f;

}  // namespace

void closeSceneList(SceneList& list) {
    if (list.stage == SceneList::kCompiling) glEndList();
    if (list.stage == SceneList::kComplete) glDeleteLists(list.name, 1);
    // Back to kNone, so a repeated call does nothing.
    list.stage = SceneList::kNone;
}

void setUpFog(const EffectSettings& s) {
    if (!s.enableFog) {
        glDisable(GL_FOG);
        return;
    }
    // Blue sits in GL's red slot, the order the primitives use for their vertex colours, so fog
    // and objects agree.
    const GLfloat color[4] = {s.fogColorBlue / 255.0f, s.fogColorGreen / 255.0f, s.fogColorRed / 255.0f, 0.0f};
    glEnable(GL_FOG);
    glHint(GL_FOG_HINT, GL_NICEST);
    glFogf(GL_FOG_START, s.fogStartingDepth);
    glFogf(GL_FOG_END, s.fogEndingDepth);
    glFogf(GL_FOG_DENSITY, kFogDensity);
    glFogf(GL_FOG_MODE, static_cast<GLfloat>(GL_LINEAR));
    glFogfv(GL_FOG_COLOR, color);
}

PF_Err drawCopies(PF_InData* inData, const EffectSettings& s, GLuint list, RandomGenerator& random) {
    random.seed(kCopySeed);
    float first = s.duplicateStart;
    float last = s.duplicateEnd;
    if (first > last) std::swap(first, last);
    first += s.duplicateOffset;
    last += s.duplicateOffset;
    const float h = s.duplicateSpreadFromCenter ? 0.5f : 0.0f;
    // Both ends are included: 0 to 3 gives four copies, 0.5 to 2 gives k = 0.5 and 1.5. The offset
    // is already in k, so it changes the rotation and position steps too.
    for (float k = first; k <= last; k += 1.0f) {
        glPushMatrix();
        // GL applies the last call to a vertex first: spread, position offset, then the turns
        // about Z, Y and X around the anchor, so offset copies swing around it.
        glTranslatef(s.duplicateRotationAnchorX, s.duplicateRotationAnchorY, s.duplicateRotationAnchorZ);
        glRotatef(k * s.duplicateRotationX, 1.0f, 0.0f, 0.0f);
        glRotatef(k * s.duplicateRotationY, 0.0f, 1.0f, 0.0f);
        glRotatef(k * s.duplicateRotationZ, 0.0f, 0.0f, 1.0f);
        glTranslatef(-s.duplicateRotationAnchorX, -s.duplicateRotationAnchorY, -s.duplicateRotationAnchorZ);
        glTranslatef(k * s.duplicatePositionOffsetX, k * s.duplicatePositionOffsetY, k * s.duplicatePositionOffsetZ);
        // Separate statements fix the order of the draws; inside one argument list it would be
        // unspecified.
        const float d1 = random.draw();
        const float d2 = random.draw();
        const float d3 = random.draw();
        glTranslatef((d3 - h) * s.duplicateSpreadX, (d2 - h) * s.duplicateSpreadY, (d1 - h) * s.duplicateSpreadZ);
        glCallList(list);
        glPopMatrix();
        if (PF_Err err = PF_PROGRESS(inData, kCopyProgress, kProgressTotal)) return err;
    }
    return PF_Err_NONE;
}

PF_Err emitScene(PF_InData* inData, const EffectSettings& settings, const PointGrid& grid,
                 PointGridHandle& gridHandle, MaterialColors& materials, RandomGenerator& random,
                 SceneList& list) {
    const bool copies = settings.enableDuplicate != 0;
    SphereLists spheres;
    // Display lists cannot be compiled inside one another, so this comes before glNewList. The
    // scene list only records calls to the sphere lists, so they must live until its replay, as
    // this local does.
    if (!spheres.make(settings, grid)) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    if (!copies && drawsWithoutList(settings, grid)) {
        // Drawn once: a list would only be compiled to be replayed a single
        // time. Fog first, as it is in place before a list is replayed.
        setUpFog(settings);
        if (PF_Err err = emitPrimitives(inData, settings, grid, materials, spheres)) return err;
        gridHandle.release();
        return PF_Err_NONE;
    }

    list.name = glGenLists(1);
    glNewList(list.name, GL_COMPILE);
    list.stage = SceneList::kCompiling;
    if (PF_Err err = emitPrimitives(inData, settings, grid, materials, spheres)) return err;
    glEndList();
    list.stage = SceneList::kComplete;

    setUpFog(settings);
    if (copies) {
        if (PF_Err err = drawCopies(inData, settings, list.name, random)) return err;
    } else {
        glCallList(list.name);
    }
    closeSceneList(list);
    gridHandle.release();
    return PF_Err_NONE;
}

}  // namespace vx
