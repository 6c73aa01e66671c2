#include "scene/primitives.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "core/check.h"
#include "core/vec3.h"
#include "platform/gdi_wgl.h"
#include "scene/progress_stages.h"
#include "scene/sample_layer.h"

namespace vx {

namespace {



PF_Err emitProgress(PF_InData* inData) { return PF_PROGRESS(inData, kEmitProgress, kProgressTotal); }

inline void vertexColor(const PointGrid& g, std::size_t i) {
    glColor4f(g.blue[i], g.green[i], g.red[i], g.opacity[i]);
}

inline void vertexAt(const PointGrid& g, std::size_t i) { glVertex3f(g.posX[i], g.posY[i], g.posZ[i]); }

inline Vec3 pointOf(const PointGrid& g, std::size_t i) { return Vec3{g.posX[i], g.posY[i], g.posZ[i]}; }

// The client vertex arrays of an emission, switched on while it lives.
class ClientArrays {
public:
    explicit ClientArrays(bool lit) : lit_(lit) {
        glEnableClientState(GL_COLOR_ARRAY);
        if (lit_) glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_VERTEX_ARRAY);
    }
    ~ClientArrays() {
        glDisableClientState(GL_COLOR_ARRAY);
        if (lit_) glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    ClientArrays(const ClientArrays&) = delete;
    ClientArrays& operator=(const ClientArrays&) = delete;

private:
    bool lit_;
};

// The vertices of one draw in client memory, interleaved: colour (GL channel
// order), for lit vertices a normal, then the position. Sized once per pass and
// refilled for every draw.
class VertexBatch {
public:
    VertexBatch(bool lit, std::size_t maxVertices)
        : lit_(lit), stride_(lit ? kLitStride : kColoredStride), floats_(maxVertices * stride_) {}

    void clear() { used_ = 0; }
    GLsizei count() const { return static_cast<GLsizei>(used_ / stride_); }
    // The colour of the last vertex added; count() must be positive.
    const GLfloat* lastColor() const {
        VX_DCHECK_GE(used_, stride_);
        return floats_.data() + used_ - stride_;
    }

    // At most maxVertices between two clear() calls.
    void addColored(const PointGrid& g, std::size_t i) {
        VX_DCHECK(!lit_);
        VX_DCHECK_LE(used_ + kColoredStride, floats_.size());
        GLfloat* f = floats_.data() + used_;
        f[0] = g.blue[i];
        f[1] = g.green[i];
        f[2] = g.red[i];
        f[3] = g.opacity[i];
        f[4] = g.posX[i];
        f[5] = g.posY[i];
        f[6] = g.posZ[i];
        used_ += kColoredStride;
    }
    void addLit(const float* color, const Vec3& n, const Vec3& p) {
        VX_DCHECK(lit_);
        VX_DCHECK_LE(used_ + kLitStride, floats_.size());
        GLfloat* f = floats_.data() + used_;
        std::copy(color, color + 4, f);
        f[4] = n.x;
        f[5] = n.y;
        f[6] = n.z;
        f[7] = p.x;
        f[8] = p.y;
        f[9] = p.z;
        used_ += kLitStride;
    }

    // Draws what was added, if anything.
    void draw(GLenum mode) {
        const GLsizei n = count();
        if (n == 0) return;
        pointAt();
        glDrawArrays(mode, 0, n);
    }

    void drawElements(GLenum mode, const std::vector<GLuint>& indices) {
        VX_DCHECK_EQ(used_ % stride_, std::size_t{0});
        pointAt();
        glDrawElements(mode, static_cast<GLsizei>(indices.size()), GL_UNSIGNED_INT, indices.data());
    }

private:
    // Floats per vertex: colour and position; colour, normal and position.
    static constexpr std::size_t kColoredStride = 7;
    static constexpr std::size_t kLitStride = 10;

    void pointAt() const {
        VX_DCHECK_EQ(stride_, lit_ ? kLitStride : kColoredStride);
        const GLsizei bytes = static_cast<GLsizei>(stride_ * sizeof(GLfloat));
        const GLfloat* base = floats_.data();
        glColorPointer(4, GL_FLOAT, bytes, base);
        if (lit_) glNormalPointer(GL_FLOAT, bytes, base + 4);
        glVertexPointer(3, GL_FLOAT, bytes, base + (lit_ ? 7 : 4));
    }

    bool lit_;
    std::size_t stride_;
    std::vector<GLfloat> floats_;
    std::size_t used_ = 0;
};

// The current colour that per-vertex colour calls would have left: that of the
// last vertex drawn. An array colour leaves the current colour undefined.
struct TrailingColor {
    bool any = false;
    GLfloat color[4] = {0.0f, 0.0f, 0.0f, 0.0f};

    void note(const VertexBatch& batch) {
        if (batch.count() == 0) return;
        std::copy(batch.lastColor(), batch.lastColor() + 4, color);
        any = true;
    }
    void leave() const {
        if (any) glColor4fv(color);
    }
};

// The material of a cell (spheres, surface vertices). A lit colour takes its
// alpha from the diffuse material alone, so an ambient or specular colour whose
// "Layer to" box is off, which changes only in its alpha, is issued for the
// first cell only; finish() leaves every material as the per-cell calls would.
struct CellMaterial {
    MaterialColors& colors;
    bool diffuseFromLayer;
    bool specularFromLayer;
    bool ambientFromLayer;
    bool issued = false;

    // The colours of cell v, as the per-cell calls hand them over.
    void update(const PointGrid& g, std::size_t v) {
        if (diffuseFromLayer) setColor(colors.diffuseColor, g, v);
        if (specularFromLayer) setColor(colors.specularColor, g, v);
        if (ambientFromLayer) setColor(colors.ambientColor, g, v);
        colors.diffuseColor[3] = g.opacity[v];
        colors.ambientColor[3] = g.opacity[v];
        colors.specularColor[3] = g.opacity[v];
    }

    void apply(const PointGrid& g, std::size_t v) {
        update(g, v);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colors.diffuseColor);
        if (ambientFromLayer || !issued) glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colors.ambientColor);
        if (specularFromLayer || !issued) glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, colors.specularColor);
        issued = true;
    }

    void finish() const {
        if (!issued) return;
        if (!ambientFromLayer) glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colors.ambientColor);
        if (!specularFromLayer) glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, colors.specularColor);
    }

    // Only the diffuse colour changes from vertex to vertex.
    bool diffuseVariesAlone() const { return !ambientFromLayer && !specularFromLayer; }

    static void setColor(float* color, const PointGrid& g, std::size_t v) {
        color[0] = g.blue[v];
        color[1] = g.green[v];
        color[2] = g.red[v];
    }
};

CellMaterial cellMaterialOf(const EffectSettings& s, MaterialColors& colors) {
    return CellMaterial{colors, s.layerToDiffusedLight != 0, s.layerToSpecularLight != 0,
                        s.layerToAmbientLight != 0};
}

PF_Err emitDrivenPoints(PF_InData* inData, const EffectSettings& s, const PointGrid& g) {
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    const float amount = s.applyDriverToPointSize;
    for (A_long c = 0; c < g.sampledColumns; ++c) {
        for (A_long r = 0; r < g.sampledRows; ++r) {
            const std::size_t i = static_cast<std::size_t>(r) * stride + c;
            if (cellVisible(g, i)) {
                glPointSize(drivenPointSize(g.driver[i], amount, s.pointSize));
                glBegin(GL_POINTS);
                vertexColor(g, i);
                vertexAt(g, i);
                glEnd();
            }
            if (PF_Err err = emitProgress(inData)) return err;
        }
    }
    return PF_Err_NONE;
}

// One batch of points per column, from the vertex arrays. The cells lie row by
// row, so the columns are packed a block at a time, reading along the rows.
PF_Err emitPoints(PF_InData* inData, const EffectSettings& s, const PointGrid& g) {
    if (s.applyDriverToPointSize > 0.01f) return emitDrivenPoints(inData, s, g);
    constexpr A_long kBlock = 16;
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    glPointSize(s.pointSize);
    ClientArrays arrays(false);
    std::vector<VertexBatch> batches;
    batches.reserve(kBlock);
    for (A_long k = 0; k < kBlock; ++k) batches.emplace_back(false, static_cast<std::size_t>(g.sampledRows));
    TrailingColor trailing;
    for (A_long first = 0; first < g.sampledColumns; first += kBlock) {
        const A_long columns = std::min(kBlock, g.sampledColumns - first);
        for (A_long k = 0; k < columns; ++k) batches[k].clear();
        for (A_long r = 0; r < g.sampledRows; ++r) {
            const std::size_t row = static_cast<std::size_t>(r) * stride + static_cast<std::size_t>(first);
            for (A_long k = 0; k < columns; ++k) {
                if (cellVisible(g, row + k)) batches[k].addColored(g, row + k);
            }
        }
        for (A_long k = 0; k < columns; ++k) {
            batches[k].draw(GL_POINTS);
            trailing.note(batches[k]);
            if (PF_Err err = emitProgress(inData)) return err;
        }
    }
    trailing.leave();
    return PF_Err_NONE;
}

// One quadric for every sphere of the pass, deleted on every way out.
struct Quadric {
    GLUquadric* q = gluNewQuadric();
    ~Quadric() {
        if (q) gluDeleteQuadric(q);
    }
    Quadric() = default;
    Quadric(const Quadric&) = delete;
    Quadric& operator=(const Quadric&) = delete;
};

// The radius of the sphere of visible cell i.
float sphereRadius(const EffectSettings& s, const PointGrid& g, std::size_t i) {
    float radius = s.sphereSize;
    const float amount = s.applyDriverToPointSize;
    if (amount > 0.001f) radius += g.driver[i] * amount / 20.0f;
    return radius;
}

PF_Err emitSpheres(PF_InData* inData, const EffectSettings& s, const PointGrid& g, MaterialColors& colors,
                   const SphereLists& lists) {
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    CellMaterial material = cellMaterialOf(s, colors);
    const int slices = sphereSlices(s.sphereDetail);
    glMatrixMode(GL_MODELVIEW);
    Quadric quadric;
    if (!quadric.q) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    for (A_long c = 0; c < g.sampledColumns; ++c) {
        for (A_long r = 0; r < g.sampledRows; ++r) {
            const std::size_t i = static_cast<std::size_t>(r) * stride + c;
            if (cellVisible(g, i)) {
                const float radius = sphereRadius(s, g, i);
                glPushMatrix();
                glTranslatef(g.posX[i], g.posY[i], g.posZ[i]);
                material.apply(g, i);
                if (const GLuint list = lists.find(radius)) {
                    glCallList(list);
                } else {
                    gluSphere(quadric.q, radius, slices, slices);
                }
                glPopMatrix();
            }
            if (PF_Err err = emitProgress(inData)) return err;
        }
    }
    material.finish();
    return PF_Err_NONE;
}


// The triangles of column c, each as its three corners, in drawing order.
template <typename Corner>
void surfaceColumn(const PointGrid& g, A_long c, Corner corner) {
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    for (A_long r = 0; r < g.sampledRows - 2; ++r) {
        const std::size_t c1 = static_cast<std::size_t>(r) * stride + c;
        const std::size_t c2 = c1 + 1;
        const std::size_t c3 = c1 + stride;
        const std::size_t c4 = c3 + 1;
        const bool v2 = cellVisible(g, c2);
        const bool v3 = cellVisible(g, c3);
        if (cellVisible(g, c1) && v2 && v3) {
            corner(c1);
            corner(c2);
            corner(c3);
        }
        if (cellVisible(g, c4) && v3 && v2) {
            corner(c4);
            corner(c3);
            corner(c2);
        }
    }
}

// Per-vertex materials in immediate mode, for ambient or specular colours taken
// from the layer.
PF_Err emitSurfaceImmediate(PF_InData* inData, const PointGrid& g, CellMaterial& material) {
    for (A_long c = 0; c < g.sampledColumns - 2; ++c) {
        glBegin(GL_TRIANGLES);
        surfaceColumn(g, c, [&](std::size_t v) {
            const Vec3 n = surfaceNormal(g, v);
            material.apply(g, v);
            glNormal3f(n.x, n.y, n.z);
            vertexAt(g, v);
        });
        glEnd();
        if (PF_Err err = emitProgress(inData)) return err;
    }
    material.finish();
    return PF_Err_NONE;
}

// Only the diffuse material changes per vertex: it rides in the colour array
// through GL_COLOR_MATERIAL; ambient and specular keep their slider colours.
// One draw per column: the cells of columns c and c + 1 once each in the arrays,
// every cell's normal worked out once, and the triangles, corners in the same
// order, as indices into them. Afterwards colour, normal and materials are what
// the per-vertex calls would have left.
class SurfaceArrays {
public:
    SurfaceArrays(const PointGrid& g, CellMaterial& material)
        : g_(g),
          material_(material),
          rows_(g.sampledRows > 1 ? static_cast<std::size_t>(g.sampledRows - 1) : 0),
          arrays_(true),
          batch_(true, 2 * rows_) {
        indices_.reserve(rows_ * 6);
        normals_.resize(rows_);
        nextNormals_.resize(rows_);
    }
    SurfaceArrays(const SurfaceArrays&) = delete;
    SurfaceArrays& operator=(const SurfaceArrays&) = delete;

    void column(A_long c) {
        const std::size_t stride = static_cast<std::size_t>(g_.gridColumns);
        if (c == 0) normalsOf(0, normals_);
        normalsOf(c + 1, nextNormals_);
        batch_.clear();
        for (std::size_t r = 0; r < rows_; ++r) {
            const std::size_t v = r * stride + static_cast<std::size_t>(c);
            add(v, normals_[r]);
            add(v + 1, nextNormals_[r]);
        }
        indices_.clear();
        GLuint lastCorner = 0;
        surfaceColumn(g_, c, [&](std::size_t v) {
            const std::size_t r = v / stride;
            lastCorner = static_cast<GLuint>(2 * r + (v % stride == static_cast<std::size_t>(c) ? 0 : 1));
            indices_.push_back(lastCorner);
            last_ = v;
            lastNormal_ = lastCorner % 2 ? nextNormals_[r] : normals_[r];
        });
        normals_.swap(nextNormals_);
        if (indices_.empty()) return;
        begin();
        batch_.drawElements(GL_TRIANGLES, indices_);
    }

    void finish() {
        if (!begun_) return;
        glDisable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        MaterialColors& colors = material_.colors;
        material_.update(g_, last_);
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colors.diffuseColor);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colors.ambientColor);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, colors.specularColor);
        glColor4fv(currentColor_);
        glNormal3f(lastNormal_.x, lastNormal_.y, lastNormal_.z);
    }

private:
    void normalsOf(A_long c, std::vector<Vec3>& out) const {
        const std::size_t stride = static_cast<std::size_t>(g_.gridColumns);
        for (std::size_t r = 0; r < rows_; ++r) out[r] = surfaceNormal(g_, r * stride + static_cast<std::size_t>(c));
    }

    void add(std::size_t v, const Vec3& n) {
        material_.update(g_, v);
        batch_.addLit(material_.colors.diffuseColor, n, pointOf(g_, v));
    }

    // The material state of the draws, set up before the first one.
    void begin() {
        if (begun_) return;
        begun_ = true;
        // The array colour leaves the current colour undefined; it goes back after.
        glGetFloatv(GL_CURRENT_COLOR, currentColor_);
        const MaterialColors& colors = material_.colors;
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colors.ambientColor);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, colors.specularColor);
        glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
    }

    const PointGrid& g_;
    CellMaterial& material_;
    std::size_t rows_;  // rows that are a corner of some quad
    ClientArrays arrays_;
    VertexBatch batch_;
    std::vector<GLuint> indices_;
    std::vector<Vec3> normals_, nextNormals_;  // of columns c and c + 1
    bool begun_ = false;
    std::size_t last_ = 0;
    Vec3 lastNormal_{0.0f, 0.0f, 0.0f};
    GLfloat currentColor_[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

PF_Err emitSurfaceArrays(PF_InData* inData, const PointGrid& g, CellMaterial& material) {
    SurfaceArrays arrays(g, material);
    for (A_long c = 0; c < g.sampledColumns - 2; ++c) {
        arrays.column(c);
        if (PF_Err err = emitProgress(inData)) return err;
    }
    arrays.finish();
    return PF_Err_NONE;
}

PF_Err emitSurface(PF_InData* inData, const EffectSettings& s, const PointGrid& g, MaterialColors& colors) {
    CellMaterial material = cellMaterialOf(s, colors);
    if (material.diffuseVariesAlone()) return emitSurfaceArrays(inData, g, material);
    return emitSurfaceImmediate(inData, g, material);
}

// A line strip through `count` cells from `first`, `step` apart, broken at
// every invisible cell; empty runs are not issued.
void emitStrip(const PointGrid& g, std::size_t first, std::size_t step, A_long count, VertexBatch& batch,
               TrailingColor& trailing) {
    batch.clear();
    std::size_t i = first;
    for (A_long k = 0; k < count; ++k, i += step) {
        if (cellVisible(g, i)) {
            batch.addColored(g, i);
            continue;
        }
        batch.draw(GL_LINE_STRIP);
        trailing.note(batch);
        batch.clear();
    }
    batch.draw(GL_LINE_STRIP);
    trailing.note(batch);
}

// Strips from the vertex arrays, column by column or row by row.
struct LineEmitter {
    PF_InData* inData;
    const PointGrid& g;
    ClientArrays arrays{false};
    VertexBatch batch;
    TrailingColor trailing;

    LineEmitter(PF_InData* in, const PointGrid& grid)
        : inData(in), g(grid), batch(false, static_cast<std::size_t>(std::max(grid.sampledColumns, grid.sampledRows))) {}

    PF_Err columns() {
        const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
        for (A_long c = 0; c < g.sampledColumns; ++c) {
            emitStrip(g, static_cast<std::size_t>(c), stride, g.sampledRows, batch, trailing);
            if (PF_Err err = emitProgress(inData)) return err;
        }
        return PF_Err_NONE;
    }

    // `lineWidth`, when given, is set again before every row's strip.
    PF_Err rows(const float* lineWidth) {
        const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
        for (A_long r = 0; r < g.sampledRows; ++r) {
            if (lineWidth) glLineWidth(*lineWidth);
            emitStrip(g, static_cast<std::size_t>(r) * stride, 1, g.sampledColumns, batch, trailing);
            if (PF_Err err = emitProgress(inData)) return err;
        }
        return PF_Err_NONE;
    }

    void finish() const { trailing.leave(); }
};

PF_Err emitLines(PF_InData* inData, const EffectSettings& s, const PointGrid& g) {
    LineEmitter lines(inData, g);
    PF_Err err = PF_Err_NONE;
    switch (s.objectType) {
        case ObjectType::Grid:
            glLineWidth(s.gridSize);
            err = lines.columns();
            if (err == PF_Err_NONE) err = lines.rows(&s.gridSize);
            break;
        case ObjectType::VerticalLines:
            glLineWidth(s.gridSize);
            err = lines.columns();
            break;
        default: err = lines.rows(nullptr); break;
    }
    if (err == PF_Err_NONE) lines.finish();
    return err;
}

// A visible cell between two invisible ones (or the strip's ends) in a column
// strip or a row strip.
bool hasLoneCell(const PointGrid& g, bool columns, bool rows) {
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    auto lonely = [&](A_long k, A_long count, std::size_t i, std::size_t step) {
        return cellVisible(g, i) && (k == 0 || !cellVisible(g, i - step)) && (k + 1 == count || !cellVisible(g, i + step));
    };
    for (A_long r = 0; r < g.sampledRows; ++r) {
        for (A_long c = 0; c < g.sampledColumns; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * stride + c;
            if (columns && lonely(r, g.sampledRows, i, stride)) return true;
            if (rows && lonely(c, g.sampledColumns, i, 1)) return true;
        }
    }
    return false;
}

PF_Err emitObject(PF_InData* inData, const EffectSettings& s, const PointGrid& g, MaterialColors& materials,
                  const SphereLists& spheres) {
    switch (s.objectType) {
        case ObjectType::Point: return emitPoints(inData, s, g);
        case ObjectType::Sphere: return emitSpheres(inData, s, g, materials, spheres);
        case ObjectType::Surface: return emitSurface(inData, s, g, materials);
        case ObjectType::Grid:
        case ObjectType::VerticalLines:
        case ObjectType::HorizontalLines: return emitLines(inData, s, g);
        default: return PF_Err_NONE;
    }
}

}  // namespace

Vec3 surfaceNormal(const PointGrid& g, std::size_t v) {
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    const Vec3 p = pointOf(g, v);
    const Vec3 right = pointOf(g, v + 1);
    const Vec3 below = pointOf(g, v + stride);
    const Vec3 a{right.x - p.x, right.y - p.y, right.z - p.z};
    const Vec3 b{below.x - p.x, below.y - p.y, below.z - p.z};
    Vec3 n{0.0f, 0.0f, 0.0f};
    crossNormalized(a, b, n);
    return n;
}

float drivenPointSize(float driver, float amount, float pointSize) {
    float size = driver * amount / 10.0f + pointSize;
    if (size > 10.0f) size = 10.0f;
    if (size < 0.1f) size = 0.1f;
    return size;
}

int sphereSlices(float sphereDetail) { return static_cast<int>(sphereDetail) + 3; }

bool drawsWithoutList(const EffectSettings& s, const PointGrid& g) {
    switch (s.objectType) {
        case ObjectType::Surface: return !s.layerToAmbientLight && !s.layerToSpecularLight;
        case ObjectType::Grid: return !hasLoneCell(g, true, true);
        case ObjectType::VerticalLines: return !hasLoneCell(g, true, false);
        case ObjectType::HorizontalLines: return !hasLoneCell(g, false, true);
        default: return true;
    }
}

SphereLists::~SphereLists() {
    for (const Entry& e : entries_) glDeleteLists(e.list, 1);
}

bool SphereLists::make(const EffectSettings& s, const PointGrid& g) {
    constexpr std::size_t kMaxRadii = 1024;
    if (s.objectType != ObjectType::Sphere) return true;
    std::vector<float> radii;
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    for (A_long r = 0; r < g.sampledRows; ++r) {
        for (A_long c = 0; c < g.sampledColumns; ++c) {
            const std::size_t i = static_cast<std::size_t>(r) * stride + c;
            if (!cellVisible(g, i)) continue;
            const float radius = sphereRadius(s, g, i);
            if (radii.empty() || radii.back() != radius) radii.push_back(radius);
        }
        std::sort(radii.begin(), radii.end());
        radii.erase(std::unique(radii.begin(), radii.end()), radii.end());
        if (radii.size() > kMaxRadii) return true;
    }
    Quadric quadric;
    if (!quadric.q) return false;
    const int slices = sphereSlices(s.sphereDetail);
    entries_.reserve(radii.size());
    for (float radius : radii) {
        const GLuint list = glGenLists(1);
        if (list == 0) break;  // out of names: the rest go through GLU
        glNewList(list, GL_COMPILE);
        gluSphere(quadric.q, radius, slices, slices);
        glEndList();
        entries_.push_back(Entry{radius, list});
    }
    return true;
}

GLuint SphereLists::find(float radius) const {
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), radius,
                                     [](const Entry& e, float r) { return e.radius < r; });
    return at != entries_.end() && at->radius == radius ? at->list : 0;
}

PF_Err emitPrimitives(PF_InData* inData, const EffectSettings& s, const PointGrid& g, MaterialColors& materials,
                      const SphereLists& spheres) {
    try {
        return emitObject(inData, s, g, materials, spheres);
    } catch (const std::bad_alloc&) {
        return PF_Err_INTERNAL_STRUCT_DAMAGED;  // no room for the vertex arrays
    }
}

}  // namespace vx
