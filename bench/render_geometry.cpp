/*
 * Samples a picture into a grid of cells and turns the visible cells into flat vertex arrays for
 * points, spheres, triangles or line strips. finishedGeometry picks the sampling steps for the
 * object type, sampleCells fills the cell buffers, and one builder appends to the result.
 * Positions, colours and, for lit shapes, normals must grow in step, since the vertex count comes
 * from positions alone. The grid holds raw pointers into the cell block, so the block must not be
 * resized while a builder runs.
 */
#include "bench/render_geometry.h"

#include <cmath>
#include <stdexcept>

#include "bench/render_scene.h"
#include "core/vec3.h"
#include "scene/point_grid.h"
#include "scene/point_transform.h"
#include "scene/primitives.h"
#include "scene/random.h"
#include "scene/sample_layer.h"

using namespace vx;

namespace benchrender {

namespace {

// The cell buffers as the render lays them out, in plain memory.
struct Cells {
    std::vector<float> block;
    PointGrid grid;
};

void sampleCells(const EffectSettings& s, const vhost::Image& picture, A_long stepX, A_long stepY, Cells& cells) {
    GridGeometry geometry;
    if (!gridGeometryFor(picture.width, picture.height, stepX, stepY, geometry))
        throw std::runtime_error("grid does not fit");
    const std::size_t n = std::size_t(geometry.gridColumns) * std::size_t(geometry.gridRows);
    // Twelve floats per cell, zeroed. The ninth pointer below starts at 8n and has 3n floats to
    // itself, which is why the tenth starts at 11n. With 6 cells the block is 72 floats and the
    // last run starts at 66.
    cells.block.assign(12 * n, 0.0f);
    float* f = cells.block.data();
    PointGrid& g = cells.grid;
    g = PointGrid{f, f + n, f + 2 * n, f + 3 * n, f + 4 * n, f + 5 * n, f + 6 * n, f + 7 * n, f + 8 * n, f + 11 * n,
                  geometry.gridColumns, geometry.gridRows, geometry.sampledColumns, geometry.sampledRows};

    RandomGenerator random;
    // The two 1.0f arguments are the horizontal and vertical downsample factors, so the transform
    // is set up for full resolution.
    const PointTransform transform = preparePointTransform(s, 1.0f, 1.0f, picture.width, picture.height, g, random);
    // The brightness control counts only for non-sphere objects in a blending mode other than
    // Normal, the same case in which setRenderState chooses additive blending. Otherwise a fixed
    // 100 is used.
    const float brightness = (s.objectType == ObjectType::Sphere || s.blendingMode == BlendingMode::Normal) ? 100.0f : s.brightness;
    const SourcePixels source{reinterpret_cast<const uint8_t*>(picture.pixels.data()), A_long(picture.width * 4),
                              picture.width, picture.height};
    sampleLayer(source, stepX, stepY, brightness, transform, random, g);
}

Vec3 pointOf(const PointGrid& g, std::size_t i) { return {g.posX[i], g.posY[i], g.posZ[i]}; }

void pushVertex(FloorGeometry& out, const Vec3& p) {
    out.positions.insert(out.positions.end(), {p.x, p.y, p.z});
}

// The vertex colour of a line or point; the diffuse colour of a lit vertex.
void pushColour(FloorGeometry& out, const PointGrid& g, std::size_t i) {
    // Blue goes into the first colour component and red into the third, so a plane read back as GL
    // red carries the picture's blue.
    out.colours.insert(out.colours.end(), {g.blue[i], g.green[i], g.red[i], g.opacity[i]});
}

// Rows are gridColumns apart, not sampledColumns, because the buffers can be wider than the
// sampled part. With 10 grid columns, column 3 of row 2 is cell 23.
std::size_t cellAt(const PointGrid& g, A_long c, A_long r) { return std::size_t(r) * std::size_t(g.gridColumns) + c; }

void points(const PointGrid& g, FloorGeometry& out) {
    out.mode = GL_POINTS;
    out.elementName = "points";
    // Walks column by column. Array order is draw order, which changes the picture when blending
    // depends on order.
    for (A_long c = 0; c < g.sampledColumns; ++c) {
        for (A_long r = 0; r < g.sampledRows; ++r) {
            const std::size_t i = cellAt(g, c, r);
            if (!cellVisible(g, i)) continue;
            pushVertex(out, pointOf(g, i));
            pushColour(out, g, i);
        }
    }
    out.elements = out.vertexCount();
}

// A unit sphere of `slices` x `stacks` as one triangle strip, its bands joined
// by degenerate triangles, in the order GLU draws them (top cap, bottom cap,
// then the bands between), so that see-through spheres blend alike.
std::vector<Vec3> unitSphereStrip(int slices, int stacks) {
    // Theta runs from 0 at the +z pole to pi at the -z pole. Each band adds 2 x (slices + 1)
    // vertices and each join 2, so 8 slices and 8 stacks give 8 x 18 + 7 x 2 = 158.
    const double pi = 3.14159265358979323846;
    auto at = [&](int i, int j) {
        const double theta = pi * j / stacks;
        // The modulo makes the last column reuse the angle of column 0 exactly, so rounding cannot
        // open a seam.
        const double phi = 2.0 * pi * (i % slices) / slices;
        return Vec3{float(std::sin(phi) * std::sin(theta)), float(std::cos(phi) * std::sin(theta)),
                    float(std::cos(theta))};
    };
    std::vector<int> bands{0};
    // With a single stack band 0 is already the whole sphere, and this test keeps it from being
    // listed twice. Four stacks give the order 0, 3, 1, 2.
    if (stacks > 1) bands.push_back(stacks - 1);
    for (int j = 1; j + 1 < stacks; ++j) bands.push_back(j);
    std::vector<Vec3> strip;
    for (int j : bands) {
        const bool reversed = j == 0;
        const int first = reversed ? slices : 0;
        if (!strip.empty()) {
            // Repeating the last vertex and adding the next band's first, which the loop then
            // pushes again, yields only zero-area triangles. The two extra vertices keep the count
            // even, so the winding of the following band does not flip.
            strip.push_back(strip.back());
            strip.push_back(at(first, j + 1));
        }
        for (int k = 0; k <= slices; ++k) {
            const int i = reversed ? slices - k : k;
            strip.push_back(at(i, j + 1));
            strip.push_back(at(i, j));
        }
    }
    return strip;
}

void spheres(const EffectSettings& s, const PointGrid& g, FloorGeometry& out) {
    out.mode = GL_TRIANGLE_STRIP;
    out.lit = true;
    out.elementName = "spheres";
    const int slices = sphereSlices(s.sphereDetail);
    const std::vector<Vec3> unit = unitSphereStrip(slices, slices);
    for (A_long c = 0; c < g.sampledColumns; ++c) {
        for (A_long r = 0; r < g.sampledRows; ++r) {
            const std::size_t i = cellAt(g, c, r);
            if (!cellVisible(g, i)) continue;
            const Vec3 centre = pointOf(g, i);
            const float radius = s.sphereSize;
            const GLfloat colour[4] = {g.blue[i], g.green[i], g.red[i], g.opacity[i]};
            auto push = [&](const Vec3& n) {
                pushVertex(out, {centre.x + radius * n.x, centre.y + radius * n.y, centre.z + radius * n.z});
                // Only the position is scaled by the radius; the unit sphere's own point serves as
                // the normal and stays at length one.
                out.normals.insert(out.normals.end(), {n.x, n.y, n.z});
                out.colours.insert(out.colours.end(), colour, colour + 4);
            };
            // Degenerate joins: the previous sphere's last vertex and this one's first, twice each.
            if (out.elements > 0) {
                // The last vertex is copied to local arrays first, because inserting a vector's
                // own elements into itself breaks when the insertion reallocates. Testing elements
                // rather than the cell index means skipped cells leave no join behind.
                const std::size_t v = out.vertexCount() - 1;
                const GLfloat p[3] = {out.positions[3 * v], out.positions[3 * v + 1], out.positions[3 * v + 2]};
                const GLfloat n[3] = {out.normals[3 * v], out.normals[3 * v + 1], out.normals[3 * v + 2]};
                const GLfloat k[4] = {out.colours[4 * v], out.colours[4 * v + 1], out.colours[4 * v + 2],
                                      out.colours[4 * v + 3]};
                out.positions.insert(out.positions.end(), p, p + 3);
                out.normals.insert(out.normals.end(), n, n + 3);
                out.colours.insert(out.colours.end(), k, k + 4);
                push(unit.front());
            }
            for (const Vec3& n : unit) push(n);
            ++out.elements;
        }
    }
}

void surfaceVertex(const PointGrid& g, std::size_t v, FloorGeometry& out) {
    const Vec3 p = pointOf(g, v);
    const Vec3 n = surfaceNormal(g, v);
    pushVertex(out, p);
    out.normals.insert(out.normals.end(), {n.x, n.y, n.z});
    pushColour(out, g, v);
}

void surface(const PointGrid& g, FloorGeometry& out) {
    out.mode = GL_TRIANGLES;
    out.lit = true;
    out.elementName = "triangles";
    const std::size_t stride = std::size_t(g.gridColumns);
    // Stops two short of the sampled count in both directions: 5 sampled columns give squares
    // starting at columns 0, 1 and 2.
    for (A_long c = 0; c < g.sampledColumns - 2; ++c) {
        for (A_long r = 0; r < g.sampledRows - 2; ++r) {
            // The square is split along the c2-c3 diagonal. A hidden c1 or c4 therefore drops one
            // triangle, while a hidden c2 or c3 drops both.
            const std::size_t c1 = cellAt(g, c, r), c2 = c1 + 1, c3 = c1 + stride, c4 = c3 + 1;
            const bool v2 = cellVisible(g, c2), v3 = cellVisible(g, c3);
            if (cellVisible(g, c1) && v2 && v3) {
                for (std::size_t v : {c1, c2, c3}) surfaceVertex(g, v, out);
                ++out.elements;
            }
            if (cellVisible(g, c4) && v3 && v2) {
                // The order c4, c3, c2 gives this triangle the same winding as c1, c2, c3.
                for (std::size_t v : {c4, c3, c2}) surfaceVertex(g, v, out);
                ++out.elements;
            }
        }
    }
}

// Strips through `count` cells from `first`, `step` apart, broken at invisible cells.
void strips(const PointGrid& g, std::size_t first, std::size_t step, A_long count, FloorGeometry& out) {
    // start marks where the open strip begins in the shared vertex array. For cells visible,
    // visible, hidden, visible on an empty output, the recorded strips are (0, 2) and (2, 1); GL
    // draws nothing for a strip of one vertex.
    GLint start = GLint(out.vertexCount());
    std::size_t i = first;
    for (A_long k = 0; k < count; ++k, i += step) {
        if (cellVisible(g, i)) {
            pushVertex(out, pointOf(g, i));
            pushColour(out, g, i);
            continue;
        }
        // Nothing is recorded when no vertex was added since start, so runs of hidden cells make
        // no empty strips.
        if (GLint(out.vertexCount()) > start) {
            out.firsts.push_back(start);
            out.counts.push_back(GLsizei(out.vertexCount()) - start);
        }
        start = GLint(out.vertexCount());
    }
    // Closes a strip that reaches the last cell, which the loop closes only on meeting a hidden
    // one.
    if (GLint(out.vertexCount()) > start) {
        out.firsts.push_back(start);
        out.counts.push_back(GLsizei(out.vertexCount()) - start);
    }
}

void grid(const PointGrid& g, FloorGeometry& out) {
    out.mode = GL_LINE_STRIP;
    out.elementName = "line vertices";
    // Columns come first, then rows, so a visible cell contributes two vertices. A fully visible 2
    // x 2 grid gives 4 strips and 8 line vertices.
    for (A_long c = 0; c < g.sampledColumns; ++c) strips(g, std::size_t(c), std::size_t(g.gridColumns), g.sampledRows, out);
    for (A_long r = 0; r < g.sampledRows; ++r) strips(g, cellAt(g, 0, r), 1, g.sampledColumns, out);
    out.elements = out.vertexCount();
}

}  // namespace

FloorGeometry finishedGeometry(const EffectSettings& s, const vhost::Image& picture) {
    FloorGeometry out;
    Cells cells;
    switch (s.objectType) {
        case ObjectType::Point:
            sampleCells(s, picture, samplingStep(s.pointXDownsample), samplingStep(s.pointYDownsample), cells);
            points(cells.grid, out);
            break;
        case ObjectType::Sphere:
            sampleCells(s, picture, samplingStep(s.sphereXDownsample), samplingStep(s.sphereYDownsample), cells);
            spheres(s, cells.grid, out);
            break;
        case ObjectType::Surface:
            sampleCells(s, picture, samplingStep(s.surfaceXDownsample), samplingStep(s.surfaceYDownsample), cells);
            surface(cells.grid, out);
            break;
        case ObjectType::Grid:
            sampleCells(s, picture, samplingStep(s.gridXDownsample), samplingStep(s.gridYDownsample), cells);
            grid(cells.grid, out);
            break;
        default: throw std::logic_error("object type without a floor");
    }
    return out;
}

}  // namespace benchrender
