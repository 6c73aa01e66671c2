// What one render borrows, each given back on every exit, exceptions included.
#pragma once

#include <cstddef>

#include "core/global_data.h"
#include "hostapi/suites.h"
#include "params/effect_settings.h"
#include "platform/gdi_wgl.h"

namespace vx {

// in_data->current_time moves during motion blur; it is the frame's time again when the render ends.
class FrameTimeRestore {
public:
    explicit FrameTimeRestore(PF_InData* inData) : inData_(inData), frameTime_(inData->current_time) {}
    ~FrameTimeRestore() { inData_->current_time = frameTime_; }
    FrameTimeRestore(const FrameTimeRestore&) = delete;
    FrameTimeRestore& operator=(const FrameTimeRestore&) = delete;
    A_long frameTime() const { return frameTime_; }

private:
    PF_InData* inData_;
    A_long frameTime_;
};

// The offscreen surface and rendering context, recorded in GlobalData while
// they exist, and the context that was current before.
class RenderSurface {
public:
    explicit RenderSurface(GlobalData& global) : global_(global) {}
    ~RenderSurface() { release(); }
    RenderSurface(const RenderSurface&) = delete;
    RenderSurface& operator=(const RenderSurface&) = delete;

    void create(A_long width, A_long height);
    void notePrevious();
    bool makeCurrent();
    // Previous context current again, context and surface deleted, fields cleared. Repeatable.
    void release();
    // After a pass that ended early: context and surface deleted, then the previous
    // context current again, in that order.
    void abandon();

    HDC previousDC = nullptr;
    HGLRC previousContext = nullptr;

private:
    void clearFields();

    GlobalData& global_;
    bool previousNoted_ = false;
};

// The parameter records a sub-frame checked out, handed back exactly once.
class ParamsOnLoan {
public:
    ParamsOnLoan(PF_InData* inData, PF_ParamDef** slots) : inData_(inData), slots_(slots) {
        checkoutAllParams(inData_, slots_);
    }
    ~ParamsOnLoan() { giveBack(); }
    ParamsOnLoan(const ParamsOnLoan&) = delete;
    ParamsOnLoan& operator=(const ParamsOnLoan&) = delete;
    void giveBack() {
        if (!out_) return;
        out_ = false;
        checkinAllParams(inData_, slots_);
    }

private:
    PF_InData* inData_;
    PF_ParamDef** slots_;
    bool out_ = true;
};

}  // namespace vx
