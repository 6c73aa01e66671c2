// The finished vertices of one render, computed once with the effect's own
// sampling and point transform, laid out as plain vertex arrays: what the
// floor draws in one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/host.h"
#include "params/effect_settings.h"
#include "platform/gdi_wgl.h"

using namespace vx;

namespace benchrender {

struct FloorGeometry {
    GLenum mode = GL_POINTS;
    bool lit = false;                  // normals and colour-driven diffuse material
    std::vector<GLfloat> positions;    // 3 per vertex
    std::vector<GLfloat> normals;      // 3 per vertex, lit geometry only
    std::vector<GLfloat> colours;      // 4 per vertex, GL channel order (blue first)
    std::vector<GLint> firsts;         // line strips: one entry per strip
    std::vector<GLsizei> counts;
    std::size_t elements = 0;          // points, spheres, triangles or line vertices
    const char* elementName = "";

    std::size_t vertexCount() const { return positions.size() / 3; }
};

// The geometry the render of `settings` draws from `picture` at full resolution.
FloorGeometry finishedGeometry(const EffectSettings& settings, const vhost::Image& picture);

}  // namespace benchrender
