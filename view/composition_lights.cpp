/*
 * Turns the light layers of the effect's composition into fixed-function GL lights, filling slots
 * from GL_LIGHT0 upwards. Each light is first read whole into a LightLayerValues and then written
 * to its slot by configureLight. GL transforms positions and spot directions by the modelview
 * matrix current at that moment, so the camera's matrix must already be loaded. The returned count
 * tells setUpLighting how many slots are usable, and zero makes it fall back on the effect's own
 * lights.
 */
#include "view/light_sources.h"

#include <cmath>

#include "platform/gdi_wgl.h"
#include "core/suite_handler.h"
#include "view/layer_stream.h"
#include "core/vec3.h"

namespace vx {

namespace {

constexpr double kDegreesToRadians = 0.0174532925;

// A light's values as read from its layer; a refused stream reads neutral.
struct LightLayerValues {
    AEGP_LightType type;
    double coneAngle;
    AEGP_ThreeDVal pointOfInterest;
    double rotateX;
    double rotateY;
    AEGP_ThreeDVal orientation;
    AEGP_ThreeDVal position;
    AEGP_ColorVal color;
    // Percent; configureLight limits it to 0 to 100.
    double intensity;
};

// Queries the same streams for every type of light; configureLight ignores those that do not
// apply, such as the cone angle of a point light.
LightLayerValues readLightLayer(const LayerStreamReader& read, AEGP_LightType type) {
    const AEGP_ThreeDVal origin{0.0, 0.0, 0.0};
    const AEGP_ColorVal white{1.0, 1.0, 1.0, 1.0};
    LightLayerValues v{};
    v.type = type;
    v.coneAngle = read.oneD(AEGP_LayerStream_CONE_ANGLE, 0.0);
    v.pointOfInterest = read.threeD(AEGP_LayerStream_ANCHORPOINT, origin);
    v.rotateX = read.oneD(AEGP_LayerStream_ROTATE_X, 0.0);
    v.rotateY = read.oneD(AEGP_LayerStream_ROTATE_Y, 0.0);
    read.oneD(AEGP_LayerStream_ROTATION, 0.0);  // queried like the others, but a light's Z rotation is not used
    v.orientation = read.threeD(AEGP_LayerStream_ORIENTATION, origin);
    v.position = read.threeD(AEGP_LayerStream_POSITION, origin);
    v.color = read.color(AEGP_LayerStream_COLOR, white);
    // The neutral 100 leaves a light at full strength when its intensity is refused, where 0 would
    // turn it black.
    v.intensity = read.oneD(AEGP_LayerStream_INTENSITY, 100.0);
    return v;
}

// Each turn reads the components as they were before it.
void turnAboutX(Vec3& d, double degrees) {
    const double c = std::cos(degrees * kDegreesToRadians), s = std::sin(degrees * kDegreesToRadians);
    const Vec3 was = d;
    d.y = float(c * was.y - s * was.z);
    d.z = float(s * was.y + c * was.z);
}

void turnAboutY(Vec3& d, double degrees) {
    const double c = std::cos(degrees * kDegreesToRadians), s = std::sin(degrees * kDegreesToRadians);
    const Vec3 was = d;
    d.x = float(c * was.x + s * was.z);
    d.z = float(-s * was.x + c * was.z);
}

void turnAboutZ(Vec3& d, double degrees) {
    const double c = std::cos(degrees * kDegreesToRadians), s = std::sin(degrees * kDegreesToRadians);
    const Vec3 was = d;
    d.x = float(c * was.x - s * was.y);
    d.y = float(s * was.x + c * was.y);
}

// Maps a wider cone to a softer falloff within GL's exponent range: 0 degrees gives 128, 36 gives
// 64, and 72 or more gives 0, which is even light across the cone.
GLint spotExponent(double coneAngle) {
    float e = float(coneAngle) * 2.5f;
    if (e > 180.0f) e = 180.0f;
    e = (1.0f - e / 180.0f) * 128.0f;
    return GLint(e);
}

void configureLight(GLenum light, const LightLayerValues& v, const EffectSettings& s) {
    const bool spot = v.type == AEGP_LightType_SPOT;
    if (spot) {
        // The cutoff is the same for every spot; the cone angle acts through the exponent alone.
        glLightf(light, GL_SPOT_CUTOFF, 89.0f);
        glLighti(light, GL_SPOT_EXPONENT, spotExponent(v.coneAngle));
    } else {
        // 180 means no cone. It must be set because the slot keeps its cutoff between calls in the
        // same context.
        glLightf(light, GL_SPOT_CUTOFF, 180.0f);
    }

    // Shifted like the camera, so lights stay put relative to the object.
    const GLfloat placed[4] = {float((v.position.x - s.anchorX) + s.positionX),
                               float((v.position.y - s.anchorY) + s.positionY),
                               float((v.position.z - s.anchorZ) + s.positionZ), 1.0f};

    // The Transform shift would be equal for both points and cancel out, so the direction comes
    // from the unshifted values.
    Vec3 d{float(v.pointOfInterest.x - v.position.x), float(v.pointOfInterest.y - v.position.y),
           float(v.pointOfInterest.z - v.position.z)};
    if (spot) {
        // Rotations do not commute, so this order is part of the result: the layer's Y and X
        // rotation first, then its orientation about Z, Y and X.
        turnAboutY(d, v.rotateY);
        turnAboutX(d, v.rotateX);
        turnAboutZ(d, v.orientation.z);
        turnAboutY(d, v.orientation.y);
        turnAboutX(d, v.orientation.x);
    }
    normalizeVec3(d);

    if (v.type == AEGP_LightType_PARALLEL) {
        // With w = 0, GL takes the position as a direction towards the light, the reverse of the
        // way it shines.
        const GLfloat towards[4] = {-d.x, -d.y, -d.z, 0.0f};
        glLightfv(light, GL_POSITION, towards);
    } else {
        if (spot) {
            const GLfloat direction[3] = {d.x, d.y, d.z};
            glLightfv(light, GL_SPOT_DIRECTION, direction);
        }
        glLightfv(light, GL_POSITION, placed);
    }

    const GLfloat twoSided = 1.0f;
    glLightModelfv(GL_LIGHT_MODEL_TWO_SIDE, &twoSided);

    // An intensity of 150 lights no more strongly than 100.
    double k = v.intensity / 100.0;
    if (k > 1.0) k = 1.0;
    if (k < 0.0) k = 0.0;
    const double r = v.color.redF, g = v.color.greenF, b = v.color.blueF;
    // Blue goes first, matching the channel order of the material colours.
    const GLfloat scaled[4] = {float(b * k), float(g * k), float(r * k), 1.0f};
    // Taken from the unscaled colour, so this ambient share does not fade with the intensity.
    const GLfloat tenth[4] = {float(b / 10), float(g / 10), float(r / 10), 1.0f};
    const GLfloat black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // An ambient light lights only through the ambient term, with its intensity.
    const bool ambientOnly = v.type == AEGP_LightType_AMBIENT;
    glLightfv(light, GL_SPECULAR, ambientOnly ? black : scaled);
    glLightfv(light, GL_AMBIENT, ambientOnly ? scaled : tenth);
    glLightfv(light, GL_DIFFUSE, ambientOnly ? black : scaled);
}

}  // namespace

int configureCompositionLights(const EffectSettings& settings, PF_InData* inData) {
    SuiteHandler suites(inData->pica_basicP);
    const AEGP_PFInterfaceSuite1* pf = suites.pfInterfaceSuite();

    A_Time compTime{inData->current_time, inData->time_scale};
    pf->AEGP_ConvertEffectToCompTime(inData->effect_ref, inData->current_time, inData->time_scale, &compTime);
    AEGP_LayerH effectLayer = nullptr;
    pf->AEGP_GetEffectLayer(inData->effect_ref, &effectLayer);
    if (!effectLayer) return 0;

    const AEGP_LayerSuite8* layers = suites.layerSuite();
    AEGP_CompH comp = nullptr;
    layers->AEGP_GetLayerParentComp(effectLayer, &comp);
    if (!comp) return 0;
    A_long layerCount = 0;
    layers->AEGP_GetCompNumLayers(comp, &layerCount);

    int n = 0;
    // The limit counts lights, not layers, so other layers above them use up no slots.
    for (A_long i = 0; i < layerCount && n < kMaxLights; ++i) {
        AEGP_LayerH layer = nullptr;
        layers->AEGP_GetCompLayerByIndex(comp, i, &layer);
        if (!layer) continue;
        AEGP_ObjectType objectType = AEGP_ObjectType_AV;
        layers->AEGP_GetLayerObjectType(layer, &objectType);
        if (objectType != AEGP_ObjectType_LIGHT) continue;

        AEGP_LightType lightType = AEGP_LightType_POINT;
        suites.lightSuite()->AEGP_GetLightType(layer, &lightType);
        const LightLayerValues values = readLightLayer(LayerStreamReader{suites.streamSuite(), layer, compTime}, lightType);
        // Numbered by lights found, not by layer index: lights at indices 2 and 5 become GL_LIGHT0
        // and GL_LIGHT1. setUpLighting enables slots from the first on and relies on there being
        // no gaps.
        configureLight(GLenum(GL_LIGHT0 + n), values, settings);
        ++n;
    }
    return n;
}

}  // namespace vx
