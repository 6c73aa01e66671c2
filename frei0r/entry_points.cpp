// The frei0r calls, translated. Built twice: the filter (voxtera.so) and, with
// VOXTERA_FREI0R_DRIVEN, the mixer whose second input drives the grid
// (voxtera-driven.so). Nothing may escape into the host: a failure is told on
// stderr and the frame passes through.
// frei0r.h declares C functions without saying so.
extern "C" {
#include <frei0r.h>
}

#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "frei0r/effect_instance.h"

#ifndef VOXTERA_FREI0R_DRIVEN
// A build that defines nothing gets the filter.
#define VOXTERA_FREI0R_DRIVEN 0
#endif

namespace {

using vfrei0r::EffectInstance;
using vfrei0r::HostParam;
using vfrei0r::HostType;

constexpr bool kDriven = VOXTERA_FREI0R_DRIVEN != 0;

// Gives null for the look, which has no HostParam, and for indices out of range. The list leaves
// the look out, so host index 1 is element 0.
const HostParam* paramAt(int index) {
    if (index <= vfrei0r::kLookParam || index >= vfrei0r::hostParamCount()) return nullptr;
    return &vfrei0r::hostParams()[size_t(index - 1)];
}

void tell(const char* what, const std::exception& e) {
    std::fprintf(stderr, "voxtera (frei0r): %s: %s\n", what, e.what());
}

}  // namespace

extern "C" {

// Nothing is set up here; 1 tells the host that loading succeeded.
int f0r_init() { return 1; }

void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
    info->name = kDriven ? "Voxtera Driven" : "Voxtera";
    info->author = "Quellmark Media";
    // The type decides which call the host makes for a frame: f0r_update for a filter, f0r_update2
    // for a mixer with two inputs.
    info->plugin_type = kDriven ? F0R_PLUGIN_TYPE_MIXER2 : F0R_PLUGIN_TYPE_FILTER;
    info->color_model = F0R_COLOR_MODEL_RGBA8888;
    info->frei0r_version = FREI0R_MAJOR_VERSION;
    info->major_version = 2;
    info->minor_version = 0;
    // Counts the look as well, so valid indices run from 0 to one less than this.
    info->num_params = vfrei0r::hostParamCount();
    info->explanation = kDriven ? "Voxtera's 3-D points, spheres, surfaces and lines from the first input's pixels, "
                                  "driven by the second input"
                                : "Voxtera's 3-D points, spheres, surfaces and lines from the frame's pixels";
}

void f0r_get_param_info(f0r_param_info_t* info, int index) {
    if (index == vfrei0r::kLookParam) {
        info->name = "look";
        info->type = F0R_PARAM_STRING;
        info->explanation = "Path of a look file (voxtera params --export writes one), from the working folder; "
                            "empty for the defaults";
        return;
    }
    const HostParam* p = paramAt(index);
    // An unknown index leaves `info` as the host passed it.
    if (!p) return;
    info->name = p->control->field.name;
    // The number is handed to the host unchanged, so the HostType enumerators must keep the values
    // of frei0r's own parameter types.
    info->type = int(p->type);
    // The host receives a pointer into the parameter list, not a copy, so the list's strings must
    // stay alive and unchanged.
    info->explanation = p->explanation.c_str();
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
    try {
        // Checked while still unsigned, so the casts to int below cannot turn a huge size
        // negative. Null tells the host that no instance was made.
        if (width < 1 || height < 1 || width > unsigned(vhost::kMaxLayerSide) || height > unsigned(vhost::kMaxLayerSide)) {
            std::fprintf(stderr, "voxtera (frei0r): a %u x %u frame is outside 1 to %d pixels a side\n", width, height,
                         vhost::kMaxLayerSide);
            return nullptr;
        }
        // The host owns the instance until it passes it to f0r_destruct.
        return new EffectInstance(int(width), int(height), kDriven);
    } catch (const std::exception& e) {
        tell("cannot make an instance", e);
        return nullptr;
    }
}

void f0r_destruct(f0r_instance_t instance) {
    try {
        delete static_cast<EffectInstance*>(instance);
    } catch (const std::exception& e) {
        tell("releasing an instance", e);
    }
}

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (!instance || !param) return;
    EffectInstance& self = *static_cast<EffectInstance*>(instance);
    try {
        if (index == vfrei0r::kLookParam) {
            // A frei0r string parameter is a pointer to a char pointer, hence the extra
            // dereference. A null string counts as no look, and the path is copied, so the host
            // may reuse its buffer.
            const char* path = *static_cast<f0r_param_string*>(param);
            vfrei0r::setLookPath(self, path ? path : "");
            return;
        }
        const HostParam* p = paramAt(index);
        if (!p) return;
        // A colour fills all three numbers from floats; every other type is read as one double and
        // leaves the last two at 0.
        vfrei0r::HostValue value{0, 0, 0};
        if (p->type == HostType::Color) {
            const f0r_param_color& c = *static_cast<f0r_param_color*>(param);
            value = {c.r, c.g, c.b};
        } else {
            value[0] = *static_cast<f0r_param_double*>(param);
        }
        // Passes on the host's index, look included; setHostValue subtracts the 1 itself.
        vfrei0r::setHostValue(self, index, value);
    } catch (const std::exception& e) {
        tell("setting a parameter", e);
    }
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int index) {
    if (!instance || !param) return;
    EffectInstance& self = *static_cast<EffectInstance*>(instance);
    // The string handed back belongs to the instance and holds only until the look path changes or
    // the instance is destroyed. The const_cast is there because frei0r's string type is not
    // const; the host must not write through it.
    if (index == vfrei0r::kLookParam) {
        *static_cast<f0r_param_string*>(param) = const_cast<char*>(self.look.path.c_str());
        return;
    }
    const HostParam* p = paramAt(index);
    if (!p) return;
    // This is the stored value, so after an out-of-range set the host reads back the clamped
    // number.
    const vfrei0r::HostValue& value = self.values[size_t(index - 1)];
    if (p->type == HostType::Color) {
        f0r_param_color& c = *static_cast<f0r_param_color*>(param);
        c.r = float(value[0]);
        c.g = float(value[1]);
        c.b = float(value[2]);
    } else {
        *static_cast<f0r_param_double*>(param) = value[0];
    }
}

void f0r_update(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe) {
    if (!instance || !inframe || !outframe) return;
    // The pixels are passed on as bytes, so the channels are taken in memory order whatever the
    // machine's byte order. A filter has no second input, hence the null driver.
    vfrei0r::renderInto(*static_cast<EffectInstance*>(instance), time, reinterpret_cast<const uint8_t*>(inframe),
                        nullptr, reinterpret_cast<uint8_t*>(outframe));
}

void f0r_update2(f0r_instance_t instance, double time, const uint32_t* inframe1, const uint32_t* inframe2,
                 const uint32_t* /*inframe3*/, uint32_t* outframe) {
    // inframe2 is not required: when it is null, the frame is rendered without a driver layer.
    if (!instance || !inframe1 || !outframe) return;
    vfrei0r::renderInto(*static_cast<EffectInstance*>(instance), time, reinterpret_cast<const uint8_t*>(inframe1),
                        reinterpret_cast<const uint8_t*>(inframe2), reinterpret_cast<uint8_t*>(outframe));
}

}  // extern "C"
