// Our own definitions of the host's suites: the basic suite that hands out the
// others by name and version, and the operations the effect uses of each.
#pragma once

#include "hostapi/effect_api.h"

extern "C" {

typedef int32_t SPErr;
enum : SPErr { kSPNoError = 0, kSPSuiteNotFoundError = 1 };

// Suites are acquired and released in pairs, with the same name and version both times; the host
// counts the two separately.
struct SPBasicSuite {
    // Returns an untyped table that the caller casts to the struct for that name and version, so
    // the pair asked for must match the struct used. The host writes it only on success.
    SPErr (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    SPErr (*ReleaseSuite)(const char* name, int32_t version);
};

// ---- PF suites ----

#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion1 1

// A suite is a plain table of function pointers called by position, so adding, removing or
// reordering members changes the contract for both sides.
struct PF_HandleSuite1 {
    PF_Handle (*host_new_handle)(A_u_longlong size);
    void* (*host_lock_handle)(PF_Handle pf_handle);
    void (*host_unlock_handle)(PF_Handle pf_handle);
    void (*host_dispose_handle)(PF_Handle pf_handle);
    A_u_longlong (*host_get_handle_size)(PF_Handle pf_handle);
};

#define kPFWorldTransformSuite "PF World Transform Suite"
#define kPFWorldTransformSuiteVersion1 1

struct PF_WorldTransformSuite1 {
    // Copies src into the whole of dst; null rectangles mean the whole worlds.
    PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r,
                   PF_Rect* dst_r);
};

// ---- AEGP types ----

typedef int32_t A_Err;
typedef A_long AEGP_PluginID;
typedef void* AEGP_GlobalRefcon;
// These structs are declared and never defined, so a handle cannot be dereferenced by mistake. A
// separate type for each kind lets the compiler reject a composition passed as a layer, which the
// numbers inside would not show.
struct _AEGP_LayerH;
typedef _AEGP_LayerH* AEGP_LayerH;
struct _AEGP_CompH;
typedef _AEGP_CompH* AEGP_CompH;
struct _AEGP_EffectRefH;
typedef _AEGP_EffectRefH* AEGP_EffectRefH;
struct _AEGP_StreamRefH;
typedef _AEGP_StreamRefH* AEGP_StreamRefH;

// A time in seconds as the fraction value / scale: 15 at scale 30 is half a second.
struct A_Time {
    A_long value;
    A_u_long scale;
};

typedef int32_t AEGP_LayerStream;
// The host looks streams up by these numbers, which are not contiguous: 4 is followed by 8. A
// layer has only some of them, and asking for one it lacks is an error.
enum : AEGP_LayerStream {
    AEGP_LayerStream_ANCHORPOINT = 0,
    AEGP_LayerStream_POSITION = 1,
    AEGP_LayerStream_SCALE = 2,
    AEGP_LayerStream_ROTATION = 3,
    AEGP_LayerStream_OPACITY = 4,
    AEGP_LayerStream_ROTATE_X = 8,
    AEGP_LayerStream_ROTATE_Y = 9,
    AEGP_LayerStream_ORIENTATION = 10,
    AEGP_LayerStream_ZOOM = 11,
    AEGP_LayerStream_DEPTH_OF_FIELD = 12,
    AEGP_LayerStream_FOCUS_DISTANCE = 13,
    AEGP_LayerStream_APERTURE = 14,
    AEGP_LayerStream_BLUR_LEVEL = 15,
    AEGP_LayerStream_INTENSITY = 16,
    AEGP_LayerStream_COLOR = 17,
    AEGP_LayerStream_CONE_ANGLE = 18,
};

typedef int32_t AEGP_LTimeMode;
enum : AEGP_LTimeMode { AEGP_LTimeMode_LayerTime = 0, AEGP_LTimeMode_CompTime = 1 };

typedef int32_t AEGP_ObjectType;
enum : AEGP_ObjectType { AEGP_ObjectType_AV = 0, AEGP_ObjectType_LIGHT = 1, AEGP_ObjectType_CAMERA = 2 };

typedef int32_t AEGP_LightType;
enum : AEGP_LightType {
    AEGP_LightType_PARALLEL = 0,
    AEGP_LightType_SPOT = 1,
    AEGP_LightType_POINT = 2,
    AEGP_LightType_AMBIENT = 3,
};

typedef int32_t AEGP_DynStreamFlags;
enum : AEGP_DynStreamFlags { AEGP_DynStreamFlag_HIDDEN = 2 };

typedef int32_t AEGP_StreamType;
// Names the member of AEGP_StreamVal2 to read: one_d, three_d or color.
enum : AEGP_StreamType {
    AEGP_StreamType_NO_DATA = 0,
    AEGP_StreamType_OneD = 1,
    AEGP_StreamType_ThreeD = 3,
    AEGP_StreamType_COLOR = 4,
};

struct AEGP_ThreeDVal {
    double x, y, z;
};
struct AEGP_ColorVal {
    double alphaF, redF, greenF, blueF;
};
// Nothing in the value tells which member was written; go by the stream type returned with it. Its
// size is that of the colour, four doubles.
union AEGP_StreamVal2 {
    AEGP_ThreeDVal three_d;
    double one_d;
    AEGP_ColorVal color;
};

// ---- AEGP suites ----

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion5 5
struct AEGP_UtilitySuite5 {
    // The ID written here is the one to pass wherever a plugin_id is asked for.
    A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                   AEGP_PluginID* plugin_id);
};

#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
// The way from a command's effect_ref to the AEGP side: its layer, its camera, its time in the
// composition, and an effect reference from which parameter streams are made.
struct AEGP_PFInterfaceSuite1 {
    A_Err (*AEGP_GetEffectLayer)(PF_ProgPtr effect_ref, AEGP_LayerH* layer);
    // Each reference obtained is the caller's to give back through AEGP_DisposeEffect.
    A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effect);
    A_Err (*AEGP_ConvertEffectToCompTime)(PF_ProgPtr effect_ref, A_long what_time, A_u_long time_scale,
                                          A_Time* comp_time);
    // Succeeds with a null layer when the composition has no camera.
    A_Err (*AEGP_GetEffectCamera)(PF_ProgPtr effect_ref, const A_Time* comp_time, AEGP_LayerH* camera_layer);
};

#define kAEGPStreamSuite "AEGP Stream Suite"
#define kAEGPStreamSuiteVersion4 4
// Parameter streams are made from an effect reference and must be disposed one by one. Layer
// values are read straight from a layer handle, with no stream to dispose.
struct AEGP_StreamSuite4 {
    A_Err (*AEGP_GetNewEffectStreamByIndex)(AEGP_PluginID plugin_id, AEGP_EffectRefH effect, PF_ParamIndex index,
                                            AEGP_StreamRefH* stream);
    A_Err (*AEGP_DisposeStream)(AEGP_StreamRefH stream);
    A_Err (*AEGP_GetLayerStreamValue)(AEGP_LayerH layer, AEGP_LayerStream which, AEGP_LTimeMode time_mode,
                                      const A_Time* time, A_Boolean pre_expression, AEGP_StreamVal2* value,
                                      AEGP_StreamType* type);
};

#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion1 1
struct AEGP_EffectSuite1 {
    A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effect);
};

#define kAEGPDynamicStreamSuite "AEGP Dynamic Stream Suite"
#define kAEGPDynamicStreamSuiteVersion3 3
// To hide a parameter: get an effect reference, make the stream for its index, set the flag, then
// dispose of the stream and the effect.
struct AEGP_DynamicStreamSuite3 {
    A_Err (*AEGP_SetDynamicStreamFlag)(AEGP_StreamRefH stream, AEGP_DynStreamFlags one_flag, A_Boolean undoable,
                                       A_Boolean set);
};

#define kAEGPLayerSuite "AEGP Layer Suite"
#define kAEGPLayerSuiteVersion8 8
// Together these walk a composition: from a layer to its composition, then the count, then each
// layer from index 0, with the object type telling lights and cameras from the rest.
struct AEGP_LayerSuite8 {
    A_Err (*AEGP_GetLayerParentComp)(AEGP_LayerH layer, AEGP_CompH* comp);
    A_Err (*AEGP_GetCompNumLayers)(AEGP_CompH comp, A_long* num_layers);
    A_Err (*AEGP_GetCompLayerByIndex)(AEGP_CompH comp, A_long index, AEGP_LayerH* layer);
    A_Err (*AEGP_GetLayerObjectType)(AEGP_LayerH layer, AEGP_ObjectType* type);
};

#define kAEGPLightSuite "AEGP Light Suite"
#define kAEGPLightSuiteVersion2 2
// Check for AEGP_ObjectType_LIGHT first, as the host refuses other layers.
struct AEGP_LightSuite2 {
    A_Err (*AEGP_GetLightType)(AEGP_LayerH light_layer, AEGP_LightType* light_type);
};

}  // extern "C"
