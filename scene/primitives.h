// The primitives of each object type, compiled into the scene list.
#pragma once

#include <cstddef>
#include <vector>

#include "core/vec3.h"
#include "hostapi/effect_api.h"
#include "params/effect_settings.h"
#include "platform/gdi_wgl.h"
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
// lines and diffuse-lit surfaces come from vertex arrays, spheres from their
// radius's list (or GLU's short glBegin/glEnd runs) and points of driven sizes
// in short runs, which Mesa draws alike either way; its immediate mode
// loses vertices of runs longer than its vertex buffer, and of line strips after
// an empty one. What only a list draws: a line strip of one vertex, which it
// turns into a zero-length line that writes depth, and a surface whose ambient
// or specular colour comes from the layer, which needs per-vertex material
// calls in long runs.
bool drawsWithoutList(const EffectSettings& settings, const PointGrid& grid);

// The spheres of a pass differ only in where they sit and, when driven, in
// radius: GLU works out each radius once, into a list of its own that every
// sphere of that radius replays under its modelview. Made before the scene list
// compiles (no list can be made while another compiles), so that copies replay
// these lists instead of holding every sphere's triangles. Past a cap of
// distinct radii none is made and every sphere goes through GLU, as the lists
// would then cost more than they save.
class SphereLists {
public:
    SphereLists() = default;
    ~SphereLists();
    SphereLists(const SphereLists&) = delete;
    SphereLists& operator=(const SphereLists&) = delete;

    // The lists for the visible cells of `grid`; nothing for other object types.
    // False when GLU has no quadric to give.
    bool make(const EffectSettings& settings, const PointGrid& grid);
    // The list of `radius`, or 0.
    GLuint find(float radius) const;

private:
    struct Entry {
        float radius;
        GLuint list;
    };
    std::vector<Entry> entries_;  // by radius
};

// Emits the chosen object type, into the list being compiled or straight into
// the frame; spheres replay `spheres` where it has their radius. Returns 0, the
// progress callback's nonzero answer at the first checkpoint that gives one, or
// 512 when there is no memory for the vertex arrays.
PF_Err emitPrimitives(PF_InData* inData, const EffectSettings& settings, const PointGrid& grid,
                      MaterialColors& materials, const SphereLists& spheres);

}  // namespace vx
