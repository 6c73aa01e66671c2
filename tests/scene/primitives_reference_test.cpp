// The scene emission against a reference: the plain per-vertex calls of every
// object type compiled into a list and replayed, the way frames were drawn
// before vertex arrays and direct drawing. Same bytes, and the same GL state
// left behind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/suite_handler.h"
#include "core/vec3.h"
#include "scene/emit_scene.h"
#include "scene/point_grid.h"
#include "scene/primitives.h"
#include "scene/random.h"
#include "scene/sample_layer.h"
#include "scene_fixture.h"
#include "view/camera.h"
#include "view/clip_planes.h"
#include "view/view_setup.h"

using namespace vx;

namespace {

// Draws one set of cells twice, once through emitScene and once through the immediate-mode calls
// in namespace reference, then compares the two frames byte for byte. Both passes run setUpPass
// and fillCells with equal settings, so the way the primitives reach GL is what can differ.
// expectSame drives them in turn, and each pass runs from startRender to finish, which reads the
// pixels and the GL state before the render ends. The tests vary object type, settings and lone
// cells, and also state whether the emission should have drawn without a list, so a change of path
// shows even when the pictures agree.
constexpr A_long kStep = 2;

// The per-vertex calls, nothing left out.
namespace reference {

// The grid's blue goes into GL's red slot and its red into GL's blue slot. cellMaterial packs its
// layer colour in the same order, so lit and unlit objects agree.
void color(const PointGrid& g, std::size_t i) { glColor4f(g.blue[i], g.green[i], g.red[i], g.opacity[i]); }
void vertex(const PointGrid& g, std::size_t i) { glVertex3f(g.posX[i], g.posY[i], g.posZ[i]); }
// A row is gridColumns cells apart, not sampledColumns: with gridColumns 30, column 4 of row 2 is
// cell 64. Both factors are widened before the multiplication, so it is not done in A_long.
std::size_t cell(const PointGrid& g, A_long c, A_long r) { return std::size_t(r) * std::size_t(g.gridColumns) + c; }

// Works on the caller's m, which carries over from cell to cell. A colour not taken from the layer
// keeps its first three components, but its alpha still becomes this cell's opacity.
void cellMaterial(const EffectSettings& s, MaterialColors& m, const PointGrid& g, std::size_t v) {
    const float layer[3] = {g.blue[v], g.green[v], g.red[v]};
    // Copies three floats, 12 bytes, and leaves the fourth component for the alpha assignment
    // below.
    if (s.layerToDiffusedLight) std::memcpy(m.diffuseColor, layer, sizeof layer);
    if (s.layerToSpecularLight) std::memcpy(m.specularColor, layer, sizeof layer);
    if (s.layerToAmbientLight) std::memcpy(m.ambientColor, layer, sizeof layer);
    m.diffuseColor[3] = m.ambientColor[3] = m.specularColor[3] = g.opacity[v];
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, m.diffuseColor);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, m.ambientColor);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, m.specularColor);
}

void points(const EffectSettings& s, const PointGrid& g) {
    // Driven points need a glBegin/glEnd pair each, because glPointSize is not allowed between the
    // two. At 0.01 or below one size serves the whole grid, and each column shares a pair.
    const bool driven = s.applyDriverToPointSize > 0.01f;
    if (!driven) glPointSize(s.pointSize);
    for (A_long c = 0; c < g.sampledColumns; ++c) {
        if (!driven) glBegin(GL_POINTS);
        for (A_long r = 0; r < g.sampledRows; ++r) {
            const std::size_t i = cell(g, c, r);
            if (!cellVisible(g, i)) continue;
            if (driven) {
                glPointSize(drivenPointSize(g.driver[i], s.applyDriverToPointSize, s.pointSize));
                glBegin(GL_POINTS);
            }
            color(g, i);
            vertex(g, i);
            if (driven) glEnd();
        }
        if (!driven) glEnd();
    }
}

void spheres(const EffectSettings& s, const PointGrid& g, MaterialColors& m) {
    // The push and pop below act on the current matrix stack. The mode is not put back afterwards,
    // and captureState compares it.
    glMatrixMode(GL_MODELVIEW);
    GLUquadric* q = gluNewQuadric();
    const int slices = sphereSlices(s.sphereDetail);
    for (A_long c = 0; c < g.sampledColumns; ++c) {
        for (A_long r = 0; r < g.sampledRows; ++r) {
            const std::size_t i = cell(g, c, r);
            if (!cellVisible(g, i)) continue;
            float radius = s.sphereSize;
            // The cutoff here is 0.001, not the 0.01 that points use. A size of 1.5 with driver
            // 0.5 and strength 40 gives 1.5 + 0.5 * 40 / 20 = 2.5.
            if (s.applyDriverToPointSize > 0.001f) radius += g.driver[i] * s.applyDriverToPointSize / 20.0f;
            // Without the push and pop each translation would add to the previous one, and the
            // spheres would drift away from their cells.
            glPushMatrix();
            glTranslatef(g.posX[i], g.posY[i], g.posZ[i]);
            cellMaterial(s, m, g, i);
            gluSphere(q, radius, slices, slices);
            glPopMatrix();
        }
    }
    gluDeleteQuadric(q);
}

// The normal is the cross product of the edges to the right neighbour and to the cell below, so v
// must have both. Their visibility is not tested: an invisible neighbour lies at the origin and
// still tilts the normal.
void surfaceVertex(const EffectSettings& s, MaterialColors& m, const PointGrid& g, std::size_t v) {
    const std::size_t below = v + std::size_t(g.gridColumns);
    const Vec3 a{g.posX[v + 1] - g.posX[v], g.posY[v + 1] - g.posY[v], g.posZ[v + 1] - g.posZ[v]};
    const Vec3 b{g.posX[below] - g.posX[v], g.posY[below] - g.posY[v], g.posZ[below] - g.posZ[v]};
    Vec3 n{0, 0, 0};
    crossNormalized(a, b, n);
    // Runs between glBegin and glEnd, where glMaterialfv and glNormal3f are allowed. Both must
    // come before the vertex call, since a vertex takes the values current at that moment.
    cellMaterial(s, m, g, v);
    glNormal3f(n.x, n.y, n.z);
    vertex(g, v);
}

void surface(const EffectSettings& s, const PointGrid& g, MaterialColors& m) {
    // Stops two short because c4 lies one column further and its normal reads one more. With 30
    // sampled columns c ends at 27, c4 is in column 28 and the normal reads column 29, the last
    // one. Rows work the same way.
    for (A_long c = 0; c < g.sampledColumns - 2; ++c) {
        glBegin(GL_TRIANGLES);
        for (A_long r = 0; r < g.sampledRows - 2; ++r) {
            const std::size_t c1 = cell(g, c, r), c2 = c1 + 1, c3 = c1 + std::size_t(g.gridColumns), c4 = c3 + 1;
            // The two triangles share the edge from c2 to c3. A hole at c1 or c4 removes one
            // triangle, while a hole at c2 or c3 removes both.
            if (cellVisible(g, c1) && cellVisible(g, c2) && cellVisible(g, c3))
                for (std::size_t v : {c1, c2, c3}) surfaceVertex(s, m, g, v);
            // Starting from c4 and going through c3 to c2 gives this triangle the same winding as
            // the first.
            if (cellVisible(g, c4) && cellVisible(g, c3) && cellVisible(g, c2))
                for (std::size_t v : {c4, c3, c2}) surfaceVertex(s, m, g, v);
        }
        glEnd();
    }
}

// Walks count cells from first: step 1 follows a row, step gridColumns a column. An invisible cell
// closes the strip and opens another, so no line bridges the gap: visible, visible, hidden,
// visible gives strips of two vertices and one.
void strip(const PointGrid& g, std::size_t first, std::size_t step, A_long count) {
    glBegin(GL_LINE_STRIP);
    for (A_long k = 0; k < count; ++k) {
        const std::size_t i = first + std::size_t(k) * step;
        if (cellVisible(g, i)) {
            color(g, i);
            vertex(g, i);
        } else {
            glEnd();
            glBegin(GL_LINE_STRIP);
        }
    }
    glEnd();
}

void lines(const EffectSettings& s, const PointGrid& g) {
    const bool columns = s.objectType == ObjectType::Grid || s.objectType == ObjectType::VerticalLines;
    const bool rows = s.objectType == ObjectType::Grid || s.objectType == ObjectType::HorizontalLines;
    if (columns) {
        glLineWidth(s.gridSize);
        for (A_long c = 0; c < g.sampledColumns; ++c) strip(g, std::size_t(c), std::size_t(g.gridColumns), g.sampledRows);
    }
    if (rows) {
        for (A_long r = 0; r < g.sampledRows; ++r) {
            // Just the grid sets the width here. HorizontalLines draws its rows at whatever line
            // width the context already has.
            if (s.objectType == ObjectType::Grid) glLineWidth(s.gridSize);
            strip(g, cell(g, 0, r), 1, g.sampledColumns);
        }
    }
}

void emit(const EffectSettings& s, const PointGrid& g, MaterialColors& m) {
    switch (s.objectType) {
        case ObjectType::Point: points(s, g); break;
        case ObjectType::Sphere: spheres(s, g, m); break;
        case ObjectType::Surface: surface(s, g, m); break;
        // The line types all arrive here, and lines tells them apart by objectType.
        default: lines(s, g); break;
    }
}

}  // namespace reference

bool visibleAt(const PointGrid& g, A_long c, A_long r) {
    // The bounds come first, so a neighbour past the edge counts as invisible and a negative
    // column or row never reaches the unsigned index.
    return c >= 0 && r >= 0 && c < g.sampledColumns && r < g.sampledRows && cellVisible(g, reference::cell(g, c, r));
}

// Makes every visible cell without a visible neighbour along its column, or
// along its row, invisible, until there is none.
void removeLoneCells(PointGrid& g) {
    // Removing a cell can leave a neighbour alone that was already passed, so the scan repeats
    // until a pass changes nothing. It ends because each change hides one more cell of a finite
    // grid.
    for (bool changed = true; changed;) {
        changed = false;
        for (A_long r = 0; r < g.sampledRows; ++r) {
            for (A_long c = 0; c < g.sampledColumns; ++c) {
                if (!visibleAt(g, c, r)) continue;
                const bool alone = (!visibleAt(g, c, r - 1) && !visibleAt(g, c, r + 1)) ||
                                   (!visibleAt(g, c - 1, r) && !visibleAt(g, c + 1, r));
                if (!alone) continue;
                g.opacity[reference::cell(g, c, r)] = 0.0f;
                changed = true;
            }
        }
    }
}

// Cells that vary in position, depth, colour, opacity and driver value, with a
// transparent column, a transparent row and scattered holes; with `loneCells`,
// visible cells alone in their column strip or row strip too.
void fillCells(PointGrid& g, bool loneCells) {
    for (A_long r = 0; r < g.gridRows; ++r) {
        for (A_long c = 0; c < g.gridColumns; ++c) {
            const std::size_t i = reference::cell(g, c, r);
            const bool inside = c < g.sampledColumns && r < g.sampledRows;
            // The remainder runs from 0 to 16, so opacity runs from 0.15 to 1. Column 1, row 1
            // gives 20 % 17 = 3, hence 0.15 + 0.85 * 3 / 16, about 0.31.
            float opacity = 0.15f + 0.85f * float((c * 13 + r * 7) % 17) / 16.0f;
            // The last condition scatters the holes: column 2, row 1 gives 10 + 3 = 13, which
            // divides evenly, so that cell is hidden.
            if (c == 17 || r == 11 || (c * 5 + r * 3) % 13 == 0) opacity = 0.0f;
            if (c == 5 && r % 2 == 1) opacity = 0.0f;   // lone cells down column 5
            if (r == 7 && c % 3 != 0) opacity = 0.0f;   // and along row 7
            if (c == 25 && r == 3) opacity = kVisibleOpacity;  // just invisible
            // Cells outside the sampled area still get colours and driver values, but zero
            // opacity.
            g.opacity[i] = inside ? opacity : 0.0f;
            g.blue[i] = float((c * 7) % 32) / 31.0f;
            g.green[i] = float((r * 5 + 3) % 24) / 23.0f;
            g.red[i] = float((c + r) % 9) / 8.0f;
            g.driver[i] = float((c + 2 * r) % 10) / 9.0f;
        }
    }
    // Has to run before the positions are written, or the cells it hides would keep a position
    // instead of staying at the origin.
    if (!loneCells) removeLoneCells(g);
    for (A_long r = 0; r < g.sampledRows; ++r) {
        for (A_long c = 0; c < g.sampledColumns; ++c) {
            const std::size_t i = reference::cell(g, c, r);
            if (!cellVisible(g, i)) continue;  // invisible cells stay at the origin
            // The sine moves x by at most 0.8 while columns are 2 apart, so neighbours in a row
            // stay at least 0.4 apart and never swap places.
            g.posX[i] = float(c * kStep) + 0.8f * std::sin(0.9f * float(r + c));
            g.posY[i] = float(r * kStep) + 0.6f * std::cos(0.7f * float(c));
            g.posZ[i] = 6.0f * std::sin(0.31f * float(c) + 0.23f * float(r));
        }
    }
}

// What the emission leaves in the context, beyond the picture.
struct GlState {
    GLfloat color[4], normal[3], pointSize, lineWidth;
    GLfloat material[2][3][4];  // front, back x diffuse, ambient, specular
    GLint colorMaterialFace, colorMaterialParameter, matrixMode, listIndex;
    // colorArray, normalArray and vertexArray must stay adjacent and in this order, because
    // stateDifferences compares them as one block of three.
    GLboolean colorMaterial, colorArray, normalArray, vertexArray;
    GLenum error;
};

GlState captureState() {
    GlState st{};
    glGetFloatv(GL_CURRENT_COLOR, st.color);
    glGetFloatv(GL_CURRENT_NORMAL, st.normal);
    glGetFloatv(GL_POINT_SIZE, &st.pointSize);
    glGetFloatv(GL_LINE_WIDTH, &st.lineWidth);
    const GLenum faces[2] = {GL_FRONT, GL_BACK};
    const GLenum params[3] = {GL_DIFFUSE, GL_AMBIENT, GL_SPECULAR};
    for (int f = 0; f < 2; ++f)
        for (int p = 0; p < 3; ++p) glGetMaterialfv(faces[f], params[p], st.material[f][p]);
    glGetIntegerv(GL_COLOR_MATERIAL_FACE, &st.colorMaterialFace);
    glGetIntegerv(GL_COLOR_MATERIAL_PARAMETER, &st.colorMaterialParameter);
    glGetIntegerv(GL_MATRIX_MODE, &st.matrixMode);
    // Zero unless a list is being compiled, so a list left open shows up here.
    glGetIntegerv(GL_LIST_INDEX, &st.listIndex);
    st.colorMaterial = glIsEnabled(GL_COLOR_MATERIAL);
    st.colorArray = glIsEnabled(GL_COLOR_ARRAY);
    st.normalArray = glIsEnabled(GL_NORMAL_ARRAY);
    st.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
    // Read last, so an error raised by one of the queries above is reported too. The call also
    // clears the flag it returns.
    st.error = glGetError();
    return st;
}

// Gives the names of the differing fields joined by commas, such as "point size, line width", or
// an empty string. Values are compared as bytes, which is stricter than ==: 0.0 and -0.0 count as
// different.
std::string stateDifferences(const GlState& a, const GlState& b) {
    std::string out;
    auto check = [&](const char* name, const void* x, const void* y, std::size_t bytes) {
        if (std::memcmp(x, y, bytes) != 0) out += std::string(out.empty() ? "" : ", ") + name;
    };
    check("current colour", a.color, b.color, sizeof a.color);
    check("current normal", a.normal, b.normal, sizeof a.normal);
    check("point size", &a.pointSize, &b.pointSize, sizeof a.pointSize);
    check("line width", &a.lineWidth, &b.lineWidth, sizeof a.lineWidth);
    check("materials", a.material, b.material, sizeof a.material);
    check("colour material face", &a.colorMaterialFace, &b.colorMaterialFace, sizeof(GLint));
    check("colour material parameter", &a.colorMaterialParameter, &b.colorMaterialParameter, sizeof(GLint));
    check("matrix mode", &a.matrixMode, &b.matrixMode, sizeof(GLint));
    check("list index", &a.listIndex, &b.listIndex, sizeof(GLint));
    check("colour material", &a.colorMaterial, &b.colorMaterial, sizeof(GLboolean));
    check("client arrays", &a.colorArray, &b.colorArray, 3 * sizeof(GLboolean));
    check("GL error", &a.error, &b.error, sizeof(GLenum));
    return out;
}

std::string pixelDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::size_t count = 0;
    // Steps by whole pixels of four bytes, so a pixel counts once however many of its channels
    // differ.
    for (std::size_t p = 0; p + 3 < a.size() && a.size() == b.size(); p += 4) count += std::memcmp(&a[p], &b[p], 4) ? 1 : 0;
    return count ? std::to_string(count) + " pixels differ" : "";
}

struct Frame {
    std::vector<uint8_t> pixels;
    GlState state;
};

class PrimitivesReference : public SceneTest {
protected:
    void SetUp() override {
        SceneTest::SetUp();
        // Both passes size their grids from this geometry, so a cell index means the same cell in
        // each. If it fails, the test body does not run.
        ASSERT_TRUE(gridGeometryFor(kWidth, kHeight, kStep, kStep, geometry));
    }

    // The GL state a pass has when its primitives are emitted: the render
    // driver's smoothing and blending, the camera and the view.
    void setUpPass(const EffectSettings& s) {
        for (GLenum hint : {GL_LINE_SMOOTH_HINT, GL_POINT_SMOOTH_HINT, GL_PERSPECTIVE_CORRECTION_HINT})
            glHint(hint, GL_NICEST);
        glEnable(GL_LINE_SMOOTH);
        glEnable(GL_POINT_SMOOTH);
        setBlendingState(s);
        const CameraSetup camera = resolveCamera(&host.inData(), s);
        glMatrixMode(GL_PROJECTION);
        // gluPerspective multiplies the current matrix, so the projection has to start from
        // identity.
        glLoadIdentity();
        gluPerspective(camera.viewAngle, double(width) / double(height), kNearPlane, kFarPlane);
        setUpView(s, &host.inData(), camera.eye, camera.target, camera.rotation);
    }

    Frame finish() {
        // Braced initialisers run left to right: pixels first, then the state, so a GL error
        // raised while reading pixels can still be seen. Both come before endRender.
        Frame f{readPixels(), captureState()};
        endRender();
        return f;
    }

    // The emission under test, on the cell buffers of a real handle; `direct`
    // receives whether it drew without a list.
    Frame emitted(const EffectSettings& s, bool& direct) {
        startRender();
        setUpPass(s);
        // Declared before the handle that uses its suite, so it is destroyed after it.
        SuiteHandler suites(host.inData().pica_basicP);
        PointGridHandle handle(suites.handleSuite());
        PointGrid grid;
        EXPECT_EQ(handle.allocate(geometry, grid), PF_Err_NONE);
        fillCells(grid, loneCells);
        // Asked before emitScene, because grid points into the handle's buffers and these are
        // given back by the time emitScene returns. Copies replay a list, so they never count as
        // direct.
        direct = !s.enableDuplicate && drawsWithoutList(s, grid);
        MaterialColors materials = materialColorsFrom(s);
        RandomGenerator random;
        SceneList list;
        EXPECT_EQ(emitScene(&host.inData(), s, grid, handle, materials, random, list), PF_Err_NONE);
        EXPECT_FALSE(handle.allocated());
        return finish();
    }

    // The reference calls in a list, replayed once or as the copies.
    Frame referenced(const EffectSettings& s) {
        startRender();
        setUpPass(s);
        const std::size_t n = std::size_t(geometry.gridColumns) * std::size_t(geometry.gridRows);
        // Twelve floats per cell: eight single arrays, one of three floats per cell starting at
        // 8n, and a last single one at 11n. The zeros are the origin at which fillCells leaves
        // invisible cells.
        std::vector<float> block(12 * n, 0.0f);
        float* f = block.data();
        PointGrid grid{f,          f + n,      f + 2 * n,           f + 3 * n,           f + 4 * n,
                       f + 5 * n,  f + 6 * n,  f + 7 * n,           f + 8 * n,           f + 11 * n,
                       geometry.gridColumns, geometry.gridRows, geometry.sampledColumns, geometry.sampledRows};
        fillCells(grid, loneCells);
        MaterialColors materials = materialColorsFrom(s);
        const GLuint list = glGenLists(1);
        // GL_COMPILE records the calls without running them, so nothing is drawn and no recorded
        // state takes effect until the replay.
        glNewList(list, GL_COMPILE);
        reference::emit(s, grid, materials);
        glEndList();
        // Set after glEndList, so fog is not recorded in the list but is in force when it is
        // replayed.
        setUpFog(s);
        RandomGenerator random;
        if (s.enableDuplicate) {
            EXPECT_EQ(drawCopies(&host.inData(), s, list, random), PF_Err_NONE);
        } else {
            glCallList(list);
        }
        // Deleting the list does not undo the state its replay left, which finish captures next.
        glDeleteLists(list, 1);
        return finish();
    }

    // Both frames, with the path the emission took.
    void expectSame(const EffectSettings& s, const std::string& what, bool expectDirect) {
        bool direct = false;
        const Frame got = emitted(s, direct);
        const Frame want = referenced(s);
        EXPECT_EQ(direct, expectDirect) << what;
        EXPECT_EQ(pixelDifferences(got.pixels, want.pixels), "") << what;
        EXPECT_EQ(stateDifferences(got.state, want.state), "") << what;
        std::size_t drawn = 0;
        // Looks at the fourth byte of each pixel. Two blank frames would compare equal, so the
        // reference must have drawn at least one pixel for the comparison to mean anything.
        for (std::size_t p = 3; p < want.pixels.size(); p += 4) drawn += want.pixels[p] ? 1 : 0;
        EXPECT_GT(drawn, 0u) << what << ": the reference draws something";
    }

    GridGeometry geometry;
    // Read by fillCells in both passes, so a test sets it before calling expectSame.
    bool loneCells = false;
};

// One named change to the settings. apply is a plain function pointer, so its lambdas cannot
// capture; name goes into the failure message.
struct Variant {
    const char* name;
    void (*apply)(EffectSettings&);
};

const Variant kVariants[] = {
    {"add", [](EffectSettings&) {}},
    {"normal", [](EffectSettings& s) { s.blendingMode = BlendingMode::Normal; }},
    {"fog",
     [](EffectSettings& s) {
         s.blendingMode = BlendingMode::Normal;
         s.enableFog = 1;
         s.fogStartingDepth = 50.0f;
         s.fogEndingDepth = 70.0f;
         s.fogColorGreen = 180;
     }},
    {"driven sizes", [](EffectSettings& s) { s.applyDriverToPointSize = 40.0f; }},
    {"wide", [](EffectSettings& s) {
         s.pointSize = 6.0f;
         s.gridSize = 4.0f;
     }},
    {"copies",
     [](EffectSettings& s) {
         s.blendingMode = BlendingMode::Normal;
         s.enableDuplicate = 1;
         s.duplicateStart = 0;
         s.duplicateEnd = 2;
         s.duplicatePositionOffsetX = 3.0f;
         s.duplicatePositionOffsetZ = 4.0f;
         s.duplicateRotationZ = 4.0f;
         s.duplicateSpreadX = 2.0f;
     }},
    // Spheres of several radii, each radius's list made before the copies' list.
    {"copies of driven sizes",
     [](EffectSettings& s) {
         // Strength 40 with the ten driver values from 0 to 1 gives radii from 1.5 to 3.5 for the
         // sphere size withType sets.
         s.applyDriverToPointSize = 40.0f;
         s.enableDuplicate = 1;
         s.duplicateStart = 0;
         s.duplicateEnd = 1;
         s.duplicatePositionOffsetZ = 4.0f;
         s.duplicateRotationY = 6.0f;
     }},
};

// Changes its own copy and returns it. The tests apply their variations afterwards, so those win
// over the values set here.
EffectSettings withType(EffectSettings s, ObjectType type) {
    s.objectType = type;
    s.sphereSize = 1.5f;
    s.sphereDetail = 4.0f;
    s.rotationX = 20.0f;  // depth varies across the picture
    return s;
}

// Lines with a lone cell keep to the list: there it writes depth.
TEST_F(PrimitivesReference, EveryObjectTypeDrawsAndLeavesWhatThePerVertexCallsDo) {
    for (bool lone : {false, true}) {
        loneCells = lone;
        for (ObjectType type : kObjectTypes) {
            for (const Variant& v : kVariants) {
                // Built anew for each variant, so no change carries over into the next one.
                EffectSettings s = withType(settings(), type);
                v.apply(s);
                const std::string what =
                    "type " + std::to_string(choiceNumber(type)) + ", " + v.name + (lone ? ", lone cells" : "");
                expectSame(s, what, !s.enableDuplicate && !(lone && isLineType(type)));
            }
        }
    }
}

// Only the diffuse alpha reaches a lit colour; every way of taking the three
// material colours from the layer, under the effect's own lights. A surface
// whose ambient or specular colour comes from the layer keeps to the list.
TEST_F(PrimitivesReference, LitObjectsDrawTheSameWhicheverMaterialsComeFromTheLayer) {
    for (ObjectType type : {ObjectType::Sphere, ObjectType::Surface}) {
        // The three low bits are the check boxes: bit 0 diffuse, bit 1 specular, bit 2 ambient.
        // Value 5 takes diffuse and ambient from the layer.
        for (int boxes = 0; boxes < 8; ++boxes) {
            for (bool copies : {false, true}) {
                EffectSettings s = withType(settings(), type);
                s.layerToDiffusedLight = boxes & 1;
                s.layerToSpecularLight = (boxes >> 1) & 1;
                s.layerToAmbientLight = (boxes >> 2) & 1;
                s.useCompositionLighting = 0;
                s.shine = 60.0f;
                s.ambientRed = 30.0f;
                s.specularBlue = 20.0f;
                s.blendingMode = copies ? BlendingMode::Normal : BlendingMode::Add;
                s.enableDuplicate = copies;
                s.duplicateEnd = 1;
                s.duplicatePositionOffsetZ = 5.0f;
                const std::string what = "type " + std::to_string(choiceNumber(type)) + ", boxes " + std::to_string(boxes) +
                                         (copies ? ", copies" : "");
                // Without copies a sphere is direct for all eight values, a surface just for 0 and
                // 1, where neither specular nor ambient comes from the layer.
                const bool arrays = !s.layerToSpecularLight && !s.layerToAmbientLight;
                expectSame(s, what, !copies && (type == ObjectType::Sphere || arrays));
            }
        }
    }
}

}  // namespace
