// The AEGP suites: registration, the effect's layer and composition, streams of
// cameras and lights, and the hidden flag of the effect's parameters.
#include <cstdint>

#include "host/host_state.h"

namespace vhost {

namespace {

// One code covers every refusal below: no active state, a foreign reference, a null output pointer
// or an index out of range.
constexpr A_Err kFailed = 1;
// The same ID goes to every caller that registers. Calls that take a plugin ID record it but do
// not compare it with this one.
constexpr AEGP_PluginID kPluginId = 77;

// Layers are handed out as their composition index + 1; the composition as 1.
AEGP_LayerH layerHandle(const Host::State& s, int index) {
    // Index 0 becomes the number 1, so a valid handle is never null and null can mean "no such
    // layer".
    if (index < 0 || size_t(index) >= s.composition.layers.size()) return nullptr;
    return reinterpret_cast<AEGP_LayerH>(intptr_t(index) + 1);
}

// Undoes layerHandle: the number 3 gives index 2. Null gives -1, as does a number past the last
// layer. The handle holds a number, not an address, and must not be dereferenced.
int layerIndex(const Host::State& s, AEGP_LayerH layer) {
    const intptr_t index = reinterpret_cast<intptr_t>(layer) - 1;
    return index >= 0 && size_t(index) < s.composition.layers.size() ? int(index) : -1;
}

// Has the same number as the first layer's handle; only the pointer types keep the two apart.
AEGP_CompH compHandle() { return reinterpret_cast<AEGP_CompH>(intptr_t(1)); }

// Tells the caller which member of AEGP_StreamVal2 holds the value. The default takes in
// rotations, zoom, intensity and the other single numbers, so a new stream with more components
// needs a case here.
AEGP_StreamType streamType(AEGP_LayerStream stream) {
    switch (stream) {
        case AEGP_LayerStream_ANCHORPOINT:
        case AEGP_LayerStream_POSITION:
        case AEGP_LayerStream_SCALE:
        case AEGP_LayerStream_ORIENTATION:
            return AEGP_StreamType_ThreeD;
        case AEGP_LayerStream_COLOR:
            return AEGP_StreamType_COLOR;
        default:
            return AEGP_StreamType_OneD;
    }
}

// ---- Utility ----

A_Err registerWithAegp(AEGP_GlobalRefcon, const A_char* name, AEGP_PluginID* id) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    // Calls are recorded before their arguments are checked, so refused ones appear in the record
    // too.
    record(*s, "AEGP_RegisterWithAEGP", {}, name ? name : "");
    if (!id) return kFailed;
    *id = kPluginId;
    return 0;
}

// ---- PF Interface ----

A_Err getEffectLayer(PF_ProgPtr ref, AEGP_LayerH* layer) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    record(*s, "AEGP_GetEffectLayer");
    if (ref != s->effectRef() || !layer) return kFailed;
    *layer = layerHandle(*s, s->composition.effectLayer);
    // An effectLayer outside the composition comes back as a null handle, which is still written
    // out and reported as a failure.
    return *layer ? 0 : kFailed;
}

A_Err getNewEffectForEffect(AEGP_PluginID plugin, PF_ProgPtr ref, AEGP_EffectRefH* effect) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    record(*s, "AEGP_GetNewEffectForEffect", {plugin});
    if (ref != s->effectRef() || !effect) return kFailed;
    // Effects and streams draw on the same counter, so the two kinds of reference do not share a
    // number.
    const intptr_t id = s->nextAegpId++;
    s->effects[id] = true;
    *effect = reinterpret_cast<AEGP_EffectRefH>(id);
    // Counted only on success; disposeEffect counts the other side, so the two totals can be
    // compared for leaks.
    ++s->balance.effectsMade;
    return 0;
}

// Layer time and composition time coincide here: 50 at scale 25 comes back as 50/25, two seconds,
// with no offset or stretch applied.
A_Err convertEffectToCompTime(PF_ProgPtr ref, A_long time, A_u_long scale, A_Time* compTime) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    record(*s, "AEGP_ConvertEffectToCompTime", {time, scale});
    if (ref != s->effectRef() || !compTime) return kFailed;
    *compTime = A_Time{time, scale};
    return 0;
}

// Picks the first camera in composition order. Having none is a success with a null handle, so
// callers must test the handle as well as the error. The time is recorded but does not affect the
// choice.
A_Err getEffectCamera(PF_ProgPtr ref, const A_Time* compTime, AEGP_LayerH* camera) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    record(*s, "AEGP_GetEffectCamera", {compTime ? compTime->value : 0, compTime ? compTime->scale : 0});
    if (ref != s->effectRef() || !camera) return kFailed;
    *camera = nullptr;
    const auto& layers = s->composition.layers;
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].objectType == AEGP_ObjectType_CAMERA) {
            *camera = layerHandle(*s, int(i));
            break;
        }
    return 0;
}

// ---- Stream ----

A_Err getNewEffectStreamByIndex(AEGP_PluginID plugin, AEGP_EffectRefH effect, PF_ParamIndex index,
                                AEGP_StreamRefH* stream) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    record(*s, "AEGP_GetNewEffectStreamByIndex", {plugin, index});
    if (!stream) return kFailed;
    *stream = nullptr;
    // The effect reference must still be undisposed, and the index must have an entry in the
    // hidden flags that setDynamicStreamFlag writes. On refusal the output stays null.
    if (!s->effects.count(reinterpret_cast<intptr_t>(effect)) || index < 0 || size_t(index) >= s->hidden.size())
        return kFailed;
    const intptr_t id = s->nextAegpId++;
    // The stream's number maps to its parameter index, which is how later calls find the parameter
    // again.
    s->streams[id] = index;
    *stream = reinterpret_cast<AEGP_StreamRefH>(id);
    ++s->balance.streamsMade;
    return 0;
}

A_Err disposeStream(AEGP_StreamRefH stream) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    auto it = s->streams.find(reinterpret_cast<intptr_t>(stream));
    // The parameter index is read before the entry is erased; an unknown or already disposed
    // stream is recorded as -1.
    record(*s, "AEGP_DisposeStream", {it == s->streams.end() ? -1 : it->second});
    if (it == s->streams.end()) return kFailed;
    s->streams.erase(it);
    ++s->balance.streamsDisposed;
    return 0;
}

// Evaluates a layer's stream at a time by calling the function stored for it. The time mode and
// the pre-expression flag are recorded only; they do not change the value.
A_Err getLayerStreamValue(AEGP_LayerH layer, AEGP_LayerStream which, AEGP_LTimeMode mode, const A_Time* time,
                          A_Boolean preExpression, AEGP_StreamVal2* value, AEGP_StreamType* type) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    const int index = layerIndex(*s, layer);
    record(*s, "AEGP_GetLayerStreamValue",
           {index, which, mode, time ? time->value : 0, time ? time->scale : 0, preExpression});
    if (index < 0 || !time || !value) return kFailed;
    const Layer& source = s->composition.layers[size_t(index)];
    auto stream = source.streams.find(which);
    // A layer may lack a stream or hold an empty function for it; calling an empty std::function
    // would throw, so both are refused.
    if (stream == source.streams.end() || !stream->second) return kFailed;
    // Dividing as doubles keeps the fraction: 15 at scale 30 is 0.5 seconds. A zero scale is taken
    // as time 0 instead of being divided by.
    const double seconds = time->scale ? double(time->value) / double(time->scale) : 0.0;
    *value = stream->second(seconds);
    if (type) *type = streamType(which);
    return 0;
}

// ---- Effect ----

A_Err disposeEffect(AEGP_EffectRefH effect) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    record(*s, "AEGP_DisposeEffect");
    // erase returns how many entries it removed, so an unknown reference or a second disposal
    // fails and is not counted. Streams made from the effect keep their own entries and need their
    // own disposal.
    if (!s->effects.erase(reinterpret_cast<intptr_t>(effect))) return kFailed;
    ++s->balance.effectsDisposed;
    return 0;
}

// ---- Dynamic Stream ----

A_Err setDynamicStreamFlag(AEGP_StreamRefH stream, AEGP_DynStreamFlags flag, A_Boolean undoable, A_Boolean set) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    auto it = s->streams.find(reinterpret_cast<intptr_t>(stream));
    const int index = it == s->streams.end() ? -1 : it->second;
    record(*s, "AEGP_SetDynamicStreamFlag", {index, flag, undoable, set});
    // Stops both the -1 of an unknown stream and an index past the table before it is used as a
    // subscript.
    if (index < 0 || size_t(index) >= s->hidden.size()) return kFailed;
    // Other flags are recorded and accepted without changing anything. The flag is set as given,
    // so passing 0 shows the parameter again.
    if (flag == AEGP_DynStreamFlag_HIDDEN) s->hidden[size_t(index)] = set != 0;
    return 0;
}

// ---- Layer ----

A_Err getLayerParentComp(AEGP_LayerH layer, AEGP_CompH* comp) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    const int index = layerIndex(*s, layer);
    record(*s, "AEGP_GetLayerParentComp", {index});
    if (index < 0 || !comp) return kFailed;
    *comp = compHandle();
    return 0;
}

A_Err getCompNumLayers(AEGP_CompH comp, A_long* count) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    record(*s, "AEGP_GetCompNumLayers");
    if (comp != compHandle() || !count) return kFailed;
    *count = A_long(s->composition.layers.size());
    return 0;
}

// Indices run from 0 to the count less one; outside that, null is written and the call fails.
A_Err getCompLayerByIndex(AEGP_CompH comp, A_long index, AEGP_LayerH* layer) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    record(*s, "AEGP_GetCompLayerByIndex", {index});
    if (comp != compHandle() || !layer) return kFailed;
    *layer = layerHandle(*s, index);
    return *layer ? 0 : kFailed;
}

A_Err getLayerObjectType(AEGP_LayerH layer, AEGP_ObjectType* type) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    const int index = layerIndex(*s, layer);
    record(*s, "AEGP_GetLayerObjectType", {index});
    if (index < 0 || !type) return kFailed;
    *type = s->composition.layers[size_t(index)].objectType;
    return 0;
}

// ---- Light ----

A_Err getLightType(AEGP_LayerH layer, AEGP_LightType* type) {
    Host::State* s = activeState();
    if (!s) return kFailed;
    const int index = layerIndex(*s, layer);
    record(*s, "AEGP_GetLightType", {index});
    // The index is tested first because the subscript after it needs a valid one. Cameras and
    // other non-light layers are refused, leaving the output untouched.
    if (index < 0 || !type || s->composition.layers[size_t(index)].objectType != AEGP_ObjectType_LIGHT)
        return kFailed;
    *type = s->composition.layers[size_t(index)].lightType;
    return 0;
}

}  // namespace

// Looks a suite up by exact name and version, null if there is none. The tables are static, so a
// returned pointer stays valid after the call. They are filled by position: the functions must
// stand in the order of the struct's members.
const void* aegpSuite(const std::string& name, int32_t version) {
    static const AEGP_UtilitySuite5 utility{registerWithAegp};
    static const AEGP_PFInterfaceSuite1 pfInterface{getEffectLayer, getNewEffectForEffect, convertEffectToCompTime,
                                                    getEffectCamera};
    static const AEGP_StreamSuite4 stream{getNewEffectStreamByIndex, disposeStream, getLayerStreamValue};
    static const AEGP_EffectSuite1 effect{disposeEffect};
    static const AEGP_DynamicStreamSuite3 dynamicStream{setDynamicStreamFlag};
    static const AEGP_LayerSuite8 layer{getLayerParentComp, getCompNumLayers, getCompLayerByIndex,
                                        getLayerObjectType};
    static const AEGP_LightSuite2 light{getLightType};
    struct Entry {
        const char* name;
        int32_t version;
        const void* suite;
    };
    static const Entry served[] = {
        {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5, &utility},
        {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1, &pfInterface},
        {kAEGPStreamSuite, kAEGPStreamSuiteVersion4, &stream},
        {kAEGPEffectSuite, kAEGPEffectSuiteVersion1, &effect},
        {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion3, &dynamicStream},
        {kAEGPLayerSuite, kAEGPLayerSuiteVersion8, &layer},
        {kAEGPLightSuite, kAEGPLightSuiteVersion2, &light},
    };
    // Both must match: a known name with another version finds nothing, as there is no fallback to
    // a near version.
    for (const Entry& entry : served)
        if (name == entry.name && version == entry.version) return entry.suite;
    return nullptr;
}

}  // namespace vhost
