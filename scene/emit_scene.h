// The last stage of a pass: the primitives, fog and copies, and the release of
// the cell buffers. Copies replay a scene list; a single drawing is emitted
// straight into the frame where that gives the same picture.
#pragma once

#include "hostapi/effect_api.h"
#include "params/effect_settings.h"
#include "platform/gdi_wgl.h"
#include "scene/point_grid.h"
#include "scene/primitives.h"
#include "scene/random.h"

namespace vx {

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

// With "Enable Duplicate" off and drawsWithoutList: sets the fog and emits the
// primitives straight into the frame, no list. Otherwise: compiles the scene
// list, sets the fog, draws the list once or as the copies and deletes it.
// Then releases `gridHandle`. On a nonzero progress answer it returns at once
// and leaves `list` (untouched when no list was begun) and the handle to the
// caller's teardown.
PF_Err emitScene(PF_InData* inData, const EffectSettings& settings, const PointGrid& grid,
                 PointGridHandle& gridHandle, MaterialColors& materials, RandomGenerator& random,
                 SceneList& list);

}  // namespace vx
