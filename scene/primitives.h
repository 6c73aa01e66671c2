// The primitives of each object type, compiled into the scene list.
#pragma once

#include <cstddef>

#include "core/vec3.h"
#include "hostapi/effect_api.h"
#include "params/effect_settings.h"
#include "scene/point_grid.h"
#include "view/material_colors.h"

namespace vx {

// Size of a point with a driven size: driver x amount / 10 + "Point Size", held
// to 0.1 .. 10.
float drivenPointSize(float driver, float amount, float pointSize);
// A surface vertex's normal: from its right-hand and lower neighbours,
// visible or not (an invisible neighbour sits at the origin).
Vec3 surfaceNormal(const PointGrid& grid, std::size_t v);
// Slices (and stacks) of every sphere.
int sphereSlices(float sphereDetail);

// Whether the primitives can be drawn straight into the frame with the very
// bytes that compiling them into a list and replaying it once gives. Points,
// lines and diffuse-lit surfaces come from vertex arrays, spheres and points of
// driven sizes in short glBegin/glEnd runs, which Mesa draws alike either way; its immediate mode
// loses vertices of runs longer than its vertex buffer, and of line strips after
// an empty one. What only a list draws: a line strip of one vertex, which it
// turns into a zero-length line that writes depth, and a surface whose ambient
// or specular colour comes from the layer, which needs per-vertex material
// calls in long runs.
bool drawsWithoutList(const EffectSettings& settings, const PointGrid& grid);

// Emits the chosen object type, into the list being compiled or straight into
// the frame. Returns 0, the progress callback's nonzero answer at the first
// checkpoint that gives one, or 512 when there is no memory for the vertex
// arrays.
PF_Err emitPrimitives(PF_InData* inData, const EffectSettings& settings, const PointGrid& grid,
                      MaterialColors& materials);

}  // namespace vx
