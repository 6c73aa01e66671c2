// The snapshot of every control value that the effect computes with: fixed
// sliders as floats in the control's own units, popups and checkboxes as
// integers, the fog colour as bytes, layers as references into the array read.
#pragma once

#include <cstdint>

#include "hostapi/effect_api.h"
#include "params/choices.h"

namespace vx {

struct EffectSettings {
    ObjectType objectType{};  // 1
    PF_LayerDef* layerToUse = nullptr;  // 2
    BlendingMode blendingMode{};  // 3
    float brightness = 0.0f;  // 4
    float pointSize = 0.0f;  // 6
    float pointXDownsample = 0.0f;  // 7
    float pointYDownsample = 0.0f;  // 8
    float sphereSize = 0.0f;  // 11
    float sphereDetail = 0.0f;  // 12
    float sphereXDownsample = 0.0f;  // 13
    float sphereYDownsample = 0.0f;  // 14
    float surfaceXDownsample = 0.0f;  // 17
    float surfaceYDownsample = 0.0f;  // 18
    float gridSize = 0.0f;  // 21
    float gridXDownsample = 0.0f;  // 22
    float gridYDownsample = 0.0f;  // 23
    float anchorX = 0.0f;  // 27
    float anchorY = 0.0f;  // 28
    float anchorZ = 0.0f;  // 29
    float positionX = 0.0f;  // 32
    float positionY = 0.0f;  // 33
    float positionZ = 0.0f;  // 34
    float rotationX = 0.0f;  // 37
    float rotationY = 0.0f;  // 38
    float rotationZ = 0.0f;  // 39
    float scaleX = 0.0f;  // 42
    float scaleY = 0.0f;  // 43
    float scaleZ = 0.0f;  // 44
    float twistX = 0.0f;  // 47
    float twistY = 0.0f;  // 48
    float twistZ = 0.0f;  // 49
    float wrapX = 0.0f;  // 52
    float wrapY = 0.0f;  // 53
    float wrapZ = 0.0f;  // 54
    A_long useCompositionCamera = 0;  // 58
    A_long depthOfField = 0;  // 59
    float viewAngle = 0.0f;  // 60
    float cameraPositionX = 0.0f;  // 62
    float cameraPositionY = 0.0f;  // 63
    float cameraPositionZ = 0.0f;  // 64
    float pointOfInterestX = 0.0f;  // 67
    float pointOfInterestY = 0.0f;  // 68
    float pointOfInterestZ = 0.0f;  // 69
    float cameraRotationX = 0.0f;  // 72
    float cameraRotationY = 0.0f;  // 73
    float cameraRotationZ = 0.0f;  // 74
    float focalDistance = 0.0f;  // 76
    float aperture = 0.0f;  // 77
    A_long enableMotionBlur = 0;  // 80
    A_long useCompositionsMotionBlur = 0;  // 81
    float customShutterAngle = 0.0f;  // 82
    float motionBlurQuality = 0.0f;  // 83
    A_long layerToDiffusedLight = 0;  // 86
    A_long layerToSpecularLight = 0;  // 87
    A_long layerToAmbientLight = 0;  // 88
    float shine = 0.0f;  // 89
    float specularRed = 0.0f;  // 91
    float specularGreen = 0.0f;  // 92
    float specularBlue = 0.0f;  // 93
    float ambientRed = 0.0f;  // 96
    float ambientGreen = 0.0f;  // 97
    float ambientBlue = 0.0f;  // 98
    float diffuseRed = 0.0f;  // 101
    float diffuseGreen = 0.0f;  // 102
    float diffuseBlue = 0.0f;  // 103
    A_long useCompositionLighting = 0;  // 107
    float numberOfLights = 0.0f;  // 108
    A_long spreadFromCenter = 0;  // 111
    float spreadPhase = 0.0f;  // 112
    float spreadX = 0.0f;  // 113
    float spreadY = 0.0f;  // 114
    float spreadZ = 0.0f;  // 115
    A_long enableFog = 0;  // 118
    uint8_t fogColorRed = 0;  // 119
    uint8_t fogColorGreen = 0;  // 119
    uint8_t fogColorBlue = 0;  // 119
    float fogStartingDepth = 0.0f;  // 120
    float fogEndingDepth = 0.0f;  // 121
    A_long enableLayerDriver = 0;  // 124
    PF_LayerDef* driverLayerToUse = nullptr;  // 125
    DriverChannel layerChannelToUse{};  // 126
    float driverSmoothing = 0.0f;  // 127
    float applyDriverToX = 0.0f;  // 129
    float applyDriverToY = 0.0f;  // 130
    float applyDriverToZ = 0.0f;  // 131
    float applyDriverToXRotation = 0.0f;  // 132
    float applyDriverToYRotation = 0.0f;  // 133
    float applyDriverToZRotation = 0.0f;  // 134
    float applyDriverToPointSize = 0.0f;  // 135
    float driverContrast = 0.0f;  // 137
    float driverBrightness = 0.0f;  // 138
    A_long enableDuplicate = 0;  // 141
    float duplicateStart = 0.0f;  // 142
    float duplicateEnd = 0.0f;  // 143
    float duplicateOffset = 0.0f;  // 144
    float duplicatePositionOffsetX = 0.0f;  // 146
    float duplicatePositionOffsetY = 0.0f;  // 147
    float duplicatePositionOffsetZ = 0.0f;  // 148
    float duplicateRotationX = 0.0f;  // 151
    float duplicateRotationY = 0.0f;  // 152
    float duplicateRotationZ = 0.0f;  // 153
    float duplicateRotationAnchorX = 0.0f;  // 156
    float duplicateRotationAnchorY = 0.0f;  // 157
    float duplicateRotationAnchorZ = 0.0f;  // 158
    A_long duplicateSpreadFromCenter = 0;  // 161
    float duplicateSpreadX = 0.0f;  // 162
    float duplicateSpreadY = 0.0f;  // 163
    float duplicateSpreadZ = 0.0f;  // 164
};

// Every value field read from the parameter array (host index 0 .. 166); reads
// nothing else. Layer fields point into the array's records.
EffectSettings takeSnapshot(PF_ParamDef* const* params);

// Registers the 166 controls with the host; writes kParamCount into num_params.
PF_Err registerParameters(PF_InData* inData, PF_OutData* outData);

// Indices that go out and back in for a sub-frame: "Object Type" to the last value control.
constexpr int kFirstCheckoutIndex = kObjectTypeParam;
constexpr int kLastCheckoutIndex = kLastValueParam;

// The private parameter array of a render's sub-frames: one writable record per host index.
struct SlotArray {
    PF_ParamDef records[kParamCount];
    PF_ParamDef* refs[kParamCount];
};
void initSlotArray(SlotArray& slots);

void checkoutAllParams(PF_InData* inData, PF_ParamDef** slots);
void checkinAllParams(PF_InData* inData, PF_ParamDef** slots);

}  // namespace vx
