// The values of the popups and the host indices the code reaches for by name.
// The control table (params/controls.h) checks every one of them at compile time.
#pragma once

#include "hostapi/effect_api.h"

namespace vx {

// "Object Type"; the host's choice numbers start at 1.
enum class ObjectType : A_long { Point = 1, Sphere, Surface, Grid, VerticalLines, HorizontalLines };
// "Blending Mode".
enum class BlendingMode : A_long { Normal = 1, Add };
// The driver's "Layer channel to use".
enum class DriverChannel : A_long { All = 1, Alpha, Red, Blue, Green };

// The popup choice number a host stores for `choice`.
template <typename Choice>
constexpr A_long choiceNumber(Choice choice) {
    return static_cast<A_long>(choice);
}

constexpr ObjectType kObjectTypes[] = {ObjectType::Point,   ObjectType::Sphere,        ObjectType::Surface,
                                       ObjectType::Grid,    ObjectType::VerticalLines, ObjectType::HorizontalLines};

// True for the object types drawn as lines of the grid.
constexpr bool isLineType(ObjectType type) {
    return type == ObjectType::Grid || type == ObjectType::VerticalLines || type == ObjectType::HorizontalLines;
}

// Host parameter indices: 0 is the input layer, 1..166 the controls.
enum ParamIndex : PF_ParamIndex {
    kInputLayerParam = 0,
    kObjectTypeParam = 1,
    kLayerToUseParam = 2,
    kBlendingModeParam = 3,
    kBrightnessParam = 4,
    kPointOptionsGroup = 5,
    kSphereOptionsGroup = 10,
    kSurfaceOptionsGroup = 16,
    kGridOptionsGroup = 20,
    kMaterialGroup = 85,
    kLightingGroup = 106,
    kFogColorParam = 119,
    kDriverLayerParam = 125,
    kDriverChannelParam = 126,
    // The last control carrying a value; the rest of the list closes groups.
    kLastValueParam = 164,
    // Entries of the host's parameter list: the input layer and the 166 controls.
    kParamCount = 167,
};

}  // namespace vx
