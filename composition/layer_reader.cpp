/*
 * Turns the JSON of one footage, camera or light layer into a LayerEntry. Each reader needs
 * entry.path set beforehand, because the paths in its messages are built from it. Values that can
 * change over time go through member, which yields a track whether the file gives the member or
 * not, while the small factories above it supply the check for one value. Footage takes a longer
 * path: the source name decides between sequence, video and still, that decides which timing
 * members are allowed, and the opened pictures then supply length and size.
 */
#include "composition/layer_reader.h"

#include <cmath>
#include <filesystem>
#include <limits>

#include "composition/composition_error.h"
#include "composition/footage.h"
#include "media/footage_source.h"
#include "media/media_error.h"
#include "media/video_files.h"

namespace vshot {

namespace {

// Stands for an open end of a range; the text passed along with the limits states the rule in
// words.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Zoom of a camera showing a 45 degree vertical view, the effect's own default view.
double defaultZoom(int height) { return height / 2.0 / std::tan(22.5 * 3.14159265358979 / 180.0); }

// The returned function refers to the reader and does not copy it, so it must not outlive it. The
// calls below use it up within one statement.
ValueReaderFn triple(const Reader& reader) {
    return [&reader](const Json& v, const std::string& path) { return readTriple(reader, v, path); };
}

// The number goes in component 0 and the other two stay 0, the form numberAt expects. The allowed
// text is captured by copy, so the function does not depend on the caller's temporary string.
ValueReaderFn number(const Reader& reader, double min, double max, const std::string& allowed) {
    return [&reader, min, max, allowed](const Json& v, const std::string& path) {
        return Value{readNumberIn(reader, v, path, min, max, allowed), 0.0, 0.0};
    };
}

ValueReaderFn unitColor(const Reader& reader) {
    return [&reader](const Json& v, const std::string& path) {
        const Value c = readTriple(reader, v, path);
        // Components are checked one by one so that the message points at the bad one: in [0, 1.5,
        // 0] it is element 1. Both 0 and 1 are accepted.
        for (size_t i = 0; i < 3; ++i)
            if (c[i] < 0 || c[i] > 1)
                fail(reader, elementPath(path, i), numberText(c[i]) + " is outside the allowed range: colours are "
                                                                      "[red, green, blue] from 0 to 1");
        return c;
    };
}

// The member's track, or a constant when the layer leaves it out.
Track member(const Reader& reader, const Json& layer, const std::string& path, const char* key,
             const ValueReaderFn& readOne, const Value& fallback) {
    // The test must come before layer[key], since indexing a const JSON object with a key it lacks
    // is undefined. A member written as null counts as present and goes to readTrack.
    if (!layer.contains(key)) return constantTrack(fallback);
    return readTrack(reader, layer[key], memberPath(path, key), readOne, false);
}

// Bounds the search for files in readTiming; a longer sequence is taken to be this many frames
// long.
constexpr long long kMaxSequenceLength = 1000000;

// Reads what decides how and when a footage layer shows. Except for opacity, a member left out
// keeps the value the look already has.
void readLook(const Reader& reader, const Json& layer, LayerEntry& entry) {
    LayerLook& look = entry.look;
    const std::string& p = entry.path;
    if (layer.contains("visible")) look.visible = readBool(reader, layer["visible"], memberPath(p, "visible"));
    if (layer.contains("blendingMode")) {
        const std::string where = memberPath(p, "blendingMode");
        const std::string mode = readString(reader, layer["blendingMode"], where);
        if (mode == "normal") look.blending = vhost::BlendingMode::Normal;
        else if (mode == "add") look.blending = vhost::BlendingMode::Add;
        else if (mode == "screen") look.blending = vhost::BlendingMode::Screen;
        else if (mode == "multiply") look.blending = vhost::BlendingMode::Multiply;
        else fail(reader, where, "\"" + mode + "\" is not a blending mode; use normal, add, screen or multiply");
    }
    look.opacity = member(reader, layer, p, "opacity", number(reader, 0, 100, "opacity is 0 to 100 (percent)"),
                          {100, 0, 0});
    if (layer.contains("inPoint")) look.inPoint = readTime(reader, layer["inPoint"], memberPath(p, "inPoint"));
    if (layer.contains("outPoint")) {
        const std::string where = memberPath(p, "outPoint");
        look.outPoint = readTime(reader, layer["outPoint"], where);
        // inPoint has to be read by now, because it is the lower bound here even when the file
        // leaves it out. Equal times are refused too: with both at 10 the layer would show on no
        // frame.
        if (!(look.outPoint > look.inPoint))
            fail(reader, where,
                 "outPoint " + numberText(look.outPoint) + " is not after inPoint " + numberText(look.inPoint) +
                     " (frames); the layer shows from inPoint up to, not including, outPoint");
    }
}

// Where the sequence or video sits in the composition, and what shows outside its frames.
void readTiming(const Reader& reader, const Json& layer, const vmedia::FootageSource& pictures, LayerEntry& entry) {
    // Needs firstFrame to be final, since the files of a sequence are counted from there.
    FootageClip& f = entry.footage;
    const std::string& p = entry.path;
    if (layer.contains("startTime")) f.startTime = readTime(reader, layer["startTime"], memberPath(p, "startTime"));
    const bool loop = layer.contains("loop") && readBool(reader, layer["loop"], memberPath(p, "loop"));
    const bool hold = layer.contains("hold") && readBool(reader, layer["hold"], memberPath(p, "hold"));
    // Only two true values clash; writing false is the same as leaving the member out.
    if (loop && hold)
        failAtKey(reader, memberPath(p, "hold"), "loop and hold exclude each other; a sequence loops or holds its ends");
    // The length matters only for looping or holding, so without either no files are looked up.
    if (!loop && !hold) return;
    f.outside = loop ? FootageClip::Outside::Loop : FootageClip::Outside::Hold;
    if (pictures.frameCount() >= 0) {  // a video knows its length
        f.length = pictures.frameCount();
        return;
    }
    // A negative frame count means the source cannot tell its length, so files are counted until
    // the first gap. With firstFrame 5 and files 5, 6, 7 and 9 the length is 3, and file 9 is
    // never reached.
    while (f.length < kMaxSequenceLength && std::filesystem::exists(pictures.nameOf(f.firstFrame + f.length)))
        ++f.length;
    if (f.length == 0)
        fail(reader, memberPath(p, "source"),
             "the sequence has no file " + pictures.nameOf(f.firstFrame) + " (firstFrame " +
                 std::to_string(f.firstFrame) + "); a sequence that loops or holds starts there");
}

}  // namespace

// An absolute source or an empty folder leaves the source as written. Otherwise "shots" and
// "a.png" give "shots/a.png".
std::string resolvePath(const std::string& baseDir, const std::string& source) {
    if (source.empty() || source[0] == '/' || baseDir.empty()) return source;
    return baseDir + "/" + source;
}

// The order matters: the parsed source name settles the kind, the kind decides which members are
// allowed, and firstFrame must be stored before readTiming counts files. The effect member is
// accepted here but not read.
void readFootageLayer(const Reader& reader, const Json& layer, const std::string& baseDir, LayerEntry& entry) {
    expectObject(reader, layer, entry.path,
                 {"name", "type", "source", "firstFrame", "startTime", "loop", "hold", "visible", "blendingMode",
                  "opacity", "inPoint", "outPoint", "effect"});
    readLook(reader, layer, entry);
    require(reader, layer, entry.path, "source");
    const std::string sourcePath = memberPath(entry.path, "source");
    FootageClip& f = entry.footage;
    f.source = readString(reader, layer["source"], sourcePath);
    if (f.source.empty()) fail(reader, sourcePath, "the image file name is empty");
    std::string error;
    // Fills f.files, whose sequence flag and name drive the choices that follow.
    if (!vmedia::parseSequencePattern(resolvePath(baseDir, f.source), f.files, error)) fail(reader, sourcePath, error);

    if (layer.contains("firstFrame")) {
        const std::string path = memberPath(entry.path, "firstFrame");
        if (!f.files.sequence)
            fail(reader, path, "firstFrame belongs to image sequences, whose source has %04d or #### for the number");
        f.firstFrame = readWholeNumber(reader, layer["firstFrame"], path, 0, 999999999);
    }
    const bool video = !f.files.sequence && vmedia::looksLikeVideo(f.files.before);
    // A still has no frames to shift, loop or hold, so these members are refused even when their
    // value is false.
    for (const char* key : {"startTime", "loop", "hold"})
        if (layer.contains(key) && !f.files.sequence && !video)
            fail(reader, memberPath(entry.path, key),
                 std::string(key) + " belongs to image sequences, whose source has %04d or #### for the number; "
                                    "inPoint and outPoint say when a still shows");
    f.kind = f.files.sequence ? FootageClip::Kind::Sequence : video ? FootageClip::Kind::Video : FootageClip::Kind::Still;
    if (f.files.sequence) {
        // The opened clip is a temporary that lives until the end of this statement, which is long
        // enough for readTiming to use it.
        readTiming(reader, layer, *openClip(f, *reader.footage), entry);
        return;  // frames are checked once the frames to render are known
    }

    // A video is opened and its first frame decoded here, so a file that cannot
    // be played is refused before anything renders.
    vmedia::FootageSourcePtr pictures;
    try {
        pictures = openClip(f, *reader.footage);
    } catch (const vmedia::ReadError& e) {
        // Reports the problem at the source member, so that the message leads to a line of the
        // composition file and not just to the media file.
        fail(reader, sourcePath, e.what());
    }
    if (video) {
        f.firstFrame = 0;  // a video's frames count from its first
        f.ownFrameRate = pictures->ownFrameRate();
        readTiming(reader, layer, *pictures, entry);
    }
    // Stills and videos are both measured by their frame 0. A side of exactly kMaxLayerSide still
    // passes.
    const vmedia::PictureSize size = pictures->probe(0);
    if (size.width > vhost::kMaxLayerSide || size.height > vhost::kMaxLayerSide)
        fail(reader, sourcePath,
             (video ? "video " : "image ") + f.files.before + " is " + std::to_string(size.width) + " x " +
                 std::to_string(size.height) + " pixels; the host takes layers up to " +
                 std::to_string(vhost::kMaxLayerSide) + " pixels a side");
}

void readCameraLayer(const Reader& reader, const Json& layer, const CompositionModel& c, LayerEntry& entry) {
    // Tested before the general check of member names so that the user gets this reason. It works
    // on any JSON value, since contains is false for anything but an object, which expectObject
    // then reports.
    if (layer.contains("effect"))
        failAtKey(reader, memberPath(entry.path, "effect"), "an effect sits on a footage layer, not on a camera");
    expectObject(reader, layer, entry.path,
                 {"name", "type", "position", "pointOfInterest", "zoom", "rotation", "orientation", "focusDistance",
                  "aperture"});
    // For a height of 1080 this is 540 / tan(22.5 degrees), about 1303.7 pixels. The default
    // camera stands that far in front of the frame's centre, so the plane z = 0 fills the frame's
    // height exactly.
    const double zoom = defaultZoom(c.height);
    const double cx = c.width / 2.0, cy = c.height / 2.0;
    CameraValues& cam = entry.camera;
    const std::string& p = entry.path;
    cam.position = member(reader, layer, p, "position", triple(reader), {cx, cy, -zoom});
    cam.pointOfInterest = member(reader, layer, p, "pointOfInterest", triple(reader), {cx, cy, 0});
    // The limit 1e-6 stands in for "more than 0", which a plain lower bound cannot express.
    cam.zoom = member(reader, layer, p, "zoom", number(reader, 1e-6, kInfinity, "zoom is more than 0 (pixels)"),
                      {zoom, 0, 0});
    cam.rotation = member(reader, layer, p, "rotation", triple(reader), {0, 0, 0});
    cam.orientation = member(reader, layer, p, "orientation", triple(reader), {0, 0, 0});
    // Defaults to the zoom, which is also the distance from the default position to the default
    // point of interest, so the default focus lies on z = 0. It does not follow a position or zoom
    // set in the file.
    cam.focusDistance = member(reader, layer, p, "focusDistance",
                               number(reader, 1e-6, kInfinity, "focusDistance is more than 0 (pixels)"), {zoom, 0, 0});
    cam.aperture = member(reader, layer, p, "aperture", number(reader, 0, kInfinity, "aperture is 0 or more (pixels)"),
                          {0, 0, 0});
}

void readLightLayer(const Reader& reader, const Json& layer, const CompositionModel& c, LayerEntry& entry) {
    if (layer.contains("effect"))
        failAtKey(reader, memberPath(entry.path, "effect"), "an effect sits on a footage layer, not on a light");
    expectObject(reader, layer, entry.path,
                 {"name", "type", "lightType", "position", "pointOfInterest", "rotation", "orientation", "color",
                  "intensity", "coneAngle"});
    LightValues& light = entry.light;
    const std::string& p = entry.path;
    // Without lightType the light keeps the type the entry came with.
    if (layer.contains("lightType")) {
        const std::string where = memberPath(p, "lightType");
        const std::string type = readString(reader, layer["lightType"], where);
        if (type == "parallel") light.type = AEGP_LightType_PARALLEL;
        else if (type == "spot") light.type = AEGP_LightType_SPOT;
        else if (type == "point") light.type = AEGP_LightType_POINT;
        else if (type == "ambient") light.type = AEGP_LightType_AMBIENT;
        else fail(reader, where, "\"" + type + "\" is not a light type; use parallel, spot, point or ambient");
    }
    // Position and point of interest default to the frame's centre line, so an unset light looks
    // straight along z at the middle of the plane z = 0.
    const double cx = c.width / 2.0, cy = c.height / 2.0;
    light.position = member(reader, layer, p, "position", triple(reader), {cx, cy, -500});
    light.pointOfInterest = member(reader, layer, p, "pointOfInterest", triple(reader), {cx, cy, 0});
    light.rotation = member(reader, layer, p, "rotation", triple(reader), {0, 0, 0});
    light.orientation = member(reader, layer, p, "orientation", triple(reader), {0, 0, 0});
    light.color = member(reader, layer, p, "color", unitColor(reader), {1, 1, 1});
    // No limits on purpose of the range: negative intensities and ones above 100 are accepted.
    light.intensity = member(reader, layer, p, "intensity",
                             number(reader, -kInfinity, kInfinity, "intensity is a number (percent)"), {100, 0, 0});
    light.coneAngle = member(reader, layer, p, "coneAngle",
                             number(reader, 0, 180, "coneAngle is 0 to 180 degrees"), {90, 0, 0});
}

}  // namespace vshot
