// The one table of the effect's 166 controls, in registration order. Registration,
// the snapshot and the command line's parameter listing are all read from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hostapi/effect_api.h"
#include "hostapi/fixed_point.h"
#include "params/choices.h"
#include "params/effect_settings.h"

namespace vx {

// The kind decides which members of a Control carry meaning and, through fieldTypeOfKind() in
// controls.cpp, which FieldType its field must have. A new kind needs a case there and a builder
// below.
enum class ControlKind : uint8_t { Popup, Layer, FixedSlider, Checkbox, Color, GroupStart, GroupEnd };

// How a control's value lands in EffectSettings.
enum class FieldType : uint8_t {
    None,        // group starts and ends carry no value
    Int32,       // popup choice number (1-based) or checkbox 0/1
    // For example, a stored 163840 becomes 2.5.
    Float,       // fixed slider, value / 65536
    // The pointer refers into the parameter record and owns nothing, so it must not be used once
    // that record is gone.
    Layer,       // address of the layer world inside the parameter record
    ColorBytes,  // three consecutive bytes: red, green, blue (alpha dropped)
};

// Says where in EffectSettings a control's value goes and in what form, so code can fill the
// record by walking the table instead of naming each member.
struct ControlField {
    const char* name;  // the EffectSettings field ("fogColor" for the colour's three bytes), or ""
    // Bytes from the start of EffectSettings. Rows without a value hold 0, which is also the
    // offset of objectType, so test the type and not the offset to tell whether there is a field.
    std::size_t offset;
    FieldType type;
};

// One row of the table, with the same members for every kind; those a kind does not use stay zero,
// null or empty. The builders below fill it by position, so adding or moving a member means
// changing all of them together.
struct Control {
    int index;  // in the host's parameter list; 0 is the input layer
    ControlKind kind;
    const char* name;   // as registered; empty for group ends
    // A group start or end names the groups around it, not itself: "Anchor Point" starts and ends
    // with the path "Transform".
    const char* group;  // enclosing groups joined by " / ", empty at top level
    // Fixed sliders, 16.16.
    PF_Fixed validMin, validMax, sliderMin, sliderMax;
    // Slider: 16.16; popup: choice number; checkbox: 0/1; layer: PF_LayerDefault_*.
    A_long dflt;
    // The default colour sits here because dflt is a single number; dflt stays 0 for the colour.
    PF_Pixel colorDefault;  // colour only
    // Kept apart from the value, which is 16.16 either way: whole-number sliders such as Quality
    // have 0, the others 3.
    int decimals;           // fixed sliders only
    // Independent of the index: "Object Type" is index 1 with ID 2, "Blending Mode" index 3 with
    // ID 1. controls.cpp checks that the IDs are positive and unique, so a new row needs one that
    // no other row has, group ends included.
    A_long diskId;
    PF_ParamFlags flags;
    // Null for the other kinds, so check the kind before reading it. The order of the names gives
    // the choice numbers, starting at 1.
    const char* choices;  // popups: names separated by '|'
    int numChoices;
    ControlField field;
};

// Also the declared size of kControls: a row too many does not compile, and a row too few leaves a
// zero-filled one that the checks in controls.cpp reject.
constexpr int kControlCount = 166;
// A row's position is its host index minus this, since the input layer takes index 0 and has no
// row.
constexpr int kFirstControlIndex = 1;

namespace control_rows {

// Lets the rows be written in plain units. In 16.16, 1 is 65536, so the camera's default Z of
// -623.5 becomes -40861696; the widest limit used, 10000, becomes 655360000 and fits in 32 bits.
constexpr PF_Fixed fix(double value) { return fixedFromDouble(value); }

// These overloads turn a member's C++ type into its FieldType. Only the pointer's type matters:
// FIELD passes null and nothing reads through it. A member of a type without an overload does not
// compile, so a new field type needs one here.
constexpr FieldType typeOf(const A_long*) { return FieldType::Int32; }
// The popup enums are declared with A_long as their underlying type, so a choice number fills
// exactly the same bytes as a plain A_long field.
constexpr FieldType typeOf(const ObjectType*) { return FieldType::Int32; }
constexpr FieldType typeOf(const BlendingMode*) { return FieldType::Int32; }
constexpr FieldType typeOf(const DriverChannel*) { return FieldType::Int32; }
constexpr FieldType typeOf(const float*) { return FieldType::Float; }
// The member is itself a pointer to a layer, so the argument is a pointer to that pointer; the
// const is there to accept both a const and a plain member.
constexpr FieldType typeOf(PF_LayerDef* const*) { return FieldType::Layer; }

// A macro because a function could not take a member's name: it yields the name as text, the
// offset and the type from one word, so the three cannot disagree. FIELD(brightness) gives
// "brightness", that member's offset and FieldType::Float. Renaming a member therefore also
// changes the name the lookups accept.
#define FIELD(member)                                                \
    ControlField {                                                   \
        #member, offsetof(EffectSettings, member),                   \
            typeOf(static_cast<decltype(EffectSettings::member)*>(nullptr)) \
    }
// The colour control fills the three bytes fogColorRed, fogColorGreen, fogColorBlue.
#define FOG_COLOR \
    ControlField { "fogColor", offsetof(EffectSettings, fogColorRed), FieldType::ColorBytes }
// The name is an empty string and not null, because findControlByField() and controlIndexOf() read
// every row's name as a string.
constexpr ControlField kNoField{"", 0, FieldType::None};

constexpr Control popup(int index, const char* name, const char* group, A_long choice, int numChoices,
                        const char* choices, A_long diskId, ControlField field) {
    // The four zeros are the slider ranges, which a popup does not use. Every popup is supervised,
    // so a new one must also be added to kSupervised in controls.cpp.
    return Control{index, ControlKind::Popup, name, group, 0, 0, 0, 0, choice, PF_Pixel{},
                   0, diskId, PF_ParamFlag_SUPERVISE, choices, numChoices, field};
}

// Takes no default: a layer control starts with no layer chosen.
constexpr Control layer(int index, const char* name, const char* group, A_long diskId, ControlField field) {
    return Control{index, ControlKind::Layer, name, group, 0, 0, 0, 0, PF_LayerDefault_NONE, PF_Pixel{},
                   0, diskId, PF_ParamFlag_NONE, nullptr, 0, field};
}

// The valid range and the slider range are given separately and may differ: the anchor's X
// Position is valid from -10000 to 10000 while its slider covers -1500 to 1500. All five numbers
// are in plain units, in the order valid, slider, default.
constexpr Control slider(int index, const char* name, const char* group, double validMin, double validMax,
                         double sliderMin, double sliderMax, double dflt, int decimals, A_long diskId,
                         ControlField field) {
    // The ranges and the default are converted to 16.16, but decimals is a plain count and is not.
    // A default of 50 is stored as 3276800.
    return Control{index, ControlKind::FixedSlider, name, group, fix(validMin), fix(validMax), fix(sliderMin),
                   fix(sliderMax), fix(dflt), PF_Pixel{}, decimals, diskId, PF_ParamFlag_NONE, nullptr, 0, field};
}

constexpr Control checkbox(int index, const char* name, const char* group, bool on, A_long diskId,
                           ControlField field) {
    // The default is stored as 1 or 0, the same numbers the Int32 field receives. Like popups,
    // checkboxes are supervised and have to be listed in kSupervised.
    return Control{index, ControlKind::Checkbox, name, group, 0, 0, 0, 0, on ? 1 : 0, PF_Pixel{},
                   0, diskId, PF_ParamFlag_SUPERVISE, nullptr, 0, field};
}

// The default goes to colorDefault. The field passed must have type ColorBytes, which FIELD cannot
// produce, hence FOG_COLOR.
constexpr Control color(int index, const char* name, const char* group, PF_Pixel dflt, A_long diskId,
                        ControlField field) {
    return Control{index, ControlKind::Color, name, group, 0, 0, 0, 0, 0, dflt,
                   0, diskId, PF_ParamFlag_NONE, nullptr, 0, field};
}

// Opens a group: the rows after it belong to it until the matching end, and use a path that
// includes its name. The group given here is the outer one. At most two groups may be open at
// once.
constexpr Control groupStart(int index, const char* name, const char* group, A_long diskId) {
    return Control{index, ControlKind::GroupStart, name, group, 0, 0, 0, 0, 0, PF_Pixel{},
                   0, diskId, PF_ParamFlag_NONE, nullptr, 0, kNoField};
}

// Closes the group opened last, found by position alone, as an end has no name. Its path is that
// of the groups still open afterwards: the end of "Anchor Point" has "Transform", the end of
// "Transform" has the top level.
constexpr Control groupEnd(int index, const char* group, A_long diskId) {
    return Control{index, ControlKind::GroupEnd, "", group, 0, 0, 0, 0, 0, PF_Pixel{},
                   0, diskId, PF_ParamFlag_NONE, nullptr, 0, kNoField};
}

// Top-level rows have an empty path, never a null one, as groupsNest() reads it as text.
constexpr const char* kTop = "";
// Each path below must repeat the names of the group rows exactly as registered, outer group
// first. Renaming a group means changing its row and every path that contains it; groupsNest() in
// controls.cpp stops the build when they differ.
constexpr const char* kPointOptions = "Point Options";
constexpr const char* kSphereOptions = "Sphere Options";
constexpr const char* kSurfaceOptions = "Surface Options";
constexpr const char* kGridOptions = "Grid Options";
constexpr const char* kTransform = "Transform";
// The separator is a slash with one space on each side, the form that pathIs() compares against.
constexpr const char* kAnchorPoint = "Transform / Anchor Point";
constexpr const char* kPosition = "Transform / Position";
constexpr const char* kRotation = "Transform / Rotation";
constexpr const char* kScale = "Transform / Scale";
constexpr const char* kTwist = "Transform / Twist";
constexpr const char* kWrap = "Transform / Wrap";
constexpr const char* kCamera = "Camera";
// Paths tell apart rows that share a name: "X", "Y" and "Z" appear here, under "Point of Interest"
// and in several other groups. The field name identifies such a control, the row name does not.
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
// Used again after the nested group closes: "Contrast" and "Brightness" follow the end of "Apply
// Driver To" and belong to this group directly.
constexpr const char* kLayerDriver = "Layer Driver";
constexpr const char* kApplyDriverTo = "Layer Driver / Apply Driver To";
constexpr const char* kDuplicate = "Duplicate";
constexpr const char* kPositionOffset = "Duplicate / Position Offset";
constexpr const char* kDuplicateRotation = "Duplicate / Duplicate Rotation";
constexpr const char* kRotationAnchorPoint = "Duplicate / Rotation Anchor Point";
// Not to be confused with "Random Spread". Both groups have a "Spread From Center" checkbox, which
// fill duplicateSpreadFromCenter and spreadFromCenter.
constexpr const char* kSpread = "Duplicate / Spread";

// Alpha comes first, so this is opaque black. The alpha does not reach EffectSettings, which keeps
// red, green and blue.
constexpr PF_Pixel kBlack{255, 0, 0, 0};


// Every control, kControls[i].index == i + 1.
inline constexpr Control kControls[kControlCount] = {

    // Top level and object options
    popup(1, "Object Type", kTop, choiceNumber(ObjectType::Point), 6, "Point|Sphere|Surface|Grid|Vertical Lines|Horizontal Lines", 2,
          FIELD(objectType)),
    layer(2, "Layer to use", kTop, 322, FIELD(layerToUse)),
    popup(3, "Blending Mode", kTop, choiceNumber(BlendingMode::Add), 2, "Normal|Add", 1, FIELD(blendingMode)),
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
    popup(126, "Layer channel to use", kLayerDriver, choiceNumber(DriverChannel::All), 5, "All|Alpha|Red|Blue|Green", 304,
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

}  // namespace control_rows

using control_rows::kControls;

#undef FIELD
#undef FOG_COLOR

// The names the code uses agree with the table.
static_assert(kControls[kObjectTypeParam - 1].kind == ControlKind::Popup &&
                  kControls[kObjectTypeParam - 1].numChoices == choiceNumber(ObjectType::HorizontalLines),
              "object types");
// The last enumerator's number equals the number of choices because the enum counts up from 1
// without gaps: Normal is 1, Add is 2. A choice added after Add must become the enumerator
// compared here.
static_assert(kControls[kBlendingModeParam - 1].kind == ControlKind::Popup &&
                  kControls[kBlendingModeParam - 1].numChoices == choiceNumber(BlendingMode::Add),
              "blending modes");
// This compares the count, 5. The order of the enumerators must follow the popup's string as well,
// where Blue comes before Green.
static_assert(kControls[kDriverChannelParam - 1].kind == ControlKind::Popup &&
                  kControls[kDriverChannelParam - 1].numChoices == choiceNumber(DriverChannel::Green),
              "driver channels");
// Two rows are called "Layer to use", so the field's offset is compared too: host index 2, at
// position 1, must fill layerToUse and not driverLayerToUse.
static_assert(kControls[kLayerToUseParam - 1].kind == ControlKind::Layer &&
                  kControls[kLayerToUseParam - 1].field.offset == offsetof(EffectSettings, layerToUse),
              "the source layer");
static_assert(kControls[kDriverLayerParam - 1].kind == ControlKind::Layer &&
                  kControls[kDriverLayerParam - 1].field.offset == offsetof(EffectSettings, driverLayerToUse),
              "the driver layer");
// A second "Brightness" slider, at index 138, fills driverBrightness; the offset shows that index
// 4 is the top-level one.
static_assert(kControls[kBrightnessParam - 1].field.offset == offsetof(EffectSettings, brightness), "brightness");
static_assert(kControls[kFogColorParam - 1].kind == ControlKind::Color, "fog colour");
// Inserting a row shifts the index of everything after it, so the named groups are checked to
// still land on group starts. The kind alone is compared, not which group it is.
static_assert(kControls[kPointOptionsGroup - 1].kind == ControlKind::GroupStart &&
                  kControls[kSphereOptionsGroup - 1].kind == ControlKind::GroupStart &&
                  kControls[kSurfaceOptionsGroup - 1].kind == ControlKind::GroupStart &&
                  kControls[kGridOptionsGroup - 1].kind == ControlKind::GroupStart &&
                  kControls[kMaterialGroup - 1].kind == ControlKind::GroupStart &&
                  kControls[kLightingGroup - 1].kind == ControlKind::GroupStart,
              "group starts");
// Positions run one behind host indices: position 163 is index 164, the Z of "Spread", and
// positions 164 and 165 are the two closing group ends that finish the table. A value control
// added at the end must move kLastValueParam.
static_assert(kControls[kLastValueParam - 1].field.type != FieldType::None &&
                  kControls[kLastValueParam].field.type == FieldType::None &&
                  kControls[kLastValueParam + 1].field.type == FieldType::None,
              "the last value control");
// 166 controls and the input layer make 167 entries, so valid host indices run from 0 to 166.
static_assert(kControlCount + 1 == kParamCount, "the input layer plus the controls");

// The host index of the control filling the named EffectSettings field, or 0.
constexpr int controlIndexOf(const char* fieldName) {
    // Can be evaluated at compile time, unlike findControlByField(), which uses strcmp. The name
    // must not be null.
    for (const Control& control : kControls) {
        const char* a = control.field.name;
        const char* b = fieldName;
        while (*a && *a == *b) ++a, ++b;
        // Both strings must end together, so a prefix does not match: against "fogColorRed", the
        // row name "fogColor" ends while the other still has "Red" left. The type test keeps an
        // empty name from matching a group row.
        if (*a == 0 && *b == 0 && control.field.type != FieldType::None) return control.index;
    }
    // 0 can stand for "not found" because it is the input layer's index and no control has it.
    return 0;
}

// The control at host index 1..166, or null.
const Control* controlAt(int index);
// The control whose value fills the named EffectSettings field, or null.
const Control* findControlByField(const char* fieldName);

}  // namespace vx
