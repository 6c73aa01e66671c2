// Keys worked in time: moved, deleted, eased, copied and pasted, on the
// effect's controls and on the layers' properties alike.
#include <algorithm>
#include <cmath>
#include <map>

#include "composition/composition_error.h"
#include "studio/document.h"
#include "studio/keyed_members.h"

namespace studio {

namespace {

using KeyPlace = Document::KeyPlace;

// The places by value, in the order first named.
std::vector<std::pair<std::pair<std::string, std::string>, std::vector<double>>> byMember(
    const std::vector<KeyPlace>& keys) {
    std::vector<std::pair<std::pair<std::string, std::string>, std::vector<double>>> out;
    for (const KeyPlace& k : keys) {
        // A linear search instead of a map keeps the members in first-named order. A frame named
        // twice stays in its list twice, which changes nothing, since the callers only ask whether
        // a frame is in the list.
        const auto at = std::find_if(out.begin(), out.end(),
                                     [&](const auto& g) { return g.first == std::make_pair(k.layer, k.member); });
        if (at == out.end()) out.push_back({{k.layer, k.member}, {k.frame}});
        else at->second.push_back(k.frame);
    }
    return out;
}

// An empty layer name stands for the effect itself, as in holderOf, so its controls are named
// alone and a layer's property reads like "Camera 1 zoom".
std::string nameOf(const std::string& layer, const std::string& member) {
    return layer.empty() ? member : layer + " " + member;
}

bool named(const std::vector<double>& frames, double frame) {
    return std::any_of(frames.begin(), frames.end(), [&](double f) { return sameFrame(f, frame); });
}

// Every frame named has a key on the track.
void checkNamed(const vshot::Track& track, const std::vector<double>& frames, const std::string& name) {
    for (const double f : frames)
        if (std::none_of(track.keys.begin(), track.keys.end(), [&](const vshot::Key& k) { return sameFrame(k.frame, f); }))
            throw EditRefused(name + " has no key at frame " + vshot::numberText(f));
}

}  // namespace

// All the places are worked on one copy of root_ and committed together, so a refusal at any
// member leaves the document as it was, with no half of the keys moved.
void Document::moveKeys(const std::vector<KeyPlace>& keys, double frames) {
    // The step is a whole number of frames: 2.4 moves by 2 and 0.4 by 0.
    const double by = std::round(frames);
    OJson candidate = root_;
    for (const auto& [place, chosen] : byMember(keys)) {
        const auto& [layer, member] = place;
        const vshot::Track* track = trackOf(layer, member);
        OJson& holder = holderOf(candidate, layer);
        if (!track || !isKeyed(holder, member)) throw EditRefused(nameOf(layer, member) + " has no keys");
        checkNamed(*track, chosen, nameOf(layer, member));
        OJson& list = holder[member]["keys"];
        // With keys at 0, 10 and 20 and the one at 10 moved by 10, kept starts as 0 and 20 and
        // moved as 20. The old key at 20 is then dropped, and the list ends as 0 and the moved 20.
        std::vector<std::pair<double, OJson>> moved, kept;
        // The parsed track and the JSON list are walked by one index, so both must hold the same
        // keys in the same order. The track gives the frames, the list the text to carry over.
        for (size_t i = 0; i < track->keys.size(); ++i) {
            const double f = track->keys[i].frame;
            if (!named(chosen, f)) {
                kept.push_back({f, list[i]});
                continue;
            }
            // The whole JSON key is copied and only its first element, the frame, is replaced, so
            // the value and whatever follows it travel along.
            OJson k = list[i];
            // The sum is rounded too, so a key between frames lands on a whole one: 10.5 moved by
            // 2 goes to 13.
            k[0] = numberJson(std::round(f + by));
            moved.push_back({std::round(f + by), std::move(k)});
        }
        // A moved key takes the place of one it lands on, as hosts do.
        for (const auto& m : moved)
            kept.erase(std::remove_if(kept.begin(), kept.end(), [&](const auto& k) { return sameFrame(k.first, m.first); }),
                       kept.end());
        kept.insert(kept.end(), moved.begin(), moved.end());
        // A moved key may have jumped past kept ones, so frame order has to be restored before the
        // list is written.
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // kept holds copies of the keys, so the list can be emptied before it is refilled.
        list = OJson::array();
        for (auto& k : kept) list.push_back(std::move(k.second));
    }
    commit(std::move(candidate));
}

void Document::deleteKeys(const std::vector<KeyPlace>& keys, double now) {
    OJson candidate = root_;
    for (const auto& [place, chosen] : byMember(keys)) {
        const auto& [layer, member] = place;
        const vshot::Track* track = trackOf(layer, member);
        OJson& holder = holderOf(candidate, layer);
        if (!track || !isKeyed(holder, member)) throw EditRefused(nameOf(layer, member) + " has no keys");
        checkNamed(*track, chosen, nameOf(layer, member));
        const OJson& list = holder[member]["keys"];
        OJson left = OJson::array();
        for (size_t i = 0; i < track->keys.size(); ++i)
            if (!named(chosen, track->keys[i].frame)) left.push_back(list[i]);
        // Without keys the member turns back into a plain value, the one it has at `now`.
        // valueJsonAt reads the document and not the candidate, so the deleted keys still count
        // there.
        if (left.empty()) holder[member] = valueJsonAt(layer, member, now);
        else holder[member]["keys"] = std::move(left);
    }
    commit(std::move(candidate));
}

// Each key is handled by itself here, without grouping. The changes add up in the candidate, while
// trackOf goes on giving the track of the document as it stands.
void Document::setKeysMovement(const std::vector<KeyPlace>& keys, const std::string& movement) {
    OJson candidate = root_;
    for (const KeyPlace& k : keys)
        movementOnTrack(holderOf(candidate, k.layer), k.member, k.frame, movement, trackOf(k.layer, k.member),
                        nameOf(k.layer, k.member));
    commit(std::move(candidate));
}

OJson Document::copyKeys(const std::vector<KeyPlace>& keys) const {
    if (keys.empty()) throw EditRefused("no keys are chosen to copy");
    // Frames are stored relative to the earliest key of all the chosen members, so their offsets
    // survive a paste. Keys at 10 on one member and 14 on another are copied as 0 and 4, and
    // pasted at 30 they land on 30 and 34.
    double earliest = keys.front().frame;
    for (const KeyPlace& k : keys) earliest = std::min(earliest, k.frame);
    OJson out = OJson::array();
    // holderOf wants a root it may hand out for editing, so this const method gives it a copy.
    OJson root = root_;
    for (const auto& [place, chosen] : byMember(keys)) {
        const auto& [layer, member] = place;
        const vshot::Track* track = trackOf(layer, member);
        const OJson& holder = holderOf(root, layer);
        if (!track || !isKeyed(holder, member)) throw EditRefused(nameOf(layer, member) + " has no keys");
        checkNamed(*track, chosen, nameOf(layer, member));
        for (size_t i = 0; i < track->keys.size(); ++i) {
            if (!named(chosen, track->keys[i].frame)) continue;
            OJson k = holder[member]["keys"][i];
            k[0] = numberJson(track->keys[i].frame - earliest);
            // pasteKeys reads these same three names; the two must change together.
            out.push_back({{"layer", layer}, {"member", member}, {"key", std::move(k)}});
        }
    }
    return out;
}

void Document::pasteKeys(const OJson& copied, double frame) {
    if (!copied.is_array() || copied.empty()) throw EditRefused("no keys are copied; copy keys first");
    OJson candidate = root_;
    // trackOf does not see keys pasted earlier in this loop, so the frames are kept here. Each
    // vector must match its JSON list index for index.
    std::map<std::pair<std::string, std::string>, std::vector<double>> framesOf;  // of each keys list as it grows
    for (const OJson& entry : copied) {
        const std::string layer = entry["layer"], member = entry["member"];
        const vshot::Track* track = trackOf(layer, member);
        OJson& holder = holderOf(candidate, layer);
        OJson key = entry["key"];
        const double at = frame + key[0].get<double>();
        key[0] = numberJson(at);
        std::vector<double>& frames = framesOf[{layer, member}];
        // A member with a plain value, or none, becomes keyed, and its old value is dropped: it
        // then holds the pasted keys alone.
        if (!isKeyed(holder, member)) {
            holder[member] = OJson{{"keys", OJson::array()}};
            frames.clear();
        } else if (frames.empty() && track) {
            // Filled once for each member, at its first entry; after that the vector holds at
            // least the key just pasted.
            for (const vshot::Key& k : track->keys) frames.push_back(k.frame);
        }
        OJson& list = holder[member]["keys"];
        size_t i = 0;
        while (i < frames.size() && frames[i] < at && !sameFrame(frames[i], at)) ++i;
        // With frames 0, 10 and 20, a key pasted at 10 replaces the one at index 1, and a key
        // pasted at 15 is inserted at index 2, so the list stays in frame order.
        if (i < frames.size() && sameFrame(frames[i], at)) {
            list[i] = std::move(key);
        } else {
            list.insert(list.begin() + long(i), std::move(key));
            frames.insert(frames.begin() + long(i), at);
        }
    }
    commit(std::move(candidate));
}

std::vector<double> Document::curveOf(const std::string& layer, const std::string& member, int component) const {
    const vshot::Track* track = trackOf(layer, member);
    std::vector<double> out;
    for (int f = 0; f < frameCount(); ++f) {
        // trackOf returns null only for an effect control the composition does not set. Such a
        // control is read through valueJsonAt, and its value has to be a number to be drawn.
        const OJson v = track ? OJson(nullptr) : valueJsonAt(layer, member, f);
        if (track) out.push_back(vshot::valueAt(*track, f)[size_t(std::clamp(component, 0, 2))]);
        else if (v.is_number()) out.push_back(v.get<double>());
        else throw EditRefused(nameOf(layer, member) + " is not a number; the graph shows numbers");
    }
    return out;
}

OJson Document::keysOf(const std::string& layer, const std::string& member) const {
    OJson out = OJson::array();
    const vshot::Track* track = trackOf(layer, member);
    OJson root = root_;
    const OJson& holder = holderOf(root, layer);
    // A member without keys gives an empty array, not a refusal; an unknown name is still refused
    // by trackOf.
    if (!track || !isKeyed(holder, member)) return out;
    for (const vshot::Key& k : track->keys) {
        const OJson a = animationOf(holder, member, *track, k.frame);
        out.push_back({{"frame", k.frame}, {"movement", a["movement"]}});
    }
    return out;
}

}  // namespace studio
