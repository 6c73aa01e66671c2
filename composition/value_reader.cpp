/*
 * Turns the JSON values of a composition into numbers, strings, times and keyframe tracks, and
 * throws at the first value that does not fit. Each reader is given the path of its value and
 * extends it for members and elements, so that the error can be placed in the text through the
 * reader's locations. readTrack sits on top: it calls the caller's function for a single value and
 * adds the time and movement of each key. Times in seconds and speeds use the reader's frameRate,
 * so that must be set before keyframes are read.
 */
#include "composition/value_reader.h"

#include <cmath>
#include <cstdlib>

#include "composition/composition_error.h"
#include "composition/control_value_reader.h"
#include "composition/text_match.h"

namespace vshot {

void fail(const Reader& reader, const std::string& path, const std::string& what) {
    // Without locations the position stays at its defaults, and the error still names the file and
    // the path.
    const TextPosition at = reader.locations ? valuePosition(*reader.locations, path) : TextPosition{};
    throw CompositionError(problemText(reader.file, at, path, what));
}

void failAtKey(const Reader& reader, const std::string& path, const std::string& what) {
    TextPosition at = reader.locations ? keyPosition(*reader.locations, path) : TextPosition{};
    if (at.line == 0 && reader.locations) at = valuePosition(*reader.locations, path);
    throw CompositionError(problemText(reader.file, at, path, what));
}

void expectObject(const Reader& reader, const Json& value, const std::string& path,
                  const std::vector<std::string>& allowed) {
    if (!value.is_object()) fail(reader, path, "expected an object {...}, found " + jsonKind(value));
    // An empty object passes here: whether a member has to be present is left to require.
    for (auto it = value.begin(); it != value.end(); ++it) {
        bool known = false;
        for (const std::string& a : allowed) known = known || a == it.key();
        if (!known)
            failAtKey(reader, memberPath(path, it.key()),
                      "unknown key \"" + it.key() + "\"; allowed here: " + joined(allowed, ", "));
    }
}

void require(const Reader& reader, const Json& object, const std::string& path, const std::string& key) {
    if (!object.contains(key)) fail(reader, path, "\"" + key + "\" is required here");
}

double readNumber(const Reader& reader, const Json& value, const std::string& path) {
    if (!value.is_number()) fail(reader, path, "expected a number, found " + jsonKind(value));
    return value.get<double>();
}

double readNumberIn(const Reader& reader, const Json& value, const std::string& path, double min, double max,
                    const std::string& allowed) {
    const double v = readNumber(reader, value, path);
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
    if (!(v >= min && v <= max)) fail(reader, path, numberText(v) + " is outside the allowed range: " + allowed);
    return v;
}

int readWholeNumber(const Reader& reader, const Json& value, const std::string& path, long long min,
                    long long max) {
    const double v = readNumber(reader, value, path);
    const std::string range = numberText(double(min)) + " to " + numberText(double(max));
    // A whole number may be written with a fraction of zero: 2.0 passes and 2.5 does not.
    if (v != std::floor(v)) fail(reader, path, numberText(v) + " is not a whole number; allowed: " + range);
    if (v < double(min) || v > double(max)) fail(reader, path, numberText(v) + " is outside " + range);
    // The cast is defined only for values that fit an int, so callers must choose min and max
    // within int's range.
    return int(v);
}

bool readBool(const Reader& reader, const Json& value, const std::string& path) {
    if (!value.is_boolean()) fail(reader, path, "expected true or false, found " + jsonKind(value));
    return value.get<bool>();
}

std::string readString(const Reader& reader, const Json& value, const std::string& path) {
    if (!value.is_string()) fail(reader, path, "expected a string, found " + jsonKind(value));
    return value.get<std::string>();
}

Value readTriple(const Reader& reader, const Json& value, const std::string& path) {
    if (!value.is_array() || value.size() != 3)
        fail(reader, path, "expected a list of three numbers [x, y, z], found " + jsonKind(value));
    Value v{};
    // Each element has its own path, so a bad y is reported at element 1 and not at the whole
    // list.
    for (size_t i = 0; i < 3; ++i) v[i] = readNumber(reader, value[i], elementPath(path, i));
    return v;
}

// A string is cut where strtod stops: at 24 frames per second "1.5s" gives the amount 1.5, the
// unit "s" and 36 frames. The unit has to follow directly, so "45" and "45 f" both fail, the first
// with an empty unit and the second with one that begins with a space.
double readTime(const Reader& reader, const Json& value, const std::string& path) {
    const std::string allowed = "a time is a number of frames (fractions allowed) or a string such as \"1.5s\" "
                                "(seconds) or \"45f\" (frames)";
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) fail(reader, path, allowed);
    const std::string text = value.get<std::string>();
    char* end = nullptr;
    const double amount = std::strtod(text.c_str(), &end);
    const std::string unit = end ? std::string(end) : std::string();
    // When end has not moved, no number was read. strtod also accepts words such as "inf" and
    // "nan", which the isfinite test turns away.
    if (end == text.c_str() || !std::isfinite(amount)) fail(reader, path, allowed);
    if (unit == "f") return amount;
    if (unit == "s") return amount * reader.frameRate;
    fail(reader, path, allowed);
}

namespace {

const char* const kKeyForms = "\"linear\", \"hold\", \"ease\", \"easeIn\", \"easeOut\" or {\"in\": {\"influence\": "
                              "percent, \"speed\": units per second}, \"out\": {...}}";

// A member left out keeps its value from easedSide. Influence is stored as a fraction and speed
// per frame: at 24 frames per second an influence of 50 and a speed of 48 become 0.5 and 2.
KeySide readSide(const Reader& reader, const Json& value, const std::string& path) {
    expectObject(reader, value, path, {"influence", "speed"});
    KeySide side = easedSide();
    if (value.contains("influence"))
        side.influence = readNumberIn(reader, value["influence"], memberPath(path, "influence"), 0.1, 100,
                                      "influence is 0.1 to 100 (percent of the time to the next or previous key)") /
                         100.0;
    if (value.contains("speed")) {
        const double speed = readNumber(reader, value["speed"], memberPath(path, "speed"));
        side.speed = speed / reader.frameRate;  // the file gives units per second
    }
    return side;
}

// How the value moves at a key: a word, or explicit sides.
void readKeyForm(const Reader& reader, const Json& value, const std::string& path, Key& key) {
    // An object changes only the sides it names; the other side keeps what key already holds,
    // which for a key of a track is the usual movement.
    if (value.is_object()) {
        expectObject(reader, value, path, {"in", "out"});
        if (value.empty()) fail(reader, path, "give \"in\", \"out\" or both: {\"out\": {\"influence\": 50, \"speed\": 0}}");
        key.hold = false;  // explicit sides move the value
        if (value.contains("in")) key.in = readSide(reader, value["in"], memberPath(path, "in"));
        if (value.contains("out")) key.out = readSide(reader, value["out"], memberPath(path, "out"));
        return;
    }
    if (!value.is_string()) fail(reader, path, std::string("a key's movement is ") + kKeyForms);
    const std::string form = value.get<std::string>();
    // A word replaces both sides, so an eased side taken over from the usual movement does not
    // survive under "linear" or "easeIn".
    key.in = KeySide{};
    key.out = KeySide{};
    key.hold = false;
    if (form == "hold") key.hold = true;
    else if (form == "ease") key.in = key.out = easedSide();
    else if (form == "easeIn") key.in = easedSide();
    else if (form == "easeOut") key.out = easedSide();
    else if (form != "linear") fail(reader, path, "\"" + form + "\" is not a key's movement; use " + kKeyForms);
}

}  // namespace

// A value that is not an object becomes a single key at frame 0. Otherwise the usual movement is
// read first, and each key starts as a copy of it before its own time, value and movement are
// filled in.
Track readTrack(const Reader& reader, const Json& value, const std::string& path, const ValueReaderFn& readOne,
                bool hold) {
    if (!value.is_object()) return Track{{Key{0.0, readOne(value, path)}}, hold};

    const std::string onlyHolds = "this value only holds from key to key; use \"hold\" or leave it out";
    expectObject(reader, value, path, {"keys", "interpolation"});
    require(reader, value, path, "keys");
    Track track;
    track.hold = hold;
    Key usual{0.0, Value{}};  // the movement of keys that name none
    if (value.contains("interpolation")) {
        const std::string where = memberPath(path, "interpolation");
        const std::string mode = readString(reader, value["interpolation"], where);
        // readKeyForm would refuse these words too, but its message offers the object form, which
        // is not accepted here.
        if (mode != "linear" && mode != "hold" && mode != "ease" && mode != "easeIn" && mode != "easeOut")
            fail(reader, where,
                 "\"" + mode + "\" is not an interpolation; use \"linear\", \"hold\", \"ease\", \"easeIn\" or \"easeOut\"");
        readKeyForm(reader, value["interpolation"], where, usual);
        // In a track that must hold, asking for another movement is an error and is not silently
        // ignored.
        if (hold && !usual.hold) fail(reader, where, onlyHolds);
        track.hold = track.hold || usual.hold;
    }
    const std::string keysPath = memberPath(path, "keys");
    const Json& keys = value["keys"];
    // With this check and the single key of a constant, a returned track has at least one key.
    if (!keys.is_array() || keys.empty())
        fail(reader, keysPath, "expected a list of keys [[time, value], ...] with at least one key");
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string keyPath = elementPath(keysPath, i);
        const Json& key = keys[i];
        if (!key.is_array() || (key.size() != 2 && key.size() != 3))
            fail(reader, keyPath, std::string("a key is a list [time, value] or [time, value, movement]; movement: ") +
                                      kKeyForms);
        const double frame = readTime(reader, key[0], elementPath(keyPath, 0));
        // Times are compared after conversion to frames, and equal ones fail too: at 24 frames per
        // second, "1s" cannot follow a key at 24.
        if (!track.keys.empty() && !(frame > track.keys.back().frame))
            fail(reader, keyPath,
                 "key time " + numberText(frame) + " is not after the previous key's time " +
                     numberText(track.keys.back().frame) + " (frames); key times must increase");
        Key read = usual;
        read.frame = frame;
        read.value = readOne(key[1], elementPath(keyPath, 1));
        if (key.size() == 3) {
            const std::string formPath = elementPath(keyPath, 2);
            readKeyForm(reader, key[2], formPath, read);
            // Only a movement that the key names itself needs this test: the usual one was tested
            // above, and without either, track.hold already says that values hold.
            if (hold && !read.hold) fail(reader, formPath, onlyHolds);
        }
        track.keys.push_back(read);
    }
    return track;
}

}  // namespace vshot
