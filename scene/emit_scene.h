// The last stage of a pass: the scene list, fog, the drawing of the list (once
// or as copies), and the release of the cell buffers.
#pragma once

#include "hostapi/effect_api.h"
#include "params/effect_settings.h"
#include "platform/gdi_wgl.h"
#include "scene/point_grid.h"
#include "scene/primitives.h"
#include "scene/random.h"

// Where the scene list stands, for a teardown after an interrupt.
struct SceneList {
    enum Stage { kNone, kCompiling, kComplete };
    GLuint name = 0;
    Stage stage = kNone;
};

// Ends a list still being compiled, or deletes a complete one.
void closeSceneList(SceneList& list);

// The fog of the pass, outside the list.
void setUpFog(const EffectSettings& settings);

// Draws the list as the row of copies of "Duplicate"; reseeds `random` with
// 12020 first. Returns 0 or the progress callback's nonzero answer.
PF_Err drawCopies(PF_InData* inData, const EffectSettings& settings, GLuint list, RandomGenerator& random);

// Compiles, draws and deletes the scene list, then releases `gridHandle`.
// On a nonzero progress answer it returns at once and leaves `list` and the
// handle to the caller's teardown.
PF_Err emitScene(PF_InData* inData, const EffectSettings& settings, const PointGrid& grid,
                 PointGridHandle& gridHandle, MaterialColors& materials, RandomGenerator& random,
                 SceneList& list);
