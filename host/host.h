// The stand-in compositing host: loads the effect library by path, serves every
// command, callback and suite the effect asks for, keeps the effect instance's
// parameters with their values over time, the composition's layers, camera and
// lights, and, for tests, a record of every call, the balance of what was
// borrowed, and faults injected on request.
//
// One Host is active per process at a time: the basic suite's functions carry no
// context of their own, so they reach the active host through a process-wide
// pointer. A Host without a plug-in path serves the same in-data, so tests can
// call the effect's functions directly.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "hostapi/effect_api.h"
#include "hostapi/suites.h"

namespace vhost {

struct HostError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Largest layer or output side the host accepts, in pixels.
constexpr int kMaxLayerSide = 16384;

// Elements a resize adds are left unset, not cleared: a picture's maker writes
// every pixel, and clearing fresh pages first costs as much as the writing.
template <typename T>
struct UnsetOnResize : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnsetOnResize<U>;
    };
    UnsetOnResize() = default;
    template <typename U>
    UnsetOnResize(const UnsetOnResize<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible<U>::value) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Pixels as the host keeps them: 8-bit alpha, red, green, blue, colour premultiplied
// by alpha, top row first, `width` pixels a row.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<PF_Pixel, UnsetOnResize<PF_Pixel>> pixels;

    Image() = default;
    Image(int w, int h, PF_Pixel fill = {0, 0, 0, 0}) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}
    // Every pixel to be written by its maker.
    static Image unset(int w, int h) {
        Image image;
        image.width = w;
        image.height = h;
        image.pixels.resize(size_t(w) * size_t(h));
        return image;
    }
    PF_Pixel& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    const PF_Pixel& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
using ImagePtr = std::shared_ptr<const Image>;

// A stream's value at a composition time in seconds.
using StreamFn = std::function<AEGP_StreamVal2(double seconds)>;
// A footage layer's picture at a composition time in seconds (null: no pixels).
using FootageFn = std::function<ImagePtr(double seconds)>;

StreamFn constantStream(double value);
StreamFn constantStream(double x, double y, double z);
StreamFn constantColorStream(double red, double green, double blue);

enum class BlendingMode { Normal, Add, Screen, Multiply };

struct Layer {
    std::string name;
    AEGP_ObjectType objectType = AEGP_ObjectType_AV;
    AEGP_LightType lightType = AEGP_LightType_POINT;  // lights only
    // Streams a camera or light delivers; a stream not listed fails its query.
    std::map<AEGP_LayerStream, StreamFn> streams;
    FootageFn footage;  // AV layers
    // How an AV layer reaches the composition's frame (Host::renderFrame). The
    // effect reads a layer whatever these say.
    bool visible = true;
    BlendingMode blending = BlendingMode::Normal;
    StreamFn opacity;  // percent, 0 to 100; none: 100
    // The layer shows from inPoint up to, not including, outPoint (seconds).
    double inPoint = -std::numeric_limits<double>::infinity();
    double outPoint = std::numeric_limits<double>::infinity();
};

// Builders for tests and the command line.
Layer footageLayer(const std::string& name, ImagePtr image);
Layer cameraLayer(const std::string& name, double px, double py, double pz, double poiX, double poiY, double poiZ,
                  double zoom);
Layer lightLayer(const std::string& name, AEGP_LightType type, double px, double py, double pz, double poiX,
                 double poiY, double poiZ, double red, double green, double blue, double intensity,
                 double coneAngle);

struct Composition {
    int width = 720;
    int height = 480;
    double frameRate = 30;
    double durationFrames = 1;
    PF_RationalScale pixelAspect{1, 1};
    bool motionBlur = false;
    double shutterAngle = 180;  // degrees
    std::vector<Layer> layers;  // top to bottom
    int effectLayer = -1;       // index of the layer the effect is applied to
};

// One call the effect made of the host, with its arguments. Names and args:
//   add_param {index, param_type, disk id} text = name; strcpy {} text = source;
//   checkout_param {index, time, step, scale}; checkin_param {index checked out, or -1};
//   progress {current, total}; AcquireSuite / ReleaseSuite {version} text = suite name;
//   host_new_handle {size}; host_lock_handle, host_unlock_handle, host_dispose_handle,
//   host_get_handle_size {}; copy {src width, src height, dst width, dst height, src rect?, dst rect?};
//   AEGP_RegisterWithAEGP {} text = plug-in name; AEGP_GetNewEffectForEffect {plug-in id};
//   AEGP_GetNewEffectStreamByIndex {plug-in id, index}; AEGP_DisposeStream {index};
//   AEGP_SetDynamicStreamFlag {index, flag, undoable, set}; AEGP_ConvertEffectToCompTime {time, scale};
//   AEGP_GetEffectCamera {time, scale}; AEGP_GetLayerStreamValue {layer, stream, mode, time, scale, pre};
//   AEGP_GetLayerParentComp, AEGP_GetLayerObjectType, AEGP_GetLightType {layer};
//   AEGP_GetCompLayerByIndex {index}; AEGP_GetEffectLayer, AEGP_GetCompNumLayers, AEGP_DisposeEffect {}.
// Layers are given as their composition index (0 = top), -1 for a handle the host does not know.
struct Call {
    std::string name;           // e.g. "add_param", "AcquireSuite", "AEGP_SetDynamicStreamFlag"
    std::vector<int64_t> args;  // integer arguments in call order
    std::string text;           // a string argument (suite name, plug-in name), if any
};

struct Balance {
    int suitesAcquired = 0, suitesReleased = 0;
    int handlesAllocated = 0, handlesDisposed = 0, handlesLocked = 0, handlesUnlocked = 0;
    int streamsMade = 0, streamsDisposed = 0;
    int effectsMade = 0, effectsDisposed = 0;
    int checkouts = 0, checkins = 0;
    bool even() const {
        return suitesAcquired == suitesReleased && handlesAllocated == handlesDisposed &&
               handlesLocked == handlesUnlocked && streamsMade == streamsDisposed &&
               effectsMade == effectsDisposed && checkouts == checkins;
    }
};

// The n-th call counts from the host's creation or the last clearCalls().
struct Faults {
    std::set<std::string> refusedSuites;  // AcquireSuite of these names fails
    bool noBasicSuite = false;            // in_data->pica_basicP is null
    int addParamFailAt = 0;               // the n-th add_param (1-based) returns addParamCode
    PF_Err addParamCode = PF_Err_OUT_OF_MEMORY;
    int handleFailAt = 0;                 // the n-th host_new_handle (1-based) returns null
    int progressFailAt = 0;               // the k-th progress call (1-based) returns progressCode
    PF_Err progressCode = PF_Interrupt_CANCEL;
};

// Per-index value over time: fills the value part of `def` for composition time `seconds`.
using ParamAnimator = std::function<void(PF_ParamDef& def, double seconds)>;

class Host {
public:
    Host();                                       // no plug-in: serves in-data for direct calls
    explicit Host(const std::string& pluginPath);  // dlopen + dlsym("main"); throws HostError
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool hasPlugin() const;

    // ---- commands (through the loaded plug-in's main) ----
    // Any command with the in/out data as they stand (prepared by the last prepare(),
    // which send() calls only when nothing was prepared yet), so a test can preset them.
    PF_Err send(PF_Cmd cmd);
    PF_Err globalSetup();
    PF_Err globalSetdown();
    PF_Err about(std::string& text);
    PF_Err paramsSetup();
    PF_Err userChangedParam(int index);
    PF_Err queryDynamicFlags();

    // Renders the effect layer at `time` (in the host's time units) into `out`
    // (host order, premultiplied). `message` receives out_data->return_msg.
    PF_Err render(A_long time, int downsampleX, int downsampleY, Image& out, std::string& message);
    // The composition's frame at `time`: every visible AV layer that shows then,
    // the effect layer as the effect renders it, blended from the bottom layer up,
    // each untransformed layer centred in the frame, over transparent black.
    // The effect renders only when its layer shows; its error ends the frame.
    PF_Err renderFrame(A_long time, int downsample, Image& out, std::string& message);

    // ---- the PiPL read from the loaded library's file ----
    std::vector<uint8_t> piplBytes() const;

    // ---- parameters ----
    // Definitions as registered through add_param, index 1..166 (index 0 is the input layer).
    const std::vector<PF_ParamDef>& definitions() const;
    // Copies of the popup choice strings registered with each definition ("" for others).
    const std::vector<std::string>& choiceStrings() const;
    bool hidden(int index) const;
    void setFixed(int index, double value);
    void setPopup(int index, int choice);
    void setCheckbox(int index, bool on);
    void setColor(int index, PF_Pixel color);
    void setLayer(int index, int compositionLayer);  // -1: no layer
    void setAnimator(int index, ParamAnimator animator);
    // The parameter as the effect would receive it at `time`.
    PF_ParamDef valueAt(int index, A_long time) const;

    // ---- composition ----
    Composition& composition();
    const Composition& composition() const;
    // Time base: time_scale = frame rate x 100, one frame = 100 units.
    A_u_long timeScale() const;
    A_long frameTime(double frame) const;

    // ---- what a command sees (valid between commands, for direct calls) ----
    PF_InData& inData();
    PF_OutData& outData();
    // kParamCount entries (more if more were registered), values at inData().current_time;
    // rebuilt only after a set*/setAnimator/composition() change since the last prepare().
    PF_ParamDef** paramArray();
    PF_LayerDef& outputWorld();
    // Prepares in/out data, parameters and output world for a command at `time`.
    // PF_Cmd_PARAMS_SETUP starts the definitions afresh (only the input layer).
    void prepare(PF_Cmd cmd, A_long time = 0, int downsampleX = 1, int downsampleY = 1);

    // ---- record, balance and faults ----
    // The record of calls is on from creation, for tests; a front that renders
    // frame after frame turns it off, or it grows by every call of every frame.
    // The balance and the faults' call counts keep counting either way.
    void recordCalls(bool on);
    const std::vector<Call>& calls() const;
    std::vector<Call> callsNamed(const std::string& name) const;
    void clearCalls();
    Balance balance() const;
    Faults& faults();

    // Called on every progress call; a nonzero answer interrupts the effect.
    std::function<PF_Err(A_long current, A_long total)> onProgress;

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace vhost
