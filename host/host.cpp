// The host's life, the in-data it prepares for each command, and the commands.
#include <cmath>
#include <cstring>

#include "host/host_state.h"
#include "host/row_bands.h"
#include "hostapi/fixed_point.h"
#include "hostapi/record_layouts.h"

namespace vhost {

namespace {

// Set as the last step of a constructor, so one that throws earlier leaves the pointer as it was.
Host::State* gActive = nullptr;

// The effect API version this host implements, major in the high half.
constexpr A_long kApiVersion = (12 << 16) | 10;

}  // namespace

Host::State* activeState() { return gActive; }

// The reference handed to the effect is the State's own address, so it is only compared here, and
// not dereferenced.
Host::State* stateFor(PF_ProgPtr ref) { return gActive && ref == gActive->effectRef() ? gActive : nullptr; }

Host::Host() : state_(std::make_unique<State>()) {
    if (gActive) throw HostError("another host is already active in this process");
    state_->owner = this;
    resetParameters(*state_);
    gActive = state_.get();
}

Host::Host(const std::string& pluginPath) : state_(std::make_unique<State>()) {
    if (gActive) throw HostError("another host is already active in this process");
    // Loading comes before the host registers itself; if it throws, no destructor runs for this
    // Host, and the process can still create another.
    state_->library = PluginLibrary(pluginPath);
    state_->owner = this;
    resetParameters(*state_);
    gActive = state_.get();
}

Host::~Host() {
    State& s = *state_;
    // The set-down has to run while gActive still points here, because the handle functions the
    // effect may call find their host through it. The library is released later, with the state.
    if (s.library.loaded() && s.globalSetUp && !s.globalSetDown) {
        try {
            globalSetdown();
        } catch (...) {
            // Nothing sensible is left to do while the host goes away.
        }
    }
    if (gActive == state_.get()) gActive = nullptr;
}

bool Host::hasPlugin() const { return state_->library.loaded(); }

// Rebuilds everything a command reads: in-data, out-data, output world and parameter array. The
// checks that throw come before the in-data is cleared, so a refused render leaves the previous
// in-data, out-data and output in place.
void Host::prepare(PF_Cmd cmd, A_long time, int downsampleX, int downsampleY) {
    State& s = *state_;
    if (downsampleX < 1 || downsampleY < 1) throw HostError("downsampling factors must be 1 or more");

    // A global set-up called directly leaves its handle in the out-data.
    if (s.prepared && s.preparedCmd == PF_Cmd_GLOBAL_SETUP && s.out.global_data &&
        s.handles.count(s.out.global_data)) {
        // The map lookup before this keeps out a handle that has been disposed of since; the
        // handle is adopted just as runMain does after a set-up it sent itself.
        s.globalData = s.out.global_data;
        s.globalSetUp = true;
    }
    if (s.globalData && !s.handles.count(s.globalData)) s.globalData = nullptr;  // set down meanwhile
    if (cmd == PF_Cmd_PARAMS_SETUP) resetParameters(s);

    const A_u_long scale = timeScale();
    int width = 0, height = 0;
    // A zero time scale reads as second 0 instead of dividing by zero. With a scale of 3000, time
    // 1500 becomes 0.5 seconds.
    effectLayerSize(s, scale ? double(time) / double(scale) : 0.0, width, height);
    const bool sizeServed = width >= 1 && height >= 1 && width <= kMaxLayerSide && height <= kMaxLayerSide;
    // Only a render needs pixels; other commands (a set-down above all) still go through.
    if (!sizeServed && cmd == PF_Cmd_RENDER)
        throw HostError("layer size " + std::to_string(width) + " x " + std::to_string(height) +
                        " is outside 1 to " + std::to_string(kMaxLayerSide));
    // Beyond the layer's side the effect would see less than one pixel and draw nothing.
    if (cmd == PF_Cmd_RENDER && (downsampleX > width || downsampleY > height))
        throw HostError("downsampling 1/" + std::to_string(downsampleX) + " x 1/" + std::to_string(downsampleY) +
                        " leaves no pixel of the " + std::to_string(width) + " x " + std::to_string(height) +
                        " layer; the factors go up to " + std::to_string(width) + " and " + std::to_string(height));

    const Composition& comp = s.composition;
    std::memset(&s.in, 0, sizeof s.in);
    s.in.inter = interactCallbacks();
    // The table lives in the state because the in-data holds only a pointer to it, which must
    // outlast this function.
    s.utils = utilityCallbacks();
    s.in.utils = &s.utils;
    s.in.effect_ref = s.effectRef();
    s.in.version = kApiVersion;
    s.in.num_params = A_long(s.values.size());
    s.in.current_time = time;
    s.in.time_step = 100;
    s.in.local_time_step = 100;
    s.in.time_scale = scale;
    // One frame is 100 time units, so a duration of 2.5 frames gives 250.
    s.in.total_time = A_long(std::lround(comp.durationFrames * 100.0));
    // The angle is passed on as a share of a full turn: 180 degrees gives 0.5 before conversion.
    // Without motion blur it is 0, whatever angle is set.
    s.in.shutter_angle = comp.motionBlur ? fixedRounded(comp.shutterAngle / 360.0) : 0;
    s.in.width = width;
    s.in.height = height;
    s.in.extent_hint = {0, 0, width, height};
    s.in.downsample_x = {1, A_u_long(downsampleX)};
    s.in.downsample_y = {1, A_u_long(downsampleY)};
    s.in.pixel_aspect_ratio = comp.pixelAspect;
    s.in.global_data = s.globalData;
    s.in.pica_basicP = s.faults.noBasicSuite ? nullptr : basicSuite();

    // The global handle is carried across the clearing, as the out-data's other fields start from
    // zero for each prepared command.
    PF_Handle keptGlobal = s.out.global_data;
    std::memset(&s.out, 0, sizeof s.out);
    s.out.global_data = keptGlobal;

    s.dsx = downsampleX;
    s.dsy = downsampleY;
    // Only a render draws into the output: a full-size world for every other
    // command is only allocated, zeroed and dropped.
    const bool drawn = sizeServed && cmd == PF_Cmd_RENDER;
    // Sides round up: a 1081-pixel side at factor 2 gives 541, so the last odd pixel still has a
    // place. Replacing the pointer drops the host's hold on the previous output, so pixels of an
    // earlier render must be copied out before the next prepare.
    s.outputPixels = drawn ? makeWorld(downsampledSide(width, downsampleX), downsampledSide(height, downsampleY)) : makeWorld(0, 0);
    attachWorld(s.output, s.outputPixels.get(), comp.pixelAspect);

    s.inspectedWorlds.clear();
    // Comes after the time and the downsampling factors are stored, since parameter values and
    // layer worlds depend on both.
    refreshParamArray(s);
    s.prepared = true;
    s.preparedCmd = cmd;
    s.preparedTime = time;
}

namespace {

// The one path into the effect's entry point. It also tracks the global data's life: a set-up
// counts only when it returns no error and leaves a handle, which later commands then receive
// through prepare.
PF_Err runMain(Host& host, Host::State& s, PF_Cmd cmd, void* extra) {
    if (!s.library.loaded()) throw HostError("no effect library is loaded");
    PF_ParamDef** params = host.paramArray();
    const PF_Err err = s.library.entry()(cmd, &s.in, &s.out, params, &s.output, extra);
    if (cmd == PF_Cmd_GLOBAL_SETUP && err == PF_Err_NONE && s.out.global_data) {
        s.globalData = s.out.global_data;
        s.globalSetUp = true;
        s.globalSetDown = false;
    }
    // Whatever the effect returned, the set-down counts as done, so the destructor does not send a
    // second one. Clearing the out-data's handle keeps the next prepare from carrying it on.
    if (cmd == PF_Cmd_GLOBAL_SETDOWN) {
        s.globalSetDown = true;
        s.globalData = nullptr;
        s.out.global_data = nullptr;
    }
    return err;
}

}  // namespace

// Data prepared for another command is reused as it stands, including the output world: a render
// sent after preparing a different command gets a 0 x 0 output.
PF_Err Host::send(PF_Cmd cmd) {
    if (!state_->prepared) prepare(cmd, 0);
    return runMain(*this, *state_, cmd, nullptr);
}

PF_Err Host::globalSetup() {
    // Stays at the time last prepared, 0 on a new host, but the default factors put the
    // downsampling back to 1.
    prepare(PF_Cmd_GLOBAL_SETUP, state_->preparedTime);
    return runMain(*this, *state_, PF_Cmd_GLOBAL_SETUP, nullptr);
}

PF_Err Host::globalSetdown() {
    prepare(PF_Cmd_GLOBAL_SETDOWN, state_->preparedTime);
    return runMain(*this, *state_, PF_Cmd_GLOBAL_SETDOWN, nullptr);
}

PF_Err Host::about(std::string& text) {
    prepare(PF_Cmd_ABOUT, state_->preparedTime);
    const PF_Err err = runMain(*this, *state_, PF_Cmd_ABOUT, nullptr);
    // The length is bounded by the buffer, so a message that fills it without a terminator is
    // still read within its limits.
    text.assign(state_->out.return_msg, strnlen(state_->out.return_msg, sizeof state_->out.return_msg));
    return err;
}

PF_Err Host::paramsSetup() {
    prepare(PF_Cmd_PARAMS_SETUP, state_->preparedTime);
    return runMain(*this, *state_, PF_Cmd_PARAMS_SETUP, nullptr);
}

PF_Err Host::userChangedParam(int index) {
    prepare(PF_Cmd_USER_CHANGED_PARAM, state_->preparedTime);
    // The effect gets the address of this local, which is valid only until the call returns.
    A_long changed = index;  // the extra argument names the changed parameter
    return runMain(*this, *state_, PF_Cmd_USER_CHANGED_PARAM, &changed);
}

PF_Err Host::queryDynamicFlags() {
    prepare(PF_Cmd_QUERY_DYNAMIC_FLAGS, state_->preparedTime);
    return runMain(*this, *state_, PF_Cmd_QUERY_DYNAMIC_FLAGS, nullptr);
}

// Prepares, runs the effect, then copies the output world into `out`. The copy is made even when
// the effect returns an error, so callers must check the result before using the picture.
PF_Err Host::render(A_long time, int downsampleX, int downsampleY, Image& out, std::string& message) {
    State& s = *state_;
    prepare(PF_Cmd_RENDER, time, downsampleX, downsampleY);
    PF_Err err = runMain(*this, s, PF_Cmd_RENDER, nullptr);

    WorldBuffer& world = *s.outputPixels;
    out = Image::unset(world.width, world.height);
    const size_t rowBytes = size_t(world.width) * sizeof(PF_Pixel);
    if (rowBytes > 0)
        forRowBands(world.height, rowBytes, [&](int first, int end) {
            // Copied row by row because the world's rows are padded and the image's are not: at
            // width 100, row 2 starts at pixel 200 of the image but at byte 2 * rowbytes of the
            // world. Each row has its own destination, so bands do not overlap.
            for (int y = first; y < end; ++y)
                std::memcpy(out.pixels.data() + size_t(y) * size_t(world.width), world.row(y), rowBytes);
        });
    message.assign(s.out.return_msg, strnlen(s.out.return_msg, sizeof s.out.return_msg));
    // An effect can ask for its message to be shown as an error and still return none; that
    // becomes a failure here, while a real error code is passed on unchanged.
    if ((s.out.out_flags & PF_OutFlag_DISPLAY_ERROR_MESSAGE) && err == PF_Err_NONE)
        err = PF_Err_INTERNAL_STRUCT_DAMAGED;
    return err;
}

std::vector<uint8_t> Host::piplBytes() const {
    if (!state_->library.loaded()) throw HostError("no effect library is loaded");
    return state_->library.piplBytes();
}

// References into the live state: values preset through them reach the effect with send(), but the
// next prepare() overwrites them, except for the out-data's global handle.
PF_InData& Host::inData() { return state_->in; }
PF_OutData& Host::outData() { return state_->out; }
PF_LayerDef& Host::outputWorld() { return state_->output; }

}  // namespace vhost
