// Our own definitions of the compositing host's effect interface: the records a
// host and an effect exchange, the command and error codes, flags and callbacks.
// Both sides of this project (the plug-in and the stand-in host) compile against
// this one header, so its layout is the contract between them.
#pragma once

#include <cstdint>

extern "C" {

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef unsigned char A_Boolean;
typedef uint64_t A_u_longlong;
typedef int32_t PF_Fixed;
typedef int32_t PF_ParamIndex;
typedef int32_t PF_Err;
typedef int32_t PF_Cmd;

// A handle is a reference to a block's address.
typedef void** PF_Handle;

// The host's opaque reference to one effect instance in one command.
struct PF_ProgressInfo;
typedef PF_ProgressInfo* PF_ProgPtr;

struct SPBasicSuite;

enum : PF_Err {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
    PF_Err_INVALID_INDEX = 513,
    PF_Err_BAD_CALLBACK_PARAM = 514,
    // What the host's progress callback answers when the user interrupts.
    PF_Interrupt_CANCEL = 515,
};

enum : PF_Cmd {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_RENDER = 11,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_EVENT = 15,
    PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
};

enum : A_long {
    PF_OutFlag_NONE = 0,
    PF_OutFlag_WIDE_TIME_INPUT = 1L << 1,
    PF_OutFlag_I_USE_SHUTTER_ANGLE = 1L << 19,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1L << 26,
    // The host shows out_data->return_msg as an error and treats the command as failed.
    PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1L << 27,
};

enum : A_long {
    PF_OutFlag2_NONE = 0,
    PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 1,
    PF_OutFlag2_I_USE_3D_CAMERA = 2,
    PF_OutFlag2_I_USE_3D_LIGHTS = 4,
};

enum : A_long { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA = 1, PF_Stage_BETA = 2, PF_Stage_RELEASE = 3 };

#define PF_VERSION(major, minor, fix, stage, build)                                            \
    ((((A_u_long)(major) & 0x7) << 19) | (((A_u_long)(minor) & 0xF) << 15) |                   \
     (((A_u_long)(fix) & 0xF) << 11) | (((A_u_long)(stage) & 0x3) << 9) | ((A_u_long)(build) & 0x1FF))

// Parameter kinds the effect registers.
typedef int32_t PF_ParamType;
enum : PF_ParamType {
    PF_Param_LAYER = 0,
    PF_Param_FIX_SLIDER = 1,
    PF_Param_CHECKBOX = 2,
    PF_Param_COLOR = 3,
    PF_Param_POPUP = 4,
    PF_Param_GROUP_START = 5,
    PF_Param_GROUP_END = 6,
};

typedef int32_t PF_ParamFlags;
enum : PF_ParamFlags { PF_ParamFlag_NONE = 0, PF_ParamFlag_SUPERVISE = 64 };

enum : A_long { PF_LayerDefault_NONE = 0, PF_LayerDefault_MYSELF = -1 };

enum { PF_MAX_EFFECT_PARAM_NAME_LEN = 31, PF_MAX_EFFECT_MSG_LEN = 255 };

struct PF_RationalScale {
    A_long num;
    A_u_long den;
};

struct PF_Point {
    A_long h, v;
};

struct PF_Rect {
    A_long left, top, right, bottom;
};

// 8-bit pixel in the host's order.
struct PF_Pixel {
    uint8_t alpha, red, green, blue;
};
typedef PF_Pixel* PF_PixelPtr;

// A layer world: rows `rowbytes` apart, top row first.
struct PF_LayerDef {
    void* reserved0;
    PF_PixelPtr data;
    A_long rowbytes;
    A_long width;
    A_long height;
    PF_Rect extent_hint;
    A_long world_flags;
    void* platform_ref;
    PF_RationalScale pix_aspect_ratio;
    void* reserved1;
};
typedef PF_LayerDef PF_EffectWorld;

struct PF_FixedSliderDef {
    PF_Fixed value;
    PF_Fixed valid_min, valid_max;
    PF_Fixed slider_min, slider_max;
    PF_Fixed dephault;
    A_short precision;
    A_short display_flags;
};

struct PF_CheckBoxDef {
    A_long value;
    A_long dephault;
    union {
        const A_char* nameptr;
    } u;
};

struct PF_ColorDef {
    PF_Pixel value;
    PF_Pixel dephault;
};

struct PF_PopupDef {
    A_long value;
    A_short num_choices;
    A_short dephault;
    union {
        const A_char* namesptr;
    } u;
};

union PF_ParamDefUnion {
    PF_LayerDef ld;
    PF_FixedSliderDef fd;
    PF_CheckBoxDef bd;
    PF_ColorDef cd;
    PF_PopupDef pd;
};

struct PF_ParamDef {
    struct {
        A_long id;  // the disk ID: the control's identity in saved projects
    } uu;
    A_long ui_flags;
    A_short ui_width;
    A_short ui_height;
    PF_ParamType param_type;
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    PF_ParamFlags flags;
    A_long reserved0;
    PF_ParamDefUnion u;
    // Layer parameters: the default layer choice (PF_LayerDefault_NONE or _MYSELF).
    A_long layer_default;
    A_long reserved1[4];
};
typedef PF_ParamDef* PF_ParamDefPtr;
typedef PF_ParamDefPtr* PF_ParamList;

struct PF_InteractCallbacks {
    PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                             A_u_long time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
    PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
    PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
};

struct PF_ANSICallbacks {
    // Copies a zero-terminated string; returns the number of characters copied.
    A_long (*strcpy)(A_char* dest, const A_char* src);
};

struct PF_UtilCallbacks {
    PF_ANSICallbacks ansi;
};

struct PF_InData {
    PF_InteractCallbacks inter;
    PF_UtilCallbacks* utils;
    PF_ProgPtr effect_ref;
    A_long version;
    A_long serial_num;
    A_long appl_id;
    A_long num_params;
    A_long what_cpu;
    A_long what_fpu;
    A_long current_time;
    A_long time_step;
    A_long total_time;
    A_long local_time_step;
    A_u_long time_scale;
    A_long field;
    PF_Fixed shutter_angle;  // open fraction of a frame, 16.16; 0 when motion blur is off
    A_long width;            // the layer's full-resolution size
    A_long height;
    PF_Rect extent_hint;
    A_long output_origin_x;
    A_long output_origin_y;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;
    A_long in_flags;
    PF_Handle global_data;
    PF_Handle sequence_data;
    PF_Handle frame_data;
    A_long start_sampL;
    A_long dur_sampL;
    A_long total_sampL;
    SPBasicSuite* pica_basicP;
    A_long pre_effect_source_origin_x;
    A_long pre_effect_source_origin_y;
    PF_Fixed shutter_phase;
};

struct PF_OutData {
    A_u_long my_version;
    A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
    PF_Handle global_data;
    A_long num_params;
    PF_Handle sequence_data;
    A_long flat_sdata_size;
    PF_Handle frame_data;
    A_long width;
    A_long height;
    PF_Point origin;
    A_long out_flags;
    A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
    A_long start_sampL;
    A_long dur_sampL;
    A_long out_flags2;
};

// The effect's one exported function.
typedef PF_Err (*PF_EntryPoint)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                PF_LayerDef* output, void* extra);

}  // extern "C"

#define PF_CHECKOUT_PARAM(IN_DATA, INDEX, TIME, STEP, SCALE, PARAM) \
    ((IN_DATA)->inter.checkout_param((IN_DATA)->effect_ref, (INDEX), (TIME), (STEP), (SCALE), (PARAM)))
#define PF_CHECKIN_PARAM(IN_DATA, PARAM) ((IN_DATA)->inter.checkin_param((IN_DATA)->effect_ref, (PARAM)))
#define PF_ADD_PARAM(IN_DATA, INDEX, DEF) ((IN_DATA)->inter.add_param((IN_DATA)->effect_ref, (INDEX), (DEF)))
#define PF_PROGRESS(IN_DATA, CURRENT, TOTAL) ((IN_DATA)->inter.progress((IN_DATA)->effect_ref, (CURRENT), (TOTAL)))
#define PF_STRCPY(IN_DATA, DEST, SRC) ((IN_DATA)->utils->ansi.strcpy((DEST), (SRC)))
