// The host's inner record, shared by the files that serve the effect's calls.
#pragma once

#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/handle_memory.h"
#include "host/host.h"
#include "host/plugin_library.h"
#include "params/choices.h"

namespace vhost {

// Pixels the host lends the effect as a layer world. Rows are padded beyond
// width * 4 so that an effect that ignores rowbytes shows it.
// Bytes of a world, allocated without a clearing pass: the kernel's fresh pages
// are zero already, so a cleared world costs no write of its own.
class WorldBytes {
public:
    static WorldBytes zeroed(size_t size);
    static WorldBytes unset(size_t size);  // every byte to be written by its maker
    uint8_t* data() { return bytes_.get(); }
    const uint8_t* data() const { return bytes_.get(); }
    size_t size() const { return size_; }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> bytes_;
    size_t size_ = 0;
};

struct WorldBuffer {
    int width = 0;
    int height = 0;
    A_long rowbytes = 0;
    WorldBytes bytes;
    PF_Pixel* row(int y) { return reinterpret_cast<PF_Pixel*>(bytes.data() + size_t(y) * size_t(rowbytes)); }
};
using WorldPtr = std::shared_ptr<WorldBuffer>;

A_long paddedRowbytes(int width);
WorldPtr makeWorld(int width, int height);  // cleared to 0
// side / factor rounded up, without overflow for any factor; 0 when either is below 1.
int downsampledSide(int side, int factor);
// Point-sampled at 1/dsx, 1/dsy; null when the picture has no usable pixels.
WorldPtr downsampledWorld(const Image& image, int dsx, int dsy);
// Points `ld` at `world`; no world gives data == nullptr and size 0.
void attachWorld(PF_LayerDef& ld, WorldBuffer* world, PF_RationalScale pixelAspect);

// A layer world made from a picture, kept while the picture lives elsewhere: every
// command and checkout of a frame, and every frame of a still, lends the same
// pixels, so they are copied once instead of once a lending. Effects only read
// their layers, as in any host, whose cached frames are lent the same way.
struct LentWorld {
    std::weak_ptr<const Image> picture;
    int dsx = 1, dsy = 1;
    WorldPtr world;
};
constexpr size_t kLentWorldsKept = 4;

// A block the handle suite handed out; the handle is the address of `block`.
struct HandleRecord {
    void* block = nullptr;
    HandleBlock bytes;
    A_u_longlong size = 0;
};

// A parameter record the effect has checked out and not yet checked in.
struct Loan {
    int index = 0;
    WorldPtr world;
};

// Parameter indices whose streams the AEGP suites answer even before (or without)
// a full registration: the input layer and the 166 of a complete set.
constexpr size_t kStreamIndices = vx::kParamCount;

struct Host::State {
    Host* owner = nullptr;
    PluginLibrary library;

    Composition composition;
    Faults faults;
    std::vector<Call> calls;
    bool recordingCalls = true;
    Balance balance;
    int addParamCalls = 0, progressCalls = 0, handleCalls = 0;  // since the record was last cleared

    // ---- the command being served ----
    PF_InData in{};
    PF_OutData out{};
    PF_UtilCallbacks utils{};
    PF_Cmd preparedCmd = -1;
    bool prepared = false;
    A_long preparedTime = 0;
    int dsx = 1, dsy = 1;
    PF_Handle globalData = nullptr;
    bool globalSetUp = false, globalSetDown = false;
    PF_LayerDef output{};
    WorldPtr outputPixels;

    // ---- parameters; index 0 is the input layer ----
    std::vector<PF_ParamDef> definitions;
    std::vector<std::string> choiceStrings;
    std::deque<std::string> ownedStrings;  // stable storage the stored definitions point into
    std::vector<PF_ParamDef> values;
    std::vector<bool> hidden;  // at least kStreamIndices entries
    std::map<int, int> layerChoice;  // parameter index -> composition layer (-1: none)
    std::map<int, ParamAnimator> animators;

    std::vector<PF_ParamDef> arrayRecords;
    std::vector<PF_ParamDef*> arrayPointers;
    std::vector<WorldPtr> arrayWorlds;
    bool arrayStale = true;
    std::vector<WorldPtr> inspectedWorlds;  // behind valueAt results
    std::deque<LentWorld> lentWorlds;  // the latest first
    std::multimap<const PF_ParamDef*, Loan> loans;

    // ---- suites ----
    std::map<PF_Handle, std::unique_ptr<HandleRecord>> handles;
    SpareBlocks spareBlocks;
    std::map<intptr_t, int> streams;  // stream id -> parameter index
    std::map<intptr_t, bool> effects;
    intptr_t nextAegpId = 1;

    PF_ProgPtr effectRef() { return reinterpret_cast<PF_ProgPtr>(this); }
};

// The state of the one live host (null when none); the suites' functions carry
// no context of their own.
Host::State* activeState();
// The active state if `ref` is its effect reference, else null.
Host::State* stateFor(PF_ProgPtr ref);

void record(Host::State& s, const char* name, std::vector<int64_t> args = {}, std::string text = {});

// Callback tables served in the in-data.
PF_InteractCallbacks interactCallbacks();
PF_UtilCallbacks utilityCallbacks();
SPBasicSuite* basicSuite();

// ---- parameters ----
void resetParameters(Host::State& s);
// Which composition layer a layer parameter shows (-1: none).
int layerFor(const Host::State& s, int index);
// The parameter at `time` in units of `scale`, at the prepared downsampling; the
// world behind a layer parameter goes to `world`.
PF_ParamDef parameterAt(Host::State& s, int index, A_long time, A_u_long scale, WorldPtr& world);
void refreshParamArray(Host::State& s);

// ---- composition ----
// The composition layer's picture at `seconds` (null: none).
ImagePtr layerPicture(const Host::State& s, int compositionLayer, double seconds);
// Full-resolution size of the effect layer at `seconds`.
void effectLayerSize(const Host::State& s, double seconds, int& width, int& height);

// ---- suites served through the basic suite (null: not served) ----
const PF_HandleSuite1* handleSuite();
const void* pfSuite(const std::string& name, int32_t version);
const void* aegpSuite(const std::string& name, int32_t version);

}  // namespace vhost
