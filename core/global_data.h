// The effect's global record, kept by the host between commands and shared by
// every instance of the effect.
#pragma once

#include "hostapi/suites.h"
#include "platform/gdi_wgl.h"

namespace vx {

class DibSection;

struct GlobalData {
    DibSection* offscreen;  // the surface of the render in progress
    HDC offscreenDC;
    HGLRC renderContext;
    AEGP_PluginID pluginId;
};

// The record behind the command's global-data handle, or null without one.
inline GlobalData* globalDataOf(const PF_InData* inData) {
    if (!inData || !inData->global_data || !*inData->global_data) return nullptr;
    return static_cast<GlobalData*>(*inData->global_data);
}

}  // namespace vx
