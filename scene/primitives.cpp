#include "scene/primitives.h"

#include <cstddef>

#include "platform/gdi_wgl.h"
#include "scene/sample_layer.h"
#include "view/vec3.h"

namespace {

constexpr A_long kEmitProgress = 60;
constexpr A_long kProgressTotal = 100;

enum ObjectType { kPoint = 1, kSphere = 2, kSurface = 3, kGrid = 4, kVerticalLines = 5, kHorizontalLines = 6 };

PF_Err emitProgress(PF_InData* inData) { return PF_PROGRESS(inData, kEmitProgress, kProgressTotal); }

inline void vertexColor(const PointGrid& g, std::size_t i) {
    glColor4f(g.blue[i], g.green[i], g.red[i], g.opacity[i]);
}

inline void vertexAt(const PointGrid& g, std::size_t i) { glVertex3f(g.posX[i], g.posY[i], g.posZ[i]); }

inline Vec3 pointOf(const PointGrid& g, std::size_t i) { return Vec3{g.posX[i], g.posY[i], g.posZ[i]}; }

struct CellMaterial {
    MaterialColors& colors;
    bool diffuseFromLayer;
    bool specularFromLayer;
    bool ambientFromLayer;

    void apply(const PointGrid& g, std::size_t v) const {
        if (diffuseFromLayer) setColor(colors.diffuseColor, g, v);
        if (specularFromLayer) setColor(colors.specularColor, g, v);
        if (ambientFromLayer) setColor(colors.ambientColor, g, v);
        colors.diffuseColor[3] = g.opacity[v];
        colors.ambientColor[3] = g.opacity[v];
        colors.specularColor[3] = g.opacity[v];
        glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, colors.diffuseColor);
        glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, colors.ambientColor);
        glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, colors.specularColor);
    }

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

PF_Err emitPoints(PF_InData* inData, const EffectSettings& s, const PointGrid& g) {
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    const float amount = s.applyDriverToPointSize;
    if (amount > 0.01f) {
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
    glPointSize(s.pointSize);
    for (A_long c = 0; c < g.sampledColumns; ++c) {
        glBegin(GL_POINTS);
        for (A_long r = 0; r < g.sampledRows; ++r) {
            const std::size_t i = static_cast<std::size_t>(r) * stride + c;
            if (!cellVisible(g, i)) continue;
            vertexColor(g, i);
            vertexAt(g, i);
        }
        glEnd();
        if (PF_Err err = emitProgress(inData)) return err;
    }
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

PF_Err emitSpheres(PF_InData* inData, const EffectSettings& s, const PointGrid& g, MaterialColors& colors) {
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    const CellMaterial material = cellMaterialOf(s, colors);
    const float amount = s.applyDriverToPointSize;
    const bool driven = amount > 0.001f;
    const int slices = sphereSlices(s.sphereDetail);
    glMatrixMode(GL_MODELVIEW);
    Quadric quadric;
    if (!quadric.q) return PF_Err_INTERNAL_STRUCT_DAMAGED;
    for (A_long c = 0; c < g.sampledColumns; ++c) {
        for (A_long r = 0; r < g.sampledRows; ++r) {
            const std::size_t i = static_cast<std::size_t>(r) * stride + c;
            if (cellVisible(g, i)) {
                float radius = s.sphereSize;
                if (driven) radius += g.driver[i] * amount / 20.0f;
                glPushMatrix();
                glTranslatef(g.posX[i], g.posY[i], g.posZ[i]);
                material.apply(g, i);
                gluSphere(quadric.q, radius, slices, slices);
                glPopMatrix();
            }
            if (PF_Err err = emitProgress(inData)) return err;
        }
    }
    return PF_Err_NONE;
}

// Normal from the right-hand and lower neighbours, visible or not.
void surfaceVertex(const PointGrid& g, const CellMaterial& material, std::size_t v) {
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    const Vec3 p = pointOf(g, v);
    const Vec3 right = pointOf(g, v + 1);
    const Vec3 below = pointOf(g, v + stride);
    const Vec3 a{right.x - p.x, right.y - p.y, right.z - p.z};
    const Vec3 b{below.x - p.x, below.y - p.y, below.z - p.z};
    Vec3 n{0.0f, 0.0f, 0.0f};
    crossNormalized(a, b, n);
    material.apply(g, v);
    glNormal3f(n.x, n.y, n.z);
    glVertex3f(p.x, p.y, p.z);
}

PF_Err emitSurface(PF_InData* inData, const EffectSettings& s, const PointGrid& g, MaterialColors& colors) {
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    const CellMaterial material = cellMaterialOf(s, colors);
    for (A_long c = 0; c < g.sampledColumns - 2; ++c) {
        glBegin(GL_TRIANGLES);
        for (A_long r = 0; r < g.sampledRows - 2; ++r) {
            const std::size_t c1 = static_cast<std::size_t>(r) * stride + c;
            const std::size_t c2 = c1 + 1;
            const std::size_t c3 = c1 + stride;
            const std::size_t c4 = c3 + 1;
            const bool v2 = cellVisible(g, c2);
            const bool v3 = cellVisible(g, c3);
            if (cellVisible(g, c1) && v2 && v3) {
                surfaceVertex(g, material, c1);
                surfaceVertex(g, material, c2);
                surfaceVertex(g, material, c3);
            }
            if (cellVisible(g, c4) && v3 && v2) {
                surfaceVertex(g, material, c4);
                surfaceVertex(g, material, c3);
                surfaceVertex(g, material, c2);
            }
        }
        glEnd();
        if (PF_Err err = emitProgress(inData)) return err;
    }
    return PF_Err_NONE;
}

// A line strip through `count` cells from `first`, `step` apart, broken at
// every invisible cell.
void emitStrip(const PointGrid& g, std::size_t first, std::size_t step, A_long count) {
    glBegin(GL_LINE_STRIP);
    std::size_t i = first;
    for (A_long k = 0; k < count; ++k, i += step) {
        if (cellVisible(g, i)) {
            vertexColor(g, i);
            vertexAt(g, i);
        } else {
            glEnd();
            glBegin(GL_LINE_STRIP);
        }
    }
    glEnd();
}

PF_Err emitColumnStrips(PF_InData* inData, const PointGrid& g) {
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    for (A_long c = 0; c < g.sampledColumns; ++c) {
        emitStrip(g, static_cast<std::size_t>(c), stride, g.sampledRows);
        if (PF_Err err = emitProgress(inData)) return err;
    }
    return PF_Err_NONE;
}

PF_Err emitRowStrips(PF_InData* inData, const PointGrid& g, const float* lineWidth) {
    const std::size_t stride = static_cast<std::size_t>(g.gridColumns);
    for (A_long r = 0; r < g.sampledRows; ++r) {
        if (lineWidth) glLineWidth(*lineWidth);
        emitStrip(g, static_cast<std::size_t>(r) * stride, 1, g.sampledColumns);
        if (PF_Err err = emitProgress(inData)) return err;
    }
    return PF_Err_NONE;
}

}  // namespace

MaterialColors materialColorsFrom(const EffectSettings& s) {
    return MaterialColors{
        {s.diffuseBlue / 100.0f, s.diffuseGreen / 100.0f, s.diffuseRed / 100.0f, 1.0f},
        {s.ambientBlue / 100.0f, s.ambientGreen / 100.0f, s.ambientRed / 100.0f, 1.0f},
        {s.specularBlue / 100.0f, s.specularGreen / 100.0f, s.specularRed / 100.0f, 1.0f},
    };
}

float drivenPointSize(float driver, float amount, float pointSize) {
    float size = driver * amount / 10.0f + pointSize;
    if (size > 10.0f) size = 10.0f;
    if (size < 0.1f) size = 0.1f;
    return size;
}

int sphereSlices(float sphereDetail) { return static_cast<int>(sphereDetail) + 3; }

bool drawsWithoutList(const EffectSettings& s) { return s.objectType == kPoint || s.objectType == kSphere; }

PF_Err emitPrimitives(PF_InData* inData, const EffectSettings& s, const PointGrid& g, MaterialColors& materials) {
    switch (s.objectType) {
        case kPoint: return emitPoints(inData, s, g);
        case kSphere: return emitSpheres(inData, s, g, materials);
        case kSurface: return emitSurface(inData, s, g, materials);
        case kGrid: {
            glLineWidth(s.gridSize);
            if (PF_Err err = emitColumnStrips(inData, g)) return err;
            return emitRowStrips(inData, g, &s.gridSize);
        }
        case kVerticalLines:
            glLineWidth(s.gridSize);
            return emitColumnStrips(inData, g);
        case kHorizontalLines: return emitRowStrips(inData, g, nullptr);
        default: return PF_Err_NONE;
    }
}
