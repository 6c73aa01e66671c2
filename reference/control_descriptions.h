// What every control does, in plain words, for `voxtera params --describe` and
// docs/parameters.md. One row per control of the control table, in its order:
// value controls are keyed by their settings field, group starts by their group
// path; group ends are described by the group they close. Which object types and
// blending modes a control matters for is not written here: it is read from the
// plug-in's visibility rule.
#pragma once

namespace vref {

// Both members are plain pointers to string literals, so a row owns nothing, can be copied freely
// and stays valid for the whole run. They also share one type: a row written with text before key
// still compiles, so the key has to come first. A text spread over several source lines is one
// string, because adjacent literals are joined with nothing between them. Each piece therefore
// carries its own space at the break, and a piece that lost it would run two words together.
struct ControlDescription {
    // Matching has to compare characters, since == on two of these pointers compares addresses.
    // The compiler does not tie a key to the EffectSettings member it names, so renaming a member
    // means editing the string here too. "fogColor" stands for one control, host index 119, whose
    // value the settings split into fogColorRed, fogColorGreen and fogColorBlue. Group keys spell
    // out the full path with " / " between levels: that keeps "Transform / Rotation" apart from
    // "Camera / Camera Rotation", while a top-level group such as "Fog" is its bare name.
    const char* key;  // settings field, or the group path ("Transform / Scale") of a group start
    // Defaults, ranges and formulas are typed in by hand, so a changed default has to be carried
    // into each row that quotes it or a figure derived from it. The camera depth of 623.5 and
    // angle of 45 give 2 × 623.5 × tan(22.5°), about 516 pixels of height; 100 pixels of Position
    // then show as 100 × 480 / 516, about 93; and 623.5 / 2000 is the "third" of the fog colour.
    // The texts also hold non-ASCII characters such as ×, … and the true minus sign in −20, so a
    // byte count exceeds the character count and a search for a hyphen misses those numbers.
    const char* text;
};

// Row position is not the host index. "Point Options" is row 4 counting from 0 and host index 5,
// but "Sphere Options" is row 8 and host index 10, because index 9 has no row; the gap widens with
// each index skipped, so look rows up by key or walk them beside the control table. A new
// control's row goes at its place in that order, not at the end. The array takes its length from
// the initializer, and inline gives all files that include the header the same single array, so it
// can sit in a header without duplicate definitions.
inline constexpr ControlDescription kControlDescriptions[] = {
    // Top level and object options
    {"objectType",
     "What each sampled pixel becomes: Point a dot, Sphere a lit sphere, Surface a vertex of a lit triangle "
     "mesh, Grid a vertex of lines through every column and row of samples, Vertical Lines and Horizontal Lines "
     "the columns or the rows only. Each type has its own option group, whose X and Y Downsample set the "
     "sampling step; the default is Point."},
    {"layerToUse",
     "The layer whose pixels become the object, sampled at the current time without filtering. With no layer "
     "(the default) the object is made of the layer the effect is applied to; "
     "in a composition it is one of its footage layers, named."},
    {"blendingMode",
     "How the drawn elements combine with one another: Normal hides what lies behind nearer elements and "
     "blends by alpha, Add sums the colours of all elements with no occlusion, so overlaps glow (the default). "
     "It does not blend with the layer below: the effect's output replaces the layer's pixels, and spheres "
     "always draw as Normal."},
    {"brightness",
     "In Add mode, the percentage of its pixel's alpha each element keeps: 50 (the default) draws at half the "
     "pixel's opacity, 100 at full opacity, 0 draws nothing, since elements at 0.1 % opacity or less are left "
     "out. With Normal, and for spheres, every element keeps its pixel's own alpha."},
    {"Point Options", "Settings of the Point object type: the size of the dots and the sampling step."},
    {"pointSize",
     "Diameter of every dot in output pixels, the same near and far and at a reduced preview resolution; "
     "default 3. Dots sit X/Y Downsample layer pixels apart, so at the default framing a size at or above the "
     "step makes neighbours touch; the driver's Point Size amount adds driver × amount / 10 per dot, held to "
     "0.1 to 10."},
    {"pointXDownsample",
     "Horizontal sampling step for points: a dot every N source pixels across, whole numbers (fractions are "
     "dropped). 1 (the default) samples every pixel; larger steps give fewer, sparser dots and faster renders. "
     "The last pixel column of the source is never sampled."},
    {"pointYDownsample",
     "Vertical sampling step for points: a row of dots every N source pixels down, whole numbers; 1 (the "
     "default) samples every row. The last pixel row of the source is never sampled."},
    {"Sphere Options", "Settings of the Sphere object type: radius, roundness and the sampling step."},
    {"sphereSize",
     "Radius of every sphere in layer pixels, so it shrinks with distance from the camera; default 6. With "
     "the default step of 9 pixels, radii of 4.5 and more make neighbours touch; the driver's Point Size "
     "amount adds driver × amount / 20 to each radius."},
    {"sphereDetail",
     "How round a sphere is: it is drawn with detail + 3 slices around and as many stacks from pole to pole, "
     "whole numbers; the default 10 gives 13 × 13. The slider reaches 150 but the valid maximum is 25, and "
     "render time grows with the square of it."},
    {"sphereXDownsample",
     "Horizontal sampling step for spheres: a sphere every N source pixels across, whole numbers; default 9. "
     "Smaller steps give many more spheres and much longer renders."},
    {"sphereYDownsample",
     "Vertical sampling step for spheres: a row of spheres every N source pixels down, whole numbers; "
     "default 9."},
    {"Surface Options", "Settings of the Surface object type: the spacing of the mesh."},
    {"surfaceXDownsample",
     "Horizontal spacing of the surface mesh: a vertex every N source pixels across, whole numbers; 1 (the "
     "default) puts a vertex on every pixel, two triangles per pixel square. A triangle is left out where a "
     "corner is transparent, and the mesh stops one sample short of the last sampled column."},
    {"surfaceYDownsample",
     "Vertical spacing of the surface mesh: a row of vertices every N source pixels down, whole numbers; 1 "
     "(the default) uses every row. The mesh stops one sample short of the last sampled row."},
    {"Grid Options",
     "Settings of the Grid, Vertical Lines and Horizontal Lines object types: line width and spacing."},
    {"gridSize",
     "Width of the lines in output pixels, 1 to 15, the same near and far; default 2."},
    {"gridXDownsample",
     "Horizontal sampling step for lines: N source pixels between vertical lines and between the vertices of "
     "horizontal lines, whole numbers; default 5. A line breaks where it meets a transparent sample."},
    {"gridYDownsample",
     "Vertical sampling step for lines: N source pixels between horizontal lines and between the vertices of "
     "vertical lines, whole numbers; default 5."},

    // Transform
    {"Transform",
     "How the object is placed in space. Lengths are in full-resolution layer pixels (x to the right, y down, "
     "z away from the default camera), angles in degrees."},
    {"Transform / Anchor Point",
     "The pivot of the object: rotation, twist and wrap turn about it. It also ties Position to the view: "
     "the camera and the lights are shifted by Position − Anchor Point."},
    {"anchorX",
     "X of the pivot, in layer pixels from the layer's left edge; default 310. Moving it alone does not move "
     "an unrotated object in the picture, since the view follows it; it changes where rotation, twist and "
     "wrap turn about and where their angles are measured from."},
    {"anchorY",
     "Y of the pivot, in layer pixels from the layer's top edge; default 240, the middle of a 480-pixel-high "
     "layer. Like X it moves no unrotated object, only the centre of rotation, twist and wrap."},
    {"anchorZ",
     "Z of the pivot, in layer pixels; default 0, the layer's plane. A non-zero value turns the object about "
     "a point in front of it (negative) or behind it (positive)."},
    {"Transform / Position",
     "Moves the view against the object: the camera and the lights are shifted by Position − Anchor Point, so "
     "a larger Position shows the object further the other way."},
    {"positionX",
     "Horizontal shift of the view, in layer pixels; 0 (the default) leaves it. Positive values move the "
     "object to the left in the picture: with the default camera 100 moves it about 93 pixels left."},
    {"positionY",
     "Vertical shift of the view, in layer pixels; 0 (the default) leaves it. Positive values move the object "
     "up in the picture."},
    {"positionZ",
     "Shift of the view along the depth, in layer pixels; 0 (the default) leaves it. Positive values bring the "
     "object nearer the camera and so larger, negative values take it away."},
    {"Transform / Rotation",
     "Turns the object about the Anchor Point, first about X, then Y, then Z, in degrees."},
    {"rotationX",
     "Turn about the horizontal axis through the Anchor Point, in degrees; 0 (the default) is none. Positive "
     "values tip the lower half away from the default camera."},
    {"rotationY",
     "Turn about the vertical axis through the Anchor Point, in degrees; 0 (the default) is none. Positive "
     "values swing the right half towards the default camera."},
    {"rotationZ",
     "Turn in the layer's plane about the Anchor Point, in degrees; 0 (the default) is none. Positive values "
     "turn clockwise as the default camera sees it."},
    {"Transform / Scale",
     "Stretches the object by the factor 1 + value / 20 per axis: 0 keeps its size, 20 doubles it, −20 "
     "flattens it, values below −20 mirror it."},
    {"scaleX",
     "Horizontal stretch about the centre of the effect's layer, by the factor 1 + value / 20; 0 (the default) "
     "keeps the width, 20 doubles it, −20 collapses it to a line. It moves the elements apart, not their size; "
     "spread and driver offsets are added after it and not scaled."},
    {"scaleY",
     "Vertical stretch about the centre of the effect's layer, by the factor 1 + value / 20; 0 (the default) "
     "keeps the height, 20 doubles it, −20 collapses it to a line. Spread and driver offsets are not scaled."},
    {"scaleZ",
     "Depth stretch by the factor 1 + value / 20 of every finished depth, after rotation, twist, wrap, spread "
     "and driver: 0 (the default) keeps the relief, 20 doubles it, −20 flattens the object into the Anchor "
     "Point's plane."},
    {"Transform / Twist",
     "Extra turns that grow with a point's distance from the Anchor Point, measured in layer widths and "
     "heights, so the object winds like a ribbon."},
    {"twistX",
     "Turn about X of value × u degrees, where u is the point's horizontal distance from the Anchor Point in "
     "layer widths: the layer winds about its horizontal axis along its width. 0 (the default) adds nothing; "
     "360 with the anchor at the left edge turns the right edge once round."},
    {"twistY",
     "Turn about Y of value × v degrees, where v is the point's vertical distance from the Anchor Point in "
     "layer heights: the layer winds about its vertical axis down its height. 0 (the default) adds nothing."},
    {"twistZ",
     "Turn in the layer's plane of value × u degrees, u being the horizontal distance from the Anchor Point in "
     "layer widths, so columns further across turn further (a swirl). 0 (the default) adds nothing."},
    {"Transform / Wrap",
     "Extra turns like Twist with the other distance: they roll the layer up about the Anchor Point rather "
     "than wind it."},
    {"wrapX",
     "Turn about X of value × v degrees, v being the vertical distance from the Anchor Point in layer heights: "
     "the top and bottom roll about the horizontal axis. 0 (the default) adds nothing; it adds to "
     "X Rotation and X Twist."},
    {"wrapY",
     "Turn about Y of value × u degrees, u being the horizontal distance from the Anchor Point in layer "
     "widths: the left and right sides roll about the vertical axis, as round a cylinder. 0 (the default) adds "
     "nothing."},
    {"wrapZ",
     "Turn in the layer's plane of value × v degrees, v being the vertical distance from the Anchor Point in "
     "layer heights, so rows further down turn further. 0 (the default) adds nothing."},

    // Camera
    {"Camera",
     "The effect's own camera, used unless Use Composition Camera is on and the composition has an active "
     "camera; and depth of field."},
    {"useCompositionCamera",
     "On (the default): view the object through the composition's active camera when it has one at that "
     "time, with that camera's position, point of interest, rotation, zoom, focus distance and aperture, and "
     "the own camera values are ignored. Off, or with no active camera: the own camera values below."},
    {"depthOfField",
     "Blurs every pixel of the picture by its distance from the focal plane: radius |16 × Aperture × "
     "(1 / Focal Distance − 1 / distance)| pixels, at most 7; off by default. The empty background stays "
     "sharp, and a motion-blurred frame is never depth-blurred."},
    {"viewAngle",
     "Vertical field of view of the own camera in degrees; default 45. Smaller angles zoom in; a layer H "
     "pixels high fills the frame's height from a distance of H / 2 / tan(angle / 2)."},
    {"Camera / Camera Position", "Where the own camera stands, in layer pixels."},
    {"cameraPositionX",
     "X of the own camera, in layer pixels; default 360, the middle of a 720-pixel-wide layer. The view is "
     "then shifted by Position − Anchor Point."},
    {"cameraPositionY",
     "Y of the own camera, in layer pixels; default 240, the middle of a 480-pixel-high layer."},
    {"cameraPositionZ",
     "Z of the own camera, in layer pixels; default −623.5, in front of the layer, negative being towards "
     "the viewer. At the default view angle of 45 the layer's plane then shows 516 pixels of height."},
    {"Camera / Point of Interest",
     "The point the own camera looks at, in layer pixels; the camera keeps −y up."},
    {"pointOfInterestX",
     "X of the point the own camera looks at, in layer pixels; default 360, the middle of a 720-pixel-wide "
     "layer."},
    {"pointOfInterestY",
     "Y of the point the own camera looks at, in layer pixels; default 240, the middle of a 480-pixel-high "
     "layer."},
    {"pointOfInterestZ",
     "Z of the point the own camera looks at, in layer pixels; default 0, the layer's plane."},
    {"Camera / Camera Rotation",
     "Extra turns of the own camera after it is aimed, in degrees: roll (Z) first, then Y, then X. 360 and 0 "
     "are the same view."},
    {"cameraRotationX",
     "Tilt of the own camera about its horizontal axis, in degrees; the default 360 is no tilt. Positive "
     "values tilt the view up, so the object moves down in the picture."},
    {"cameraRotationY",
     "Pan of the own camera about its vertical axis, in degrees; the default 360 is no pan. Positive values "
     "pan the view to the right, so the object moves left in the picture."},
    {"cameraRotationZ",
     "Roll of the own camera about its line of sight, in degrees; the default 360 is no roll. Positive values "
     "turn the picture anticlockwise."},
    {"focalDistance",
     "Distance from the own camera, in layer pixels, at which depth of field is sharp; default 900, while "
     "the default camera stands 623.5 from the layer, so the layer is a little out of focus."},
    {"aperture",
     "Strength of the own camera's depth-of-field blur: the radius grows in proportion to it; valid 1 to 10. "
     "The registered default is 25, above that range, and is kept so that saved projects match."},

    // Motion Blur
    {"Motion Blur",
     "Averages the frame with sub-frames taken after it over the shutter time, so that moving things smear."},
    {"enableMotionBlur",
     "On (the default): when a shutter applies, the frame is rendered again at Quality later times within "
     "the shutter and all passes are averaged; only movement (animated settings, cameras, lights, layers) "
     "makes a difference. A motion-blurred frame gets no depth of field."},
    {"useCompositionsMotionBlur",
     "On (the default): follow the composition: sub-frames are made only while its motion blur is on, over its "
     "shutter angle. Off: always blur over the Custom Shutter Angle while Enable Motion Blur is on."},
    {"customShutterAngle",
     "Shutter angle in degrees when Use Compositions Motion Blur is off: the sub-frames cover angle / 360 of "
     "a frame's duration, starting at the frame's time; default 180, half a frame."},
    {"motionBlurQuality",
     "Number of sub-frames added to the frame, whole numbers; the default 3 averages 4 passes of weight 1/4 "
     "each. Render time grows in proportion."},

    // Material
    {"Material",
     "The colours of spheres and surfaces under the lights: diffuse, ambient and specular colour, shine, and "
     "which of them take the layer's colour."},
    {"layerToDiffusedLight",
     "On (the default): each sphere and surface vertex takes its pixel's colour as the colour lit directly by "
     "the lights, and the Diffuse sliders go unused. Off: the Diffuse colour for all."},
    {"layerToSpecularLight",
     "On: the highlights take each pixel's colour instead of the Specular colour; off by default."},
    {"layerToAmbientLight",
     "On: the ambient colour, the part that shows without direct light, is each pixel's colour instead of the "
     "Ambient colour; off by default."},
    {"shine",
     "How tight the highlights are, 0 to 100: the shininess exponent is 100 − Shine, so 0 gives small sharp "
     "highlights and 100 a highlight over the whole lit side; default 25."},
    {"Material / Specular", "The colour of the highlights, in percent per channel."},
    {"specularRed",
     "Red of the highlight colour, in percent (100 is full); default 80. Unused while Layer to Specular Light "
     "is on."},
    {"specularGreen",
     "Green of the highlight colour, in percent; default 80. Unused while Layer to Specular Light is on."},
    {"specularBlue",
     "Blue of the highlight colour, in percent; default 80. Unused while Layer to Specular Light is on."},
    {"Material / Ambient",
     "The colour that shows without direct light, in percent per channel; it is lit by the lights' ambient "
     "parts and a constant faint ambient."},
    {"ambientRed",
     "Red of the ambient colour, in percent; default 5. Unused while Layer to Ambient Light is on."},
    {"ambientGreen",
     "Green of the ambient colour, in percent; default 5. Unused while Layer to Ambient Light is on."},
    {"ambientBlue",
     "Blue of the ambient colour, in percent; default 5. Unused while Layer to Ambient Light is on."},
    {"Material / Diffuse", "The colour lit directly by the lights, in percent per channel."},
    {"diffuseRed",
     "Red of the diffuse colour, in percent; default 20. Unused while Layer to Diffused Light is on, as it is "
     "by default."},
    {"diffuseGreen",
     "Green of the diffuse colour, in percent; default 20. Unused while Layer to Diffused Light is on."},
    {"diffuseBlue",
     "Blue of the diffuse colour, in percent; default 20. Unused while Layer to Diffused Light is on."},

    // Lighting
    {"Lighting", "Which lights light spheres and surfaces; the other object types are never lit."},
    {"useCompositionLighting",
     "On (the default): the first four light layers from the top of the composition light the object with "
     "their type, colour, intensity and placement; with none, the effect's own lights are used. Off: always "
     "the effect's own lights, four fixed directions of which the first two carry light."},
    {"numberOfLights",
     "How many of the configured lights are switched on, 0 to 4 (a fraction rounds down); default 4. 0 leaves "
     "only the ambient colour; with the effect's own lights, 3 and 4 look like 2."},

    // Random Spread
    {"Random Spread",
     "Scatters every point by a random offset of its own, which Spread Phase animates."},
    {"spreadFromCenter",
     "On (the default): each offset is |amount| × (r − 0.5) with r from about 0 to 1, centred on the point's "
     "place, so the sign of the amount does not matter. Off: amount × r, pushing all points the same way on "
     "average."},
    {"spreadPhase",
     "Animates the spread: each whole unit carries every point along its own smooth random path to a new "
     "place, out of step with its neighbours; 0 (the default) is a fixed scatter. The same value gives the "
     "same scatter on every render."},
    {"spreadX",
     "Size of the random offsets along X, in layer pixels; 0 (the default) is none. Offsets can overshoot "
     "the amount a little and are not scaled by Scale."},
    {"spreadY",
     "Size of the random offsets along Y, in layer pixels; 0 (the default) is none. Offsets can overshoot the "
     "amount a little."},
    {"spreadZ",
     "Size of the random offsets in depth, in layer pixels; 0 (the default) is none. Offsets can overshoot "
     "the amount a little."},

    // Fog
    {"Fog", "Fades elements into a colour with their distance from the camera."},
    {"enableFog",
     "On: elements fade linearly from their own colour at Starting Depth to Fog Color at Ending Depth; off by "
     "default. Only the colour fades, not the alpha: with the default black, distant elements turn dark but "
     "stay as opaque as they were."},
    {"fogColor", "The colour distant elements fade to; default black."},
    {"fogStartingDepth",
     "Distance from the camera, in layer pixels along its view, where the fog begins; default 0, at the "
     "camera."},
    {"fogEndingDepth",
     "Distance from the camera, in layer pixels, where elements have wholly become Fog Color; default 2000. "
     "With the default camera 623.5 from the layer, the layer's plane then takes about a third of the fog "
     "colour."},

    // Layer Driver
    {"Layer Driver",
     "Lets one channel of a second layer move, turn and resize the points: a driver value from 0 to 1 per "
     "point, which the Apply Driver To amounts multiply."},
    {"enableLayerDriver",
     "On: the chosen channel of the driver layer, adjusted by Brightness and Contrast and smoothed, gives "
     "every point a driver value from 0 to 1; off by default. With no driver layer every driver value is 0."},
    {"driverLayerToUse",
     "The driver layer, one of the composition's footage layers, named. It is "
     "stretched over the point grid, so it need not have the source's size; it is read only while Enable Layer "
     "Driver is on. No layer by default."},
    {"layerChannelToUse",
     "Which value of a driver pixel drives: All (the default) is the mean of red, green and blue times the "
     "alpha; Alpha, Red, Blue or Green one channel. 0 gives driver value 0 and 255 gives 1, before Brightness, "
     "Contrast and Smoothing."},
    {"driverSmoothing",
     "How many times the driver values are blurred with their neighbours up to two grid cells away, whole "
     "numbers; default 2, 0 none. It counts grid cells, so with a larger downsample step it reaches further "
     "across the layer."},
    {"Layer Driver / Apply Driver To",
     "What a driver value of 1 does to its point; every amount is multiplied by the point's driver value."},
    {"applyDriverToX",
     "Moves each point along X by driver × amount layer pixels; default 0. Added after Scale and not scaled "
     "by it."},
    {"applyDriverToY",
     "Moves each point along Y by driver × amount layer pixels, positive being down; default 0."},
    {"applyDriverToZ",
     "Moves each point in depth by driver × amount layer pixels, positive being away from the default camera; "
     "the default 150 pushes points of a full driver value 150 pixels back."},
    {"applyDriverToXRotation",
     "Adds driver × amount degrees to the point's turn about X through the Anchor Point; default 0."},
    {"applyDriverToYRotation",
     "Adds driver × amount degrees to the point's turn about Y through the Anchor Point; default 0."},
    {"applyDriverToZRotation",
     "Adds driver × amount degrees to the point's turn in the layer's plane about the Anchor Point; default 0."},
    {"applyDriverToPointSize",
     "Grows dots and spheres with the driver: a dot's size becomes Point Size + driver × amount / 10 (held to "
     "0.1 to 10), a sphere's radius Sphere Size + driver × amount / 20. 0 (the default) and negative amounts "
     "change nothing; only Point and Sphere use it, and driven dots draw one by one, more slowly."},
    {"driverContrast",
     "Pushes driver values away from the middle: (value − 50) / 50 × 127.5 is added to channel values above "
     "127 and taken from the others, after Brightness. 50 (the default) changes nothing, 100 is a hard "
     "threshold at the middle, below 50 draws values towards the middle."},
    {"driverBrightness",
     "Adds (value − 50) / 50 × 255 to every channel value before Contrast: 50 (the default) changes nothing; "
     "at the default Contrast, 100 makes every driver value 1 and 0 makes every one 0."},

    // Duplicate
    {"Duplicate",
     "Draws the object again as a row of copies, each moved, turned and shifted one step further."},
    {"enableDuplicate",
     "On: the object is drawn only as its copies k = Start + Offset, Start + Offset + 1, … up to End + "
     "Offset; off by default. Every copy costs one more drawing of the whole object."},
    {"duplicateStart",
     "Number of the first copy, whole numbers; default 0. Copy k is moved by k × Position Offset and turned "
     "by k × Duplicate Rotation, so copy 0 sits in the object's own place; Start and End swap when Start is "
     "the larger."},
    {"duplicateEnd",
     "Number of the last copy, whole numbers; the default 3 with Start 0 gives four copies."},
    {"duplicateOffset",
     "Added to every copy number, fractions included; 0 (the default) adds nothing. Animating it slides the "
     "row of copies along its path."},
    {"Duplicate / Position Offset", "How far each copy moves per step, in layer pixels."},
    {"duplicatePositionOffsetX", "Copy k moves k × this along X, in layer pixels; default 0."},
    {"duplicatePositionOffsetY", "Copy k moves k × this along Y, in layer pixels, positive being down; default 0."},
    {"duplicatePositionOffsetZ",
     "Copy k moves k × this in depth, in layer pixels; the default −200 brings each copy 200 pixels nearer "
     "the default camera than the one before."},
    {"Duplicate / Duplicate Rotation",
     "How far each copy turns per step, in degrees, about the Rotation Anchor Point: X first, then Y, then Z."},
    {"duplicateRotationX",
     "Copy k turns k × this many degrees about X through the Rotation Anchor Point; default 0."},
    {"duplicateRotationY",
     "Copy k turns k × this many degrees about Y through the Rotation Anchor Point; default 0."},
    {"duplicateRotationZ",
     "Copy k turns k × this many degrees about Z through the Rotation Anchor Point; default 0."},
    {"Duplicate / Rotation Anchor Point",
     "The point the copies turn about, in layer pixels from the object's Anchor Point."},
    {"duplicateRotationAnchorX",
     "X of the copies' pivot, in layer pixels from the Anchor Point; default 0, the Anchor Point itself."},
    {"duplicateRotationAnchorY",
     "Y of the copies' pivot, in layer pixels from the Anchor Point; default 0."},
    {"duplicateRotationAnchorZ",
     "Z of the copies' pivot, in layer pixels from the Anchor Point; default 0."},
    {"Duplicate / Spread", "A random shift of each copy, the same on every frame."},
    {"duplicateSpreadFromCenter",
     "On (the default): a copy's random shift is (r − 0.5) × amount with r from 0 to 1, centred on its place; "
     "off: r × amount, shifting all copies the same way on average."},
    {"duplicateSpreadX", "Size of the copies' random shifts along X, in layer pixels; 0 (the default) is none."},
    {"duplicateSpreadY", "Size of the copies' random shifts along Y, in layer pixels; 0 (the default) is none."},
    {"duplicateSpreadZ", "Size of the copies' random shifts in depth, in layer pixels; 0 (the default) is none."},
};

// Dividing the table's size in bytes by that of one row gives the number of rows at compile time,
// so an added or removed row is counted without an edit here. It works because the name still
// denotes the array; on a pointer to the first row the same division would give a wrong number.
// The cast turns the size_t result into an int, for use with signed loop counters running from 0
// to the count minus 1. The count is smaller than the 166 controls, since group ends have no row,
// so it must not serve as a bound for host parameter indices.
inline constexpr int kControlDescriptionCount =
    static_cast<int>(sizeof(kControlDescriptions) / sizeof(kControlDescriptions[0]));

}  // namespace vref
