/*
 * Edits and reads the keys of one member of a JSON object. The JSON and the parsed vshot::Track
 * are used side by side: frames are compared on the track, and the index found there then picks
 * the entry in the JSON's "keys" array, so both must list the same keys in the same order. The
 * edits change the JSON but not the track, so the track has to be read again before the next edit
 * of that member. keysFrom works on a copy and leaves its input alone.
 */
#include "studio/keyed_members.h"

#include <algorithm>
#include <iterator>

#include "composition/composition_error.h"

namespace studio {

namespace {
const char* const kMovements[] = {"linear", "hold", "ease", "easeIn", "easeOut"};
}  // namespace

bool isKeyed(const OJson& holder, const std::string& key) { return holder.contains(key) && holder[key].is_object(); }

// The value at `frame` on the member `key` of `holder`: the key there when the
// member is animated (one added where there is none), else the constant.
void setOnTrack(OJson& holder, const std::string& key, const OJson& value, double frame, const vshot::Track* track) {
    if (!track || !isKeyed(holder, key)) {
        holder[key] = value;
        return;
    }
    OJson& keys = holder[key]["keys"];
    // Stops at the first key at or after `frame`. With keys at 0, 10 and 20 and frame 15, `at` is
    // 2, so the new key lands between 10 and 20; past the last key it is appended.
    size_t at = 0;
    while (at < track->keys.size() && track->keys[at].frame < frame && !sameFrame(track->keys[at].frame, frame)) ++at;
    if (at < track->keys.size() && sameFrame(track->keys[at].frame, frame))
        keys[at][1] = value;
    else
        keys.insert(keys.begin() + long(at), OJson::array({numberJson(frame), value}));
}

// A key at `frame` holding `here`, or the key there removed; the last key
// removed leaves its value as a constant.
void toggleOnTrack(OJson& holder, const std::string& key, const OJson& here, double frame, const vshot::Track* track) {
    // A constant becomes a member with one key: 50 at frame 12 gives {"keys": [[12, 50]]}.
    if (!track || !isKeyed(holder, key)) {
        holder[key] = OJson{{"keys", OJson::array({OJson::array({numberJson(frame), here})})}};
        return;
    }
    OJson& keys = holder[key]["keys"];
    for (size_t i = 0; i < track->keys.size(); ++i) {
        if (!sameFrame(track->keys[i].frame, frame)) continue;
        // Assigning the constant destroys the array `keys` refers to, so nothing may touch `keys`
        // after this.
        if (keys.size() == 1) holder[key] = here;
        else keys.erase(keys.begin() + long(i));
        return;
    }
    setOnTrack(holder, key, here, frame, track);
}

void movementOnTrack(OJson& holder, const std::string& key, double frame, const std::string& movement,
                     const vshot::Track* track, const std::string& name) {
    // Checked before the key is looked up, so an unknown word leaves the holder unchanged.
    if (std::find(std::begin(kMovements), std::end(kMovements), movement) == std::end(kMovements))
        throw EditRefused("\"" + movement + "\" is not a key's movement; use linear, hold, ease, easeIn or easeOut");
    if (track && isKeyed(holder, key)) {
        OJson& keys = holder[key]["keys"];
        for (size_t i = 0; i < track->keys.size(); ++i) {
            if (!sameFrame(track->keys[i].frame, frame)) continue;
            OJson& k = keys[i];
            // A member-wide "interpolation" applies to keys without a movement of their own, so
            // there "linear" must be written out. Without it, linear is the absence of a third
            // element: [10, 5, "ease"] becomes [10, 5].
            const bool usualIsLinear = !holder[key].contains("interpolation");
            if (movement == "linear" && usualIsLinear) {
                if (k.size() == 3) k.erase(2);
            } else if (k.size() == 3) {
                k[2] = movement;
            } else {
                k.push_back(movement);
            }
            return;
        }
    }
    throw EditRefused(name + " has no key at frame " + vshot::numberText(frame) + "; set a key first");
}

OJson keysFrom(const OJson& keyed, double by, const vshot::Track* track) {
    OJson out = keyed;
    OJson& keys = out["keys"];
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!keys[i].is_array() || keys[i].empty()) continue;
        // The track's time wins; a key beyond the track falls back to its own number, or 0 when
        // that is not a number.
        const double at = track && i < track->keys.size() ? track->keys[i].frame
                          : keys[i][0].is_number()          ? keys[i][0].get<double>()
                                                            : 0;
        keys[i][0] = numberJson(at + by);
    }
    return out;
}

// {keys: [frames], here, movement} of a keyed member, null for a constant one.
OJson animationOf(const OJson& holder, const std::string& key, const vshot::Track& track, double frame) {
    if (!isKeyed(holder, key)) return nullptr;
    const OJson& given = holder[key];
    OJson frames = OJson::array();
    OJson movement = nullptr;
    for (size_t i = 0; i < track.keys.size(); ++i) {
        frames.push_back(track.keys[i].frame);
        if (!sameFrame(track.keys[i].frame, frame)) continue;
        const OJson& k = given["keys"][i];
        // The key's own movement comes first, then the member's "interpolation", then what the
        // track says. A third element that is not a string is reported as "custom".
        if (k.size() == 3) movement = k[2].is_string() ? k[2] : OJson("custom");
        else if (given.contains("interpolation")) movement = given["interpolation"];
        else movement = track.hold ? "hold" : "linear";
    }
    return {{"keys", frames}, {"here", !movement.is_null()}, {"movement", movement}};
}

}  // namespace studio
