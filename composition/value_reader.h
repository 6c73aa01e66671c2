// Reading the values of a composition file, each a constant or keyframes, with a
// CompositionError that points at the offending place.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "media/footage_cache.h"

#include "composition/json_locations.h"
#include "composition/keyframes.h"

namespace vshot {

using Json = nlohmann::json;

struct Reader {
    std::string file;
    const JsonLocations* locations = nullptr;
    double frameRate = 0;  // for key times in seconds; 0 until the composition is read
    // Where footage is opened to be checked, kept by whoever renders.
    vmedia::FootageCache* footage = nullptr;
};

[[noreturn]] void fail(const Reader& reader, const std::string& path, const std::string& what);
// Points at the member's key rather than its value.
[[noreturn]] void failAtKey(const Reader& reader, const std::string& path, const std::string& what);

// An object whose members are all in `allowed`.
void expectObject(const Reader& reader, const Json& value, const std::string& path,
                  const std::vector<std::string>& allowed);
void require(const Reader& reader, const Json& object, const std::string& path, const std::string& key);

double readNumber(const Reader& reader, const Json& value, const std::string& path);
double readNumberIn(const Reader& reader, const Json& value, const std::string& path, double min, double max,
                    const std::string& allowed);
int readWholeNumber(const Reader& reader, const Json& value, const std::string& path, long long min, long long max);
bool readBool(const Reader& reader, const Json& value, const std::string& path);
std::string readString(const Reader& reader, const Json& value, const std::string& path);
// [x, y, z]
Value readTriple(const Reader& reader, const Json& value, const std::string& path);
// A number of frames, or a string "2s" (seconds) or "48f" (frames).
double readTime(const Reader& reader, const Json& value, const std::string& path);

using ValueReaderFn = std::function<Value(const Json& value, const std::string& path)>;
// A constant, or {"keys": [[time, value], ...], "interpolation": ...}: a key may add
// its movement ("linear", "hold", "ease", "easeIn", "easeOut" or {"in": ..., "out":
// ...}); "interpolation" gives the movement of keys that name none. `hold` forces
// held keys (choices, checkboxes, layers).
Track readTrack(const Reader& reader, const Json& value, const std::string& path, const ValueReaderFn& readOne,
                bool hold);

}  // namespace vshot
