#include "params/controls.h"

#include <cstring>

#include "params/effect_settings.h"

namespace {

constexpr PF_Fixed fix(double value) { return static_cast<PF_Fixed>(value * 65536.0); }

constexpr FieldType typeOf(const A_long*) { return FieldType::Int32; }
constexpr FieldType typeOf(const float*) { return FieldType::Float; }
constexpr FieldType typeOf(PF_LayerDef* const*) { return FieldType::Layer; }

#define FIELD(member)                                                \
    ControlField {                                                   \
        #member, offsetof(EffectSettings, member),                   \
            typeOf(static_cast<decltype(EffectSettings::member)*>(nullptr)) \
    }
// The colour control fills the three bytes fogColorRed, fogColorGreen, fogColorBlue.
#define FOG_COLOR \
    ControlField { "fogColor", offsetof(EffectSettings, fogColorRed), FieldType::ColorBytes }
constexpr ControlField kNoField{"", 0, FieldType::None};

constexpr Control popup(int index, const char* name, const char* group, A_long choice, int numChoices,
                        const char* choices, A_long diskId, ControlField field) {
    return Control{index, ControlKind::Popup, name, group, 0, 0, 0, 0, choice, PF_Pixel{},
                   0, diskId, PF_ParamFlag_SUPERVISE, choices, numChoices, field};
}

constexpr Control layer(int index, const char* name, const char* group, A_long diskId, ControlField field) {
    return Control{index, ControlKind::Layer, name, group, 0, 0, 0, 0, PF_LayerDefault_NONE, PF_Pixel{},
                   0, diskId, PF_ParamFlag_NONE, nullptr, 0, field};
}

constexpr Control slider(int index, const char* name, const char* group, double validMin, double validMax,
                         double sliderMin, double sliderMax, double dflt, int decimals, A_long diskId,
                         ControlField field) {
    return Control{index, ControlKind::FixedSlider, name, group, fix(validMin), fix(validMax), fix(sliderMin),
                   fix(sliderMax), fix(dflt), PF_Pixel{}, decimals, diskId, PF_ParamFlag_NONE, nullptr, 0, field};
}

constexpr Control checkbox(int index, const char* name, const char* group, bool on, A_long diskId,
                           ControlField field) {
    return Control{index, ControlKind::Checkbox, name, group, 0, 0, 0, 0, on ? 1 : 0, PF_Pixel{},
                   0, diskId, PF_ParamFlag_SUPERVISE, nullptr, 0, field};
}

constexpr Control color(int index, const char* name, const char* group, PF_Pixel dflt, A_long diskId,
                        ControlField field) {
    return Control{index, ControlKind::Color, name, group, 0, 0, 0, 0, 0, dflt,
                   0, diskId, PF_ParamFlag_NONE, nullptr, 0, field};
}

constexpr Control groupStart(int index, const char* name, const char* group, A_long diskId) {
    return Control{index, ControlKind::GroupStart, name, group, 0, 0, 0, 0, 0, PF_Pixel{},
                   0, diskId, PF_ParamFlag_NONE, nullptr, 0, kNoField};
}

constexpr Control groupEnd(int index, const char* group, A_long diskId) {
    return Control{index, ControlKind::GroupEnd, "", group, 0, 0, 0, 0, 0, PF_Pixel{},
                   0, diskId, PF_ParamFlag_NONE, nullptr, 0, kNoField};
}

constexpr const char* kTop = "";
constexpr const char* kPointOptions = "Point Options";
constexpr const char* kSphereOptions = "Sphere Options";
constexpr const char* kSurfaceOptions = "Surface Options";
constexpr const char* kGridOptions = "Grid Options";
constexpr const char* kTransform = "Transform";
constexpr const char* kAnchorPoint = "Transform / Anchor Point";
constexpr const char* kPosition = "Transform / Position";
constexpr const char* kRotation = "Transform / Rotation";
constexpr const char* kScale = "Transform / Scale";
constexpr const char* kTwist = "Transform / Twist";
constexpr const char* kWrap = "Transform / Wrap";
constexpr const char* kCamera = "Camera";
constexpr const char* kCameraPosition = "Camera / Camera Position";
constexpr const char* kPointOfInterest = "Camera / Point of Interest";
constexpr const char* kCameraRotation = "Camera / Camera Rotation";
constexpr const char* kMotionBlur = "Motion Blur";
constexpr const char* kMaterial = "Material";
constexpr const char* kSpecular = "Material / Specular";
constexpr const char* kAmbient = "Material / Ambient";
constexpr const char* kDiffuse = "Material / Diffuse";
constexpr const char* kLighting = "Lighting";
constexpr const char* kRandomSpread = "Random Spread";
constexpr const char* kFog = "Fog";
constexpr const char* kLayerDriver = "Layer Driver";
constexpr const char* kApplyDriverTo = "Layer Driver / Apply Driver To";
constexpr const char* kDuplicate = "Duplicate";
constexpr const char* kPositionOffset = "Duplicate / Position Offset";
constexpr const char* kDuplicateRotation = "Duplicate / Duplicate Rotation";
constexpr const char* kRotationAnchorPoint = "Duplicate / Rotation Anchor Point";
constexpr const char* kSpread = "Duplicate / Spread";

constexpr PF_Pixel kBlack{255, 0, 0, 0};

}  // namespace

constexpr Control kControls[kControlCount] = {
    // Top level and object options
    popup(1, "Object Type", kTop, 1, 6, "Point|Sphere|Surface|Grid|Vertical Lines|Horizontal Lines", 2,
          FIELD(objectType)),
    layer(2, "Layer to use", kTop, 322, FIELD(layerToUse)),
    popup(3, "Blending Mode", kTop, 2, 2, "Normal|Add", 1, FIELD(blendingMode)),
    slider(4, "Brightness", kTop, 0, 100, 0, 100, 50, 3, 352, FIELD(brightness)),
    groupStart(5, "Point Options", kTop, 130),
    slider(6, "Point Size", kPointOptions, 1, 10, 1, 10, 3, 3, 131, FIELD(pointSize)),
    slider(7, "X Downsample", kPointOptions, 1, 1000, 1, 50, 1, 0, 132, FIELD(pointXDownsample)),
    slider(8, "Y Downsample", kPointOptions, 1, 1000, 1, 50, 1, 0, 133, FIELD(pointYDownsample)),
    groupEnd(9, kTop, 134),
    groupStart(10, "Sphere Options", kTop, 111),
    slider(11, "Sphere Size", kSphereOptions, 1, 10000, 1, 20, 6, 3, 19, FIELD(sphereSize)),
    slider(12, "Sphere Detail", kSphereOptions, 1, 25, 1, 150, 10, 0, 321, FIELD(sphereDetail)),
    slider(13, "X Downsample", kSphereOptions, 1, 1000, 1, 50, 9, 0, 14, FIELD(sphereXDownsample)),
    slider(14, "Y Downsample", kSphereOptions, 1, 1000, 1, 50, 9, 0, 15, FIELD(sphereYDownsample)),
    groupEnd(15, kTop, 112),
    groupStart(16, "Surface Options", kTop, 137),
    slider(17, "X Downsample", kSurfaceOptions, 1, 1000, 1, 50, 1, 0, 138, FIELD(surfaceXDownsample)),
    slider(18, "Y Downsample", kSurfaceOptions, 1, 1000, 1, 50, 1, 0, 139, FIELD(surfaceYDownsample)),
    groupEnd(19, kTop, 140),
    groupStart(20, "Grid Options", kTop, 141),
    slider(21, "Grid Size", kGridOptions, 1, 15, 1, 15, 2, 3, 142, FIELD(gridSize)),
    slider(22, "X Downsample", kGridOptions, 1, 1000, 1, 50, 5, 0, 143, FIELD(gridXDownsample)),
    slider(23, "Y Downsample", kGridOptions, 1, 1000, 1, 50, 5, 0, 144, FIELD(gridYDownsample)),
    groupEnd(24, kTop, 145),

    // Transform
    groupStart(25, "Transform", kTop, 135),
    groupStart(26, "Anchor Point", kTransform, 113),
    slider(27, "X Position", kAnchorPoint, -10000, 10000, -1500, 1500, 310, 3, 4, FIELD(anchorX)),
    slider(28, "Y Position", kAnchorPoint, -10000, 10000, -1500, 1500, 240, 3, 5, FIELD(anchorY)),
    slider(29, "Z Position", kAnchorPoint, -10000, 10000, -1500, 1500, 0, 3, 6, FIELD(anchorZ)),
    groupEnd(30, kTransform, 9),
    groupStart(31, "Position", kTransform, 114),
    slider(32, "X Position", kPosition, -10000, 10000, -1500, 1500, 0, 3, 20, FIELD(positionX)),
    slider(33, "Y Position", kPosition, -10000, 10000, -1500, 1500, 0, 3, 21, FIELD(positionY)),
    slider(34, "Z Position", kPosition, -10000, 10000, -1500, 1500, 0, 3, 22, FIELD(positionZ)),
    groupEnd(35, kTransform, 115),
    groupStart(36, "Rotation", kTransform, 116),
    slider(37, "X Rotation", kRotation, -10000, 10000, -1000, 1000, 0, 3, 7, FIELD(rotationX)),
    slider(38, "Y Rotation", kRotation, -10000, 10000, -1000, 1000, 0, 3, 8, FIELD(rotationY)),
    slider(39, "Z Rotation", kRotation, -10000, 10000, -1000, 1000, 0, 3, 10, FIELD(rotationZ)),
    groupEnd(40, kTransform, 117),
    groupStart(41, "Scale", kTransform, 118),
    slider(42, "X Scale", kScale, -10000, 10000, -100, 100, 0, 3, 11, FIELD(scaleX)),
    slider(43, "Y Scale", kScale, -10000, 10000, -100, 100, 0, 3, 12, FIELD(scaleY)),
    slider(44, "Z Scale", kScale, -10000, 10000, -100, 100, 0, 3, 13, FIELD(scaleZ)),
    groupEnd(45, kTransform, 119),
    groupStart(46, "Twist", kTransform, 122),
    slider(47, "X Twist", kTwist, -10000, 10000, -1000, 1000, 0, 3, 16, FIELD(twistX)),
    slider(48, "Y Twist", kTwist, -10000, 10000, -1000, 1000, 0, 3, 17, FIELD(twistY)),
    slider(49, "Z Twist", kTwist, -10000, 10000, -1000, 1000, 0, 3, 18, FIELD(twistZ)),
    groupEnd(50, kTransform, 123),
    groupStart(51, "Wrap", kTransform, 124),
    slider(52, "X Wrap", kWrap, -10000, 10000, -1000, 1000, 0, 3, 23, FIELD(wrapX)),
    slider(53, "Y Wrap", kWrap, -10000, 10000, -1000, 1000, 0, 3, 24, FIELD(wrapY)),
    slider(54, "Z Wrap", kWrap, -10000, 10000, -1000, 1000, 0, 3, 25, FIELD(wrapZ)),
    groupEnd(55, kTransform, 125),
    groupEnd(56, kTop, 136),

    // Camera
    groupStart(57, "Camera", kTop, 150),
    checkbox(58, "Use Composition Camera", kCamera, true, 3, FIELD(useCompositionCamera)),
    checkbox(59, "Depth Of Field", kCamera, false, 354, FIELD(depthOfField)),
    slider(60, "View Angle", kCamera, 1, 179, 1, 179, 45, 3, 353, FIELD(viewAngle)),
    groupStart(61, "Camera Position", kCamera, 153),
    slider(62, "X", kCameraPosition, -10000, 10000, -1000, 1000, 360, 3, 154, FIELD(cameraPositionX)),
    slider(63, "Y", kCameraPosition, -10000, 10000, -1000, 1000, 240, 3, 155, FIELD(cameraPositionY)),
    slider(64, "Z", kCameraPosition, -10000, 10000, -1000, 1000, -623.5, 3, 156, FIELD(cameraPositionZ)),
    groupEnd(65, kCamera, 157),
    groupStart(66, "Point of Interest", kCamera, 158),
    slider(67, "X", kPointOfInterest, -10000, 10000, -1000, 1000, 360, 3, 159, FIELD(pointOfInterestX)),
    slider(68, "Y", kPointOfInterest, -10000, 10000, -1000, 1000, 240, 3, 160, FIELD(pointOfInterestY)),
    slider(69, "Z", kPointOfInterest, -10000, 10000, -1000, 1000, 0, 3, 161, FIELD(pointOfInterestZ)),
    groupEnd(70, kCamera, 162),
    groupStart(71, "Camera Rotation", kCamera, 315),
    slider(72, "X", kCameraRotation, -10000, 10000, -1000, 1000, 360, 3, 316, FIELD(cameraRotationX)),
    slider(73, "Y", kCameraRotation, -10000, 10000, -1000, 1000, 360, 3, 317, FIELD(cameraRotationY)),
    slider(74, "Z", kCameraRotation, -10000, 10000, -1000, 1000, 360, 3, 318, FIELD(cameraRotationZ)),
    groupEnd(75, kCamera, 319),
    slider(76, "Focal Distance", kCamera, 1, 10000, 1, 1000, 900, 3, 355, FIELD(focalDistance)),
    slider(77, "Aperture", kCamera, 1, 10, 1, 10, 25, 3, 356, FIELD(aperture)),
    groupEnd(78, kTop, 152),

    // Motion Blur
    groupStart(79, "Motion Blur", kTop, 391),
    checkbox(80, "Enable Motion Blur", kMotionBlur, true, 392, FIELD(enableMotionBlur)),
    checkbox(81, "Use Compositions Motion Blur", kMotionBlur, true, 395, FIELD(useCompositionsMotionBlur)),
    slider(82, "Custom Shutter Angle", kMotionBlur, 1, 360, 1, 360, 180, 3, 396, FIELD(customShutterAngle)),
    slider(83, "Quality", kMotionBlur, 1, 20, 1, 10, 3, 0, 393, FIELD(motionBlurQuality)),
    groupEnd(84, kTop, 394),

    // Material
    groupStart(85, "Material", kTop, 167),
    checkbox(86, "Layer to Diffused Light", kMaterial, true, 324, FIELD(layerToDiffusedLight)),
    checkbox(87, "Layer to Specular Light", kMaterial, false, 325, FIELD(layerToSpecularLight)),
    checkbox(88, "Layer to Ambient Light", kMaterial, false, 329, FIELD(layerToAmbientLight)),
    slider(89, "Shine", kMaterial, 0, 100, 0, 100, 25, 3, 169, FIELD(shine)),
    groupStart(90, "Specular", kMaterial, 183),
    slider(91, "Red Specular", kSpecular, 0, 100, 0, 100, 80, 3, 180, FIELD(specularRed)),
    slider(92, "Green Specular", kSpecular, 0, 100, 0, 100, 80, 3, 181, FIELD(specularGreen)),
    slider(93, "Blue Specular", kSpecular, 0, 100, 0, 100, 80, 3, 182, FIELD(specularBlue)),
    groupEnd(94, kMaterial, 184),
    groupStart(95, "Ambient", kMaterial, 190),
    slider(96, "Red Ambient", kAmbient, 0, 100, 0, 100, 5, 3, 191, FIELD(ambientRed)),
    slider(97, "Green Ambient", kAmbient, 0, 100, 0, 100, 5, 3, 192, FIELD(ambientGreen)),
    slider(98, "Blue Ambient", kAmbient, 0, 100, 0, 100, 5, 3, 193, FIELD(ambientBlue)),
    groupEnd(99, kMaterial, 194),
    groupStart(100, "Diffuse", kMaterial, 185),
    slider(101, "Red Diffuse", kDiffuse, 0, 100, 0, 100, 20, 3, 186, FIELD(diffuseRed)),
    slider(102, "Green Diffuse", kDiffuse, 0, 100, 0, 100, 20, 3, 187, FIELD(diffuseGreen)),
    slider(103, "Blue Diffuse", kDiffuse, 0, 100, 0, 100, 20, 3, 188, FIELD(diffuseBlue)),
    groupEnd(104, kMaterial, 189),
    groupEnd(105, kTop, 168),

    // Lighting
    groupStart(106, "Lighting", kTop, 397),
    checkbox(107, "Use Composition Lighting", kLighting, true, 399, FIELD(useCompositionLighting)),
    slider(108, "Number of Lights", kLighting, 0, 4, 0, 4, 4, 0, 400, FIELD(numberOfLights)),
    groupEnd(109, kTop, 398),

    // Random Spread
    groupStart(110, "Random Spread", kTop, 170),
    checkbox(111, "Spread From Center", kRandomSpread, true, 351, FIELD(spreadFromCenter)),
    slider(112, "Spread Phase", kRandomSpread, 0, 10000, 0, 20, 0, 3, 350, FIELD(spreadPhase)),
    slider(113, "X Spread", kRandomSpread, -10000, 10000, -1000, 1000, 0, 3, 176, FIELD(spreadX)),
    slider(114, "Y Spread", kRandomSpread, -10000, 10000, -1000, 1000, 0, 3, 177, FIELD(spreadY)),
    slider(115, "Z Spread", kRandomSpread, -10000, 10000, -1000, 1000, 0, 3, 178, FIELD(spreadZ)),
    groupEnd(116, kTop, 171),

    // Fog
    groupStart(117, "Fog", kTop, 388),
    checkbox(118, "Enable Fog", kFog, false, 385, FIELD(enableFog)),
    color(119, "Fog Color", kFog, kBlack, 389, FOG_COLOR),
    slider(120, "Starting Depth", kFog, 0, 10000, 0, 5000, 0, 3, 386, FIELD(fogStartingDepth)),
    slider(121, "Ending Depth", kFog, 0, 10000, 0, 5000, 2000, 3, 387, FIELD(fogEndingDepth)),
    groupEnd(122, kTop, 384),

    // Layer Driver
    groupStart(123, "Layer Driver", kTop, 173),
    checkbox(124, "Enable Layer Driver", kLayerDriver, false, 174, FIELD(enableLayerDriver)),
    layer(125, "Layer to use", kLayerDriver, 179, FIELD(driverLayerToUse)),
    popup(126, "Layer channel to use", kLayerDriver, 1, 5, "All|Alpha|Red|Blue|Green", 304,
          FIELD(layerChannelToUse)),
    slider(127, "Smoothing", kLayerDriver, 0, 10, 0, 10, 2, 0, 303, FIELD(driverSmoothing)),
    groupStart(128, "Apply Driver To", kLayerDriver, 305),
    slider(129, "X", kApplyDriverTo, -10000, 10000, -1000, 1000, 0, 3, 302, FIELD(applyDriverToX)),
    slider(130, "Y", kApplyDriverTo, -10000, 10000, -1000, 1000, 0, 3, 309, FIELD(applyDriverToY)),
    slider(131, "Z", kApplyDriverTo, -10000, 10000, -1000, 1000, 150, 3, 310, FIELD(applyDriverToZ)),
    slider(132, "X Rotation", kApplyDriverTo, -10000, 10000, -1000, 1000, 0, 3, 311, FIELD(applyDriverToXRotation)),
    slider(133, "Y Rotation", kApplyDriverTo, -10000, 10000, -1000, 1000, 0, 3, 312, FIELD(applyDriverToYRotation)),
    slider(134, "Z Rotation", kApplyDriverTo, -10000, 10000, -1000, 1000, 0, 3, 313, FIELD(applyDriverToZRotation)),
    slider(135, "Point Size", kApplyDriverTo, -10000, 10000, -200, 200, 0, 3, 314, FIELD(applyDriverToPointSize)),
    groupEnd(136, kLayerDriver, 308),
    slider(137, "Contrast", kLayerDriver, 0, 100, 0, 100, 50, 3, 306, FIELD(driverContrast)),
    slider(138, "Brightness", kLayerDriver, 0, 100, 0, 100, 50, 3, 307, FIELD(driverBrightness)),
    groupEnd(139, kTop, 175),

    // Duplicate
    groupStart(140, "Duplicate", kTop, 357),
    checkbox(141, "Enable Duplicate", kDuplicate, false, 359, FIELD(enableDuplicate)),
    slider(142, "Start", kDuplicate, -2000, 2000, -500, 500, 0, 0, 382, FIELD(duplicateStart)),
    slider(143, "End", kDuplicate, -2000, 2000, -500, 500, 3, 0, 370, FIELD(duplicateEnd)),
    slider(144, "Offset", kDuplicate, -2000, 2000, -500, 500, 0, 3, 383, FIELD(duplicateOffset)),
    groupStart(145, "Position Offset", kDuplicate, 360),
    slider(146, "X", kPositionOffset, -5000, 5000, -500, 500, 0, 3, 362, FIELD(duplicatePositionOffsetX)),
    slider(147, "Y", kPositionOffset, -5000, 5000, -500, 500, 0, 3, 363, FIELD(duplicatePositionOffsetY)),
    slider(148, "Z", kPositionOffset, -5000, 5000, -500, 500, -200, 3, 364, FIELD(duplicatePositionOffsetZ)),
    groupEnd(149, kDuplicate, 361),
    groupStart(150, "Duplicate Rotation", kDuplicate, 365),
    slider(151, "X", kDuplicateRotation, -10000, 10000, -100, 100, 0, 3, 367, FIELD(duplicateRotationX)),
    slider(152, "Y", kDuplicateRotation, -10000, 10000, -100, 100, 0, 3, 368, FIELD(duplicateRotationY)),
    slider(153, "Z", kDuplicateRotation, -10000, 10000, -100, 100, 0, 3, 369, FIELD(duplicateRotationZ)),
    groupEnd(154, kDuplicate, 366),
    groupStart(155, "Rotation Anchor Point", kDuplicate, 380),
    slider(156, "X", kRotationAnchorPoint, -5000, 5000, -500, 500, 0, 3, 371, FIELD(duplicateRotationAnchorX)),
    slider(157, "Y", kRotationAnchorPoint, -5000, 5000, -500, 500, 0, 3, 372, FIELD(duplicateRotationAnchorY)),
    slider(158, "Z", kRotationAnchorPoint, -5000, 5000, -500, 500, 0, 3, 373, FIELD(duplicateRotationAnchorZ)),
    groupEnd(159, kDuplicate, 374),
    groupStart(160, "Spread", kDuplicate, 375),
    checkbox(161, "Spread From Center", kSpread, true, 381, FIELD(duplicateSpreadFromCenter)),
    slider(162, "X", kSpread, -10000, 10000, -500, 500, 0, 3, 376, FIELD(duplicateSpreadX)),
    slider(163, "Y", kSpread, -10000, 10000, -500, 500, 0, 3, 377, FIELD(duplicateSpreadY)),
    slider(164, "Z", kSpread, -10000, 10000, -500, 500, 0, 3, 378, FIELD(duplicateSpreadZ)),
    groupEnd(165, kDuplicate, 379),
    groupEnd(166, kTop, 358),
};

// ---- The table must agree with itself and with EffectSettings ----
namespace {

constexpr int countKind(ControlKind kind) {
    int n = 0;
    for (const Control& c : kControls) n += c.kind == kind;
    return n;
}
static_assert(countKind(ControlKind::FixedSlider) == 87, "fixed sliders");
static_assert(countKind(ControlKind::Checkbox) == 13, "checkboxes");
static_assert(countKind(ControlKind::Popup) == 3, "popups");
static_assert(countKind(ControlKind::Layer) == 2, "layers");
static_assert(countKind(ControlKind::Color) == 1, "colours");
static_assert(countKind(ControlKind::GroupStart) == 30, "group starts");
static_assert(countKind(ControlKind::GroupEnd) == 30, "group ends");
static_assert(sizeof(kControls) / sizeof(kControls[0]) == 166, "rows");
static_assert(kControlCount + 1 == kParamCount, "the input layer plus the controls");

constexpr bool indicesInOrder() {
    for (int i = 0; i < kControlCount; ++i)
        if (kControls[i].index != i + kFirstControlIndex) return false;
    return true;
}
static_assert(indicesInOrder(), "row i holds host index i + 1");

// The controls the host reports user changes of.
constexpr int kSupervised[] = {1, 3, 58, 59, 80, 81, 86, 87, 88, 107, 111, 118, 124, 126, 141, 161};
constexpr bool supervisedExactly() {
    for (const Control& c : kControls) {
        bool listed = false;
        for (int index : kSupervised) listed = listed || index == c.index;
        if ((c.flags == PF_ParamFlag_SUPERVISE) != listed) return false;
        if (c.flags != PF_ParamFlag_NONE && c.flags != PF_ParamFlag_SUPERVISE) return false;
    }
    return true;
}
static_assert(supervisedExactly(), "supervise flags on the popups and checkboxes only");

constexpr bool diskIdsUnique() {
    for (int i = 0; i < kControlCount; ++i) {
        if (kControls[i].diskId <= 0) return false;
        for (int j = i + 1; j < kControlCount; ++j)
            if (kControls[i].diskId == kControls[j].diskId) return false;
    }
    return true;
}
static_assert(diskIdsUnique(), "disk IDs are positive and unique");

constexpr int length(const char* s) {
    int n = 0;
    while (s[n]) ++n;
    return n;
}
constexpr bool namesFit() {
    for (const Control& c : kControls) {
        int n = length(c.name);
        if (n > PF_MAX_EFFECT_PARAM_NAME_LEN) return false;
        if ((c.kind == ControlKind::GroupEnd) != (n == 0)) return false;
    }
    return true;
}
static_assert(namesFit(), "names fit the host's name field; only group ends are unnamed");

// The group column of each row names exactly the groups open at that row.
constexpr bool pathIs(const char* path, const int* open, int depth) {
    for (int level = 0; level < depth; ++level) {
        if (level > 0) {
            for (const char* sep = " / "; *sep; ++sep, ++path)
                if (*path != *sep) return false;
        }
        for (const char* name = kControls[open[level]].name; *name; ++name, ++path)
            if (*path != *name) return false;
    }
    return *path == 0;
}
constexpr bool groupsNest() {
    int open[2] = {};
    int depth = 0;
    for (int i = 0; i < kControlCount; ++i) {
        const Control& c = kControls[i];
        if (c.kind == ControlKind::GroupEnd) {
            if (depth == 0) return false;
            --depth;
        }
        if (!pathIs(c.group, open, depth)) return false;
        if (c.kind == ControlKind::GroupStart) {
            if (depth == 2) return false;
            open[depth++] = i;
        }
    }
    return depth == 0;
}
static_assert(groupsNest(), "groups nest two deep at most and every row's group path is right");

constexpr bool popupsConsistent() {
    for (const Control& c : kControls) {
        if (c.kind != ControlKind::Popup) continue;
        int choices = 1;
        for (const char* s = c.choices; *s; ++s) choices += *s == '|';
        if (choices != c.numChoices || c.dflt < 1 || c.dflt > c.numChoices) return false;
    }
    return true;
}
static_assert(popupsConsistent(), "choice counts match the choice strings");

constexpr bool slidersOrdered() {
    for (const Control& c : kControls) {
        if (c.kind != ControlKind::FixedSlider) continue;
        if (c.validMin > c.validMax || c.sliderMin > c.sliderMax || c.decimals < 0) return false;
    }
    return true;
}
static_assert(slidersOrdered(), "slider ranges");

constexpr FieldType fieldTypeOfKind(ControlKind kind) {
    switch (kind) {
        case ControlKind::Popup:
        case ControlKind::Checkbox: return FieldType::Int32;
        case ControlKind::FixedSlider: return FieldType::Float;
        case ControlKind::Layer: return FieldType::Layer;
        case ControlKind::Color: return FieldType::ColorBytes;
        default: return FieldType::None;
    }
}
constexpr std::size_t sizeOf(FieldType type) {
    switch (type) {
        case FieldType::Int32: return sizeof(A_long);
        case FieldType::Float: return sizeof(float);
        case FieldType::Layer: return sizeof(PF_LayerDef*);
        case FieldType::ColorBytes: return 3 * sizeof(uint8_t);
        default: return 0;
    }
}
constexpr std::size_t alignOf(FieldType type) {
    switch (type) {
        case FieldType::Int32: return alignof(A_long);
        case FieldType::Float: return alignof(float);
        case FieldType::Layer: return alignof(PF_LayerDef*);
        default: return 1;
    }
}
constexpr std::size_t alignUp(std::size_t offset, std::size_t alignment) {
    return (offset + alignment - 1) / alignment * alignment;
}
constexpr int fieldCount() {
    int n = 0;
    for (const Control& c : kControls) n += c.field.type == FieldType::ColorBytes ? 3 : c.field.type != FieldType::None;
    return n;
}
static_assert(fieldCount() == 108, "108 value fields");

// The fields follow each other in table order with nothing between them but
// padding, and the references come right after the last one: no field of the
// record is missing from the table, none is out of order.
constexpr bool fieldsCoverRecord() {
    std::size_t end = 0;
    for (const Control& c : kControls) {
        if (c.field.type != fieldTypeOfKind(c.kind)) return false;
        if (c.field.type == FieldType::None) continue;
        if (c.field.offset != alignUp(end, alignOf(c.field.type))) return false;
        end = c.field.offset + sizeOf(c.field.type);
    }
    return alignUp(end, alignof(PF_InData*)) == offsetof(EffectSettings, inData);
}
static_assert(fieldsCoverRecord(), "table fields and EffectSettings agree");
static_assert(offsetof(EffectSettings, fogColorGreen) == offsetof(EffectSettings, fogColorRed) + 1 &&
                  offsetof(EffectSettings, fogColorBlue) == offsetof(EffectSettings, fogColorRed) + 2,
              "the fog colour's bytes are consecutive");

}  // namespace

#undef FIELD
#undef FOG_COLOR

const Control* controlAt(int index) {
    if (index < kFirstControlIndex || index >= kFirstControlIndex + kControlCount) return nullptr;
    return &kControls[index - kFirstControlIndex];
}

const Control* findControlByField(const char* fieldName) {
    if (!fieldName || !*fieldName) return nullptr;
    for (const Control& control : kControls)
        if (std::strcmp(control.field.name, fieldName) == 0) return &control;
    return nullptr;
}
