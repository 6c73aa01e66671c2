/*
 * Turns a file, a text or a JSON value in memory into one CompositionModel, stopping at the first
 * problem. All three ways end in readComposition; the text ways first note where the values stand
 * and then parse, while a value in memory has no such places. One Reader goes through the whole
 * call with the file name, places, frame rate and footage cache, so the settings are read before
 * the layers. Layers are read in two passes, heads and then contents, and the effect comes last
 * because its parameters may name any layer.
 */
#include "composition/composition_loader.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "composition/composition_error.h"
#include "composition/effect_reader.h"
#include "composition/footage.h"
#include "composition/layer_reader.h"
#include "composition/shot_error.h"
#include "composition/value_reader.h"
#include "media/media_error.h"
#include "media/regular_file.h"

namespace vshot {

namespace {

// A frame is 100 host units, so the longest duration is 100,000,000 units, well under the
// 2,147,483,647 of a signed 32-bit count.
constexpr double kMaxDurationFrames = 1000000;  // keeps every time within the host's 32-bit units

// nlohmann's text without its "[json.exception.kind.N] " prefix.
std::string jsonReason(const std::string& what) {
    // Searches backwards from the first space, which finds the bracket closing the prefix and not
    // a later one in the reason: "[json.exception.parse_error.101] parse error" gives "parse
    // error". Text without the prefix comes back whole.
    const size_t close = what.rfind("] ", what.find(' '));
    return what.rfind("[json.exception.", 0) == 0 && close != std::string::npos ? what.substr(close + 2) : what;
}

std::string limitText() { return "the host's limit is " + std::to_string(vhost::kMaxLayerSide) + " pixels a side"; }

void readSettings(Reader& reader, const Json& value, CompositionModel& c) {
    const std::string path = "composition";
    expectObject(reader, value, path,
                 {"width", "height", "frameRate", "duration", "pixelAspect", "motionBlur", "shutterAngle"});
    for (const char* key : {"width", "height", "frameRate", "duration"}) require(reader, value, path, key);

    for (const char* key : {"width", "height"}) {
        const std::string where = memberPath(path, key);
        const double v = readNumber(reader, value[key], where);
        // Refuses 1920.5, 0 and negative sizes. The conversion to int below relies on this check
        // and on the upper limit after it.
        if (v != std::floor(v) || v < 1) fail(reader, where, numberText(v) + " is not a whole number of pixels, 1 or more");
        if (v > vhost::kMaxLayerSide)
            fail(reader, where, std::string(key) + " " + numberText(v) + " is over the size limit; " + limitText());
        (key[0] == 'w' ? c.width : c.height) = int(v);
    }

    const std::string ratePath = memberPath(path, "frameRate");
    // 29.97 gives 2997 units a second and passes; 23.976 gives 2397.6 and is refused. The small
    // tolerance absorbs the rounding of the multiplication.
    c.frameRate = readNumberIn(reader, value["frameRate"], ratePath, 0.01, 1000,
                               "frameRate is more than 0 and at most 1000 frames a second");
    // The host counts time in hundredths of a frame at frame rate x 100 units a second.
    if (std::fabs(c.frameRate * 100 - std::round(c.frameRate * 100)) > 1e-6)
        fail(reader, ratePath, numberText(c.frameRate) + " has more than two decimals; use e.g. 24, 25, 29.97");
    // Must come before the duration, which readTime reads through this same reader.
    reader.frameRate = c.frameRate;

    const std::string durationPath = memberPath(path, "duration");
    c.durationFrames = readTime(reader, value["duration"], durationPath);
    // Written as a negated range so that a NaN, which fails every comparison, would be refused as
    // well.
    if (!(c.durationFrames > 0 && c.durationFrames <= kMaxDurationFrames))
        fail(reader, durationPath, "the duration is more than 0 and at most 1000000 frames");

    // The optional settings keep the model's defaults when left out: pixel aspect 1, no motion
    // blur, a shutter angle of 180.
    if (value.contains("pixelAspect"))
        c.pixelAspect = readNumberIn(reader, value["pixelAspect"], memberPath(path, "pixelAspect"), 0.01, 100,
                                     "pixelAspect is 0.01 to 100");
    if (value.contains("motionBlur")) c.motionBlur = readBool(reader, value["motionBlur"], memberPath(path, "motionBlur"));
    if (value.contains("shutterAngle"))
        c.shutterAngle = readNumberIn(reader, value["shutterAngle"], memberPath(path, "shutterAngle"), 0, 360,
                                      "shutterAngle is 0 to 360 degrees");
}

// Names and types first, so that layer parameters can name any layer.
void readLayerHeads(const Reader& reader, const Json& layers, CompositionModel& c) {
    if (!layers.is_array() || layers.empty())
        fail(reader, "layers", "expected a list of layers, top to bottom, with at least one footage layer");
    for (size_t i = 0; i < layers.size(); ++i) {
        LayerEntry entry;
        entry.path = elementPath("layers", i);
        const Json& layer = layers[i];
        if (!layer.is_object()) fail(reader, entry.path, "a layer is an object {\"name\": ..., \"type\": ...}");
        require(reader, layer, entry.path, "name");
        require(reader, layer, entry.path, "type");
        entry.name = readString(reader, layer["name"], memberPath(entry.path, "name"));
        if (entry.name.empty()) fail(reader, memberPath(entry.path, "name"), "a layer name is not empty");
        // Compares with the heads kept so far, so of two equal names the later is refused and the
        // message points to the earlier. Names differing only in case count as different.
        for (const LayerEntry& other : c.layers)
            if (other.name == entry.name)
                fail(reader, memberPath(entry.path, "name"),
                     "\"" + entry.name + "\" names " + other.path + " already; layer names are unique");
        const std::string typePath = memberPath(entry.path, "type");
        const std::string type = readString(reader, layer["type"], typePath);
        if (type == "footage") entry.type = LayerType::Footage;
        else if (type == "camera") entry.type = LayerType::Camera;
        else if (type == "light") entry.type = LayerType::Light;
        else fail(reader, typePath, "\"" + type + "\" is not a layer type; use footage, camera or light");
        // One entry is added for each element, in order, so c.layers[i] and layers[i] are the same
        // layer. readComposition indexes both with one i.
        c.layers.push_back(entry);
    }
}

}  // namespace

namespace {

CompositionModel readComposition(Reader& reader, const Json& root, const std::string& file, const std::string& baseDir,
                                const ParamCatalog& catalog) {
    CompositionModel c;
    c.file = file;
    c.baseDir = baseDir;
    expectObject(reader, root, "", {"composition", "layers"});
    if (!root.contains("composition")) fail(reader, "", "\"composition\" is required: {\"composition\": {...}, \"layers\": [...]}");
    if (!root.contains("layers")) fail(reader, "", "\"layers\" is required: {\"composition\": {...}, \"layers\": [...]}");
    readSettings(reader, root["composition"], c);

    const Json& layers = root["layers"];
    readLayerHeads(reader, layers, c);
    // Fills in the entries in place; the list has its final length by now, so references into it
    // hold.
    for (size_t i = 0; i < c.layers.size(); ++i) {
        LayerEntry& entry = c.layers[i];
        if (entry.type == LayerType::Footage) readFootageLayer(reader, layers[i], baseDir, entry);
        else if (entry.type == LayerType::Camera) readCameraLayer(reader, layers[i], c, entry);
        else readLightLayer(reader, layers[i], c, entry);
    }

    for (size_t i = 0; i < c.layers.size(); ++i) {
        if (!layers[i].contains("effect")) continue;
        const std::string where = memberPath(c.layers[i].path, "effect");
        // effectLayer is -1 until a layer with an effect is met, so this catches the second one.
        if (c.effectLayer >= 0)
            failAtKey(reader, where,
                      "a second layer carries an effect (the first is " + c.layers[size_t(c.effectLayer)].path +
                          "); exactly one layer carries \"effect\"");
        // Set before the effect is read, because readEffectBlock is handed the composition and
        // works on its effect layer.
        c.effectLayer = int(i);
        const FootageClip& clip = c.layers[i].footage;
        // The clip is opened and probed only if readEffectBlock calls this function. It goes
        // through the reader's cache, so the reader needs one by then.
        readEffectBlock(reader, layers[i]["effect"], where, catalog, c,
                        [&] { return openClip(clip, *reader.footage)->probe(clip.firstFrame); });
    }
    if (c.effectLayer < 0)
        fail(reader, "layers", "no layer carries an \"effect\"; add \"effect\": {...} to the footage layer it applies to");
    return c;
}

// The readers check every type first; whatever else the parser throws still names the file.
[[noreturn]] void failOnJson(const std::string& file, const Json::exception& e) {
    // Position and path are left empty because these exceptions do not say where in the file they
    // arose.
    throw CompositionError(problemText(file, {}, "", "cannot read the composition: " + jsonReason(e.what())));
}

// Serves both the plain and the order-keeping JSON type. The reader must carry locations taken
// from this same text: they hold the depth, huge number and repeated key findings that are checked
// here around the parser's own errors.
template <typename AnyJson>
AnyJson parsedJsonText(const Reader& reader, const std::string& text, const std::string& kind) {
    const JsonLocations& locations = *reader.locations;
    const auto failIfTooDeep = [&] {
        if (!locations.tooDeep.empty())
            fail(reader, locations.tooDeep,
                 "values nest more than " + std::to_string(kMaxJsonDepth) + " levels deep here; " + kind +
                     " needs a handful");
    };
    AnyJson root;
    try {
        // No callback, errors thrown as exceptions, comments skipped.
        root = AnyJson::parse(text, nullptr, true, true);
    } catch (const typename AnyJson::parse_error& e) {
        throw CompositionError(malformedJsonText(text, reader.file, e.byte, e.what()));
    } catch (const typename AnyJson::out_of_range& e) {
        // The parser's exception gives no position, so the place and the digits come from the
        // locations. With neither a huge number nor deep nesting on record, the exception goes on
        // to the caller.
        if (!locations.hugeNumber.empty())
            fail(reader, locations.hugeNumber,
                 locations.hugeNumberText + " is beyond the range of numbers (about -1.8e308 to 1.8e308)");
        failIfTooDeep();
        throw;
    }
    // Also checked after a successful parse, since the parser sets no depth limit of its own.
    failIfTooDeep();
    // The parser accepts a repeated key and keeps just one of the values, so the other would
    // vanish without a word. The first repeat found is reported.
    if (!locations.duplicateKeys.empty())
        failAtKey(reader, locations.duplicateKeys.front(), "this key is given twice in the same object");
    return root;
}

}  // namespace

Json parseJsonText(const Reader& reader, const std::string& text, const std::string& kind) {
    return parsedJsonText<Json>(reader, text, kind);
}

nlohmann::ordered_json parseOrderedJsonText(const std::string& text, const std::string& file, const std::string& kind) {
    const JsonLocations locations = locateJson(text);
    const Reader reader{file, &locations, 0};
    try {
        // Both JSON types share one exception class, so the catch below covers the ordered one
        // too.
        return parsedJsonText<nlohmann::ordered_json>(reader, text, kind);
    } catch (const Json::exception& e) {
        throw CompositionError(problemText(file, {}, "", "cannot read " + kind + ": " + jsonReason(e.what())));
    }
}

std::string jsonProblemText(const std::string& what) { return jsonReason(what); }

CompositionRead parseCompositionText(const std::string& text, const std::string& file, const std::string& baseDir,
                                     const ParamCatalog& catalog, vmedia::FootageCache* footage) {
    // Used only when the caller passes no cache; what it opens is then held for this call alone.
    vmedia::FootageCache ownCache;
    CompositionRead read;
    try {
        // Located before parsing, because parseJsonText reads these findings through the reader's
        // pointer.
        read.locations = locateJson(text);
        Reader reader{file, &read.locations, 0, footage ? footage : &ownCache};
        const Json root = parseJsonText(reader, text, "a composition file");
        read.composition = readComposition(reader, root, file, baseDir, catalog);
    } catch (const Json::exception& e) {
        // Only the parser library's exceptions land here; a CompositionError passes through with
        // its place intact.
        failOnJson(file, e);
    }
    return read;
}

CompositionModel compositionFromJson(const Json& root, const std::string& file, const std::string& baseDir,
                                    const ParamCatalog& catalog, vmedia::FootageCache& footage) {
    try {
        // There is no text, hence no locations. Such a reader must not be given to parseJsonText,
        // which dereferences them.
        Reader reader{file, nullptr, 0, &footage};
        return readComposition(reader, root, file, baseDir, catalog);
    } catch (const Json::exception& e) {
        failOnJson(file, e);
    }
}

CompositionRead loadCompositionFile(const std::string& path, const ParamCatalog& catalog, vmedia::FootageCache* footage) {
    std::vector<uint8_t> bytes;
    try {
        bytes = vmedia::readRegularFile(path, path + ": cannot read the composition file: ");
    } catch (const vmedia::ReadError& e) {
        // Changes the type so that an unreadable file reaches callers as the same error as a bad
        // composition.
        throw CompositionError(e.what());
    }
    const std::string text(bytes.begin(), bytes.end());
    const size_t slash = path.rfind('/');
    // "shots/a.json" gives "shots", "/a.json" gives "/" and "a.json" gives "". The root is a case
    // of its own because cutting at the slash would leave an empty string, which means the working
    // folder.
    const std::string baseDir = slash == std::string::npos ? "" : slash == 0 ? "/" : path.substr(0, slash);
    return parseCompositionText(text, path, baseDir, catalog, footage);
}

}  // namespace vshot
