// What the view tests share: the stand-in host serving a render command's
// in-data, an offscreen GL context made current, the control defaults the
// view code reads, and read-back helpers.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "host/host.h"
#include "params/effect_settings.h"
#include "platform/gdi_wgl.h"
#include "render/dib_section.h"
#include "render/pixel_format.h"

using namespace vx;

namespace viewtest {

constexpr int kLayerWidth = 320;
constexpr int kLayerHeight = 240;


// The defaults of the controls the camera, lighting and view set-up read.
inline EffectSettings controlDefaults() {
    EffectSettings s;
    s.objectType = ObjectType::Point;
    s.gridSize = 2;
    s.anchorX = 310, s.anchorY = 240, s.anchorZ = 0;
    s.positionX = 0, s.positionY = 0, s.positionZ = 0;
    s.useCompositionCamera = 1;
    s.viewAngle = 45;
    s.cameraPositionX = 360, s.cameraPositionY = 240, s.cameraPositionZ = -623.5f;
    s.pointOfInterestX = 360, s.pointOfInterestY = 240, s.pointOfInterestZ = 0;
    s.cameraRotationX = 360, s.cameraRotationY = 360, s.cameraRotationZ = 360;
    s.focalDistance = 900;
    s.aperture = 25;
    s.shine = 25;
    s.specularRed = 80, s.specularGreen = 80, s.specularBlue = 80;
    s.ambientRed = 5, s.ambientGreen = 5, s.ambientBlue = 5;
    s.diffuseRed = 20, s.diffuseGreen = 20, s.diffuseBlue = 20;
    s.useCompositionLighting = 1;
    s.numberOfLights = 4;
    return s;
}

// A composition holding the layer the effect sits on; tests add cameras and lights.
class HostFixture : public ::testing::Test {
protected:
    HostFixture() {
        vhost::Composition& comp = host.composition();
        comp.width = kLayerWidth;
        comp.height = kLayerHeight;
        comp.layers.push_back(
            vhost::footageLayer("source", std::make_shared<vhost::Image>(kLayerWidth, kLayerHeight)));
        comp.effectLayer = 0;
    }

    void addLayer(const vhost::Layer& layer) {
        vhost::Composition& comp = host.composition();
        comp.layers.push_back(layer);
    }

    // The in-data of a render at `time`; the host's record starts empty.
    PF_InData* renderInData(A_long time = 0) {
        host.prepare(PF_Cmd_RENDER, time);
        host.clearCalls();
        return &host.inData();
    }

    size_t callCount(const std::string& name) const { return host.callsNamed(name).size(); }

    vhost::Host host;
};

// An offscreen surface with its own rendering context, current for the test.
struct GlSurface {
    DibSection surface;
    HGLRC context = nullptr;

    GlSurface(int width, int height) {
        surface.create(width, height, 32);
        if (surface.dc() && setOffscreenPixelFormat(surface.dc()->hdc())) context = wglCreateContext(surface.dc()->hdc());
        if (context) wglMakeCurrent(surface.dc()->hdc(), context);
    }
    ~GlSurface() {
        wglMakeCurrent(nullptr, nullptr);
        if (context) wglDeleteContext(context);
    }
    GlSurface(const GlSurface&) = delete;
    GlSurface& operator=(const GlSurface&) = delete;
};

class GlFixture : public HostFixture {
protected:
    void SetUp() override { ASSERT_NE(gl.context, nullptr) << "no GL context"; }

    GlSurface gl{kLayerWidth, kLayerHeight};
};

using Vec4 = std::array<float, 4>;

inline Vec4 lightValue(GLenum light, GLenum name) {
    Vec4 v{-7, -7, -7, -7};
    glGetLightfv(light, name, v.data());
    return v;
}

inline float lightScalar(GLenum light, GLenum name) {
    float v = -7;
    glGetLightfv(light, name, &v);
    return v;
}

inline Vec4 materialValue(GLenum name) {
    Vec4 v{-7, -7, -7, -7};
    glGetMaterialfv(GL_FRONT, name, v.data());
    return v;
}

inline std::array<float, 16> modelviewMatrix() {
    std::array<float, 16> m{};
    glGetFloatv(GL_MODELVIEW_MATRIX, m.data());
    return m;
}

// m (column-major, as GL keeps it) times (x, y, z, w).
inline Vec4 transform(const std::array<float, 16>& m, const Vec4& p) {
    Vec4 r{};
    for (int row = 0; row < 4; ++row)
        r[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row] * p[3];
    return r;
}

inline void expectNear(const Vec4& actual, const Vec4& expected, float tolerance, const char* what = "") {
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " component " << i;
}

}  // namespace viewtest
