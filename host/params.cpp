// The effect instance's parameters: definitions, current values, values over time.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/host_state.h"
#include "hostapi/fixed_point.h"

namespace vhost {

namespace {

// Zeroing the whole struct first means every field not set here reads as zero. The MYSELF default
// makes layerFor fall back to the effect's own layer.
PF_ParamDef inputLayerDefinition() {
    PF_ParamDef def;
    std::memset(&def, 0, sizeof def);
    def.param_type = PF_Param_LAYER;
    def.layer_default = PF_LayerDefault_MYSELF;
    return def;
}

// Shared gate for the typed setters. Index 0, the input layer, is refused like any index past the
// end, and so is a parameter of another kind, so a setter never writes the wrong union member. The
// array is marked stale here, before the caller writes. The reference points into s.values and
// holds only until that vector is rebuilt.
PF_ParamDef& valueOf(Host::State& s, int index, PF_ParamType type, const char* setter) {
    if (index < 1 || size_t(index) >= s.values.size())
        throw HostError(std::string(setter) + ": no parameter " + std::to_string(index));
    PF_ParamDef& def = s.values[size_t(index)];
    if (def.param_type != type)
        throw HostError(std::string(setter) + ": parameter " + std::to_string(index) + " has another kind");
    s.arrayStale = true;
    return def;
}

}  // namespace

// Slot 0 is the input layer from the start, so added parameters begin at index 1. Animators and
// layer choices are keyed by index and must go too, or they would apply to whatever parameter
// takes that index next.
void resetParameters(Host::State& s) {
    s.definitions.assign(1, inputLayerDefinition());
    s.values = s.definitions;
    s.choiceStrings.assign(1, std::string());
    s.hidden.assign(kStreamIndices, false);
    s.layerChoice.clear();
    s.animators.clear();
    s.ownedStrings.clear();
    s.arrayStale = true;
}

// Gives the composition layer a parameter reads, or -1 for none. Index 0 is the effect's own
// layer; for others a choice made through setLayer wins over the definition's default.
int layerFor(const Host::State& s, int index) {
    if (index == 0) return s.composition.effectLayer;
    if (index < 0 || size_t(index) >= s.values.size()) return -1;
    const PF_ParamDef& def = s.values[size_t(index)];
    if (def.param_type != PF_Param_LAYER) return -1;
    auto chosen = s.layerChoice.find(index);
    if (chosen != s.layerChoice.end()) return chosen->second;
    return def.layer_default == PF_LayerDefault_MYSELF ? s.composition.effectLayer : -1;
}

namespace {

// Compares ownership rather than addresses, so a new image allocated where a dead one used to be
// is not taken for it.
bool samePicture(const std::weak_ptr<const Image>& kept, const ImagePtr& picture) {
    return !kept.expired() && !kept.owner_before(picture) && !picture.owner_before(kept);
}

// Looks up or makes the downsampled world for a picture. The list is kept most recently used
// first, and an entry matches only if picture and both downsample factors agree.
WorldPtr lentWorld(Host::State& s, const ImagePtr& picture) {
    auto& kept = s.lentWorlds;
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (!samePicture(it->picture, picture) || it->dsx != s.dsx || it->dsy != s.dsy) continue;
        // Copied before the erase, which invalidates the iterator.
        LentWorld found = *it;
        kept.erase(it);
        kept.push_front(found);
        return found.world;
    }
    WorldPtr world = downsampledWorld(*picture, s.dsx, s.dsy);
    if (!world) return world;
    // Entries whose picture is gone can never match again; dropping them first keeps them from
    // pushing live ones past the limit.
    kept.erase(std::remove_if(kept.begin(), kept.end(), [](const LentWorld& w) { return w.picture.expired(); }),
               kept.end());
    kept.push_front(LentWorld{picture, s.dsx, s.dsy, world});
    // Cuts from the back, where the least recently used entries are.
    if (kept.size() > kLentWorldsKept) kept.resize(kLentWorldsKept);
    return world;
}

}  // namespace

PF_ParamDef parameterAt(Host::State& s, int index, A_long time, A_u_long scale, WorldPtr& world) {
    PF_ParamDef def = s.values.at(size_t(index));
    const double seconds = scale ? double(time) / double(scale) : 0.0;
    auto animator = s.animators.find(index);
    if (animator != s.animators.end() && animator->second) animator->second(def, seconds);
    world.reset();
    if (def.param_type == PF_Param_LAYER) {
        ImagePtr picture = layerPicture(s, layerFor(s, index), seconds);
        if (picture) world = lentWorld(s, picture);
        attachWorld(def.u.ld, world.get(), s.composition.pixelAspect);
    }
    return def;
}

// Rebuilds the array at the current time. It has at least kStreamIndices entries, and slots beyond
// the defined parameters point at zeroed records rather than null. The records get their full size
// before any address is taken, since later growth would leave the pointers dangling.
void refreshParamArray(Host::State& s) {
    const size_t count = std::max<size_t>(kStreamIndices, s.values.size());
    PF_ParamDef blank;
    std::memset(&blank, 0, sizeof blank);
    s.arrayRecords.assign(count, blank);
    s.arrayWorlds.assign(count, nullptr);
    s.arrayPointers.resize(count);
    for (size_t i = 0; i < count; ++i) {
        if (i < s.values.size())
            s.arrayRecords[i] = parameterAt(s, int(i), s.in.current_time, s.in.time_scale, s.arrayWorlds[i]);
        s.arrayPointers[i] = &s.arrayRecords[i];
    }
    s.arrayStale = false;
}

const std::vector<PF_ParamDef>& Host::definitions() const { return state_->definitions; }

const std::vector<std::string>& Host::choiceStrings() const { return state_->choiceStrings; }

// An index outside the table counts as not hidden instead of throwing.
bool Host::hidden(int index) const {
    return index >= 0 && size_t(index) < state_->hidden.size() && state_->hidden[size_t(index)];
}

void Host::setFixed(int index, double value) {
    valueOf(*state_, index, PF_Param_FIX_SLIDER, "setFixed").u.fd.value = fixedRounded(value);
}

void Host::setPopup(int index, int choice) { valueOf(*state_, index, PF_Param_POPUP, "setPopup").u.pd.value = choice; }

void Host::setCheckbox(int index, bool on) {
    valueOf(*state_, index, PF_Param_CHECKBOX, "setCheckbox").u.bd.value = on ? 1 : 0;
}

void Host::setColor(int index, PF_Pixel color) {
    valueOf(*state_, index, PF_Param_COLOR, "setColor").u.cd.value = color;
}

void Host::setLayer(int index, int compositionLayer) {
    // Called for its checks and for marking the array stale; the choice itself is kept in
    // layerChoice, so the definition's default stays untouched.
    valueOf(*state_, index, PF_Param_LAYER, "setLayer");
    state_->layerChoice[index] = compositionLayer;
}

// Unlike the value setters this accepts index 0. An empty animator is stored but skipped by
// parameterAt, so passing one ends the animation.
void Host::setAnimator(int index, ParamAnimator animator) {
    if (index < 0 || size_t(index) >= state_->values.size())
        throw HostError("setAnimator: no parameter " + std::to_string(index));
    state_->animators[index] = std::move(animator);
    state_->arrayStale = true;
}

PF_ParamDef Host::valueAt(int index, A_long time) const {
    if (index < 0 || size_t(index) >= state_->values.size())
        throw HostError("valueAt: no parameter " + std::to_string(index));
    WorldPtr world;
    PF_ParamDef def = parameterAt(*state_, index, time, timeScale(), world);
    // The returned record does not own its pixels; holding the world here keeps them alive after
    // this call returns.
    if (world) state_->inspectedWorlds.push_back(world);
    return def;
}

// Rebuilds only when something marked the array stale. A later rebuild rewrites the records and
// may move the pointers, so fetch the array again after changing a parameter.
PF_ParamDef** Host::paramArray() {
    if (state_->arrayStale) refreshParamArray(*state_);
    return state_->arrayPointers.data();
}

}  // namespace vhost
