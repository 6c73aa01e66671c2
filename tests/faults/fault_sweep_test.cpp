// Every fault the host can inject, at every place it can strike, through the
// plug-in's global set-up, parameter set-up and renders of several shots. Each
// fault must fail its command with an error code, give back everything the
// command borrowed, and leave the next frame exactly as it would have been.
// The plug-in is reached only through its entry point, as a host reaches it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "host/host.h"

namespace {

// Controls by disk ID, the identity saved projects keep.
enum DiskId : A_long {
    kObjectType = 2,
    kUseCompositionCamera = 3,
    kAnchorX = 4,
    kAnchorY = 5,
    kRotationX = 7,
    kRotationY = 8,
    kTwistY = 17,
    kWrapX = 23,
    kCameraX = 154,
    kCameraY = 155,
    kCameraZ = 156,
    kInterestX = 159,
    kInterestY = 160,
    kEnableLayerDriver = 174,
    kDriverLayer = 179,
    kDepthOfField = 354,
    kFocalDistance = 355,
    kAperture = 356,
    kEnableDuplicate = 359,
    kDuplicateOffsetX = 362,
    kDuplicateEnd = 370,
    kEnableFog = 385,
    kFogStart = 386,
    kFogEnd = 387,
    kFogColor = 389,
    kEnableMotionBlur = 392,
    kMotionBlurQuality = 393,
    kUseCompositionMotionBlur = 395,
    kShutterAngle = 396,
    kUseCompositionLighting = 399,
};

// Object types as the "Object Type" popup numbers them.
enum ObjectType { kPoint = 1, kSphere = 2, kSurface = 3, kGrid = 4, kVerticalLines = 5 };

constexpr int kWidth = 96, kHeight = 64;
constexpr double kPi = 3.14159265358979323846;
constexpr A_long kFrameTime = 300;  // frame 3

int indexOf(const vhost::Host& host, A_long diskId) {
    const std::vector<PF_ParamDef>& defs = host.definitions();
    for (size_t i = 1; i < defs.size(); ++i)
        if (defs[i].uu.id == diskId) return int(i);
    throw std::logic_error("no control with disk ID " + std::to_string(diskId));
}

struct Controls {
    vhost::Host& host;
    void fixed(A_long id, double value) { host.setFixed(indexOf(host, id), value); }
    void popup(A_long id, int choice) { host.setPopup(indexOf(host, id), choice); }
    void checkbox(A_long id, bool on) { host.setCheckbox(indexOf(host, id), on); }
    // A slider moving by `perSecond` from `start`, so motion blur has motion to blur.
    void moving(A_long id, double start, double perSecond) {
        host.setAnimator(indexOf(host, id), [start, perSecond](PF_ParamDef& def, double seconds) {
            def.u.fd.value = PF_Fixed(std::lround((start + perSecond * seconds) * 65536.0));
        });
    }
};

// A picture with colour, alpha and brightness varying over it.
vhost::ImagePtr testPicture() {
    auto image = std::make_shared<vhost::Image>(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const auto alpha = uint8_t(x < 8 ? 0 : 128 + (x + y) % 128);
            const auto scale = [alpha](int v) { return uint8_t(v % 256 * alpha / 255); };
            image->at(x, y) = PF_Pixel{alpha, scale(x * 5), scale(y * 7), scale(255 - x * 2)};
        }
    return image;
}

struct Shot {
    const char* name;
    // Layers and composition settings, before any command.
    std::function<void(vhost::Composition&)> compose;
    // Control values, after the parameter set-up.
    std::function<void(Controls&)> configure;
};

// The effect's own camera looking at the layer's centre from where it sees the whole height.
void frameTheLayer(Controls& c) {
    c.fixed(kAnchorX, kWidth / 2.0);
    c.fixed(kAnchorY, kHeight / 2.0);
    c.fixed(kCameraX, kWidth / 2.0);
    c.fixed(kCameraY, kHeight / 2.0);
    c.fixed(kCameraZ, -(kHeight / 2.0) / std::tan(22.5 * kPi / 180.0));
    c.fixed(kInterestX, kWidth / 2.0);
    c.fixed(kInterestY, kHeight / 2.0);
}

void noExtraLayers(vhost::Composition&) {}

const Shot kShots[] = {
    {"Points", noExtraLayers,
     [](Controls& c) {
         frameTheLayer(c);
         c.popup(kObjectType, kPoint);
     }},
    {"SpheresWithCameraLightsAndMotionBlur",
     [](vhost::Composition& comp) {
         comp.motionBlur = true;
         comp.layers.insert(comp.layers.begin(),
                            {vhost::cameraLayer("camera", kWidth / 2.0, kHeight / 2.0, -150, kWidth / 2.0,
                                                kHeight / 2.0, 0, 150),
                             vhost::lightLayer("spot", AEGP_LightType_SPOT, 0, 0, -200, kWidth / 2.0, kHeight / 2.0,
                                               0, 1, 0.8, 0.6, 100, 60),
                             vhost::lightLayer("point", AEGP_LightType_POINT, kWidth, kHeight, -100, 0, 0, 0, 0.5,
                                               0.6, 1, 80, 90)});
         comp.effectLayer = 3;
     },
     [](Controls& c) {
         frameTheLayer(c);
         c.popup(kObjectType, kSphere);
         c.checkbox(kUseCompositionCamera, true);
         c.checkbox(kUseCompositionLighting, true);
         c.checkbox(kEnableMotionBlur, true);
         c.checkbox(kUseCompositionMotionBlur, true);
         c.fixed(kMotionBlurQuality, 3);
         c.moving(kRotationY, 0, 90);
     }},
    {"SurfaceWithFogAndDepthOfField", noExtraLayers,
     [](Controls& c) {
         frameTheLayer(c);
         c.popup(kObjectType, kSurface);
         c.checkbox(kUseCompositionCamera, false);
         c.fixed(kRotationX, 40);
         c.fixed(kWrapX, 30);
         c.checkbox(kEnableFog, true);
         c.fixed(kFogStart, 100);
         c.fixed(kFogEnd, 200);
         c.host.setColor(indexOf(c.host, kFogColor), PF_Pixel{255, 40, 90, 200});
         c.checkbox(kDepthOfField, true);
         c.fixed(kFocalDistance, 120);
         c.fixed(kAperture, 8);
     }},
    {"GridWithTheLayerDriver",
     [](vhost::Composition& comp) { comp.layers.push_back(vhost::footageLayer("driver", testPicture())); },
     [](Controls& c) {
         frameTheLayer(c);
         c.popup(kObjectType, kGrid);
         c.checkbox(kEnableLayerDriver, true);
         c.host.setLayer(indexOf(c.host, kDriverLayer), 1);
         c.fixed(kTwistY, 20);
     }},
    {"LinesWithCopies", noExtraLayers,
     [](Controls& c) {
         frameTheLayer(c);
         c.popup(kObjectType, kVerticalLines);
         c.checkbox(kEnableDuplicate, true);
         c.fixed(kDuplicateEnd, 3);
         c.fixed(kDuplicateOffsetX, 12);
         c.checkbox(kEnableMotionBlur, true);
         c.checkbox(kUseCompositionMotionBlur, false);
         c.fixed(kShutterAngle, 180);
         c.fixed(kMotionBlurQuality, 2);
         c.moving(kRotationX, 10, 60);
     }},
};

// One fault to inject, and what the command must return for it (0: any error).
struct Fault {
    std::string what;
    vhost::Faults faults;
    PF_Err expected = PF_Err_NONE;
    // A refused suite may instead cost only the showing and hiding of controls,
    // which never fails a render: then the frame is drawn in full regardless.
    bool mayCostOnlyVisibility = false;
};

// What a command borrowed and did not give back.
bool evenSince(const vhost::Balance& before, const vhost::Balance& after) {
    vhost::Balance d;
    d.suitesAcquired = after.suitesAcquired - before.suitesAcquired;
    d.suitesReleased = after.suitesReleased - before.suitesReleased;
    d.handlesAllocated = after.handlesAllocated - before.handlesAllocated;
    d.handlesDisposed = after.handlesDisposed - before.handlesDisposed;
    d.handlesLocked = after.handlesLocked - before.handlesLocked;
    d.handlesUnlocked = after.handlesUnlocked - before.handlesUnlocked;
    d.streamsMade = after.streamsMade - before.streamsMade;
    d.streamsDisposed = after.streamsDisposed - before.streamsDisposed;
    d.effectsMade = after.effectsMade - before.effectsMade;
    d.effectsDisposed = after.effectsDisposed - before.effectsDisposed;
    d.checkouts = after.checkouts - before.checkouts;
    d.checkins = after.checkins - before.checkins;
    return d.even();
}

// Every fault that can strike the calls a command made: the n-th add_param,
// the n-th handle allocation, the k-th progress call, each suite it acquired,
// and no basic suite at all.
std::vector<Fault> faultsFor(const std::vector<vhost::Call>& calls) {
    std::vector<Fault> faults;
    int addParams = 0, handles = 0, progress = 0;
    std::set<std::string> suites;
    for (const vhost::Call& call : calls) {
        if (call.name == "add_param") ++addParams;
        if (call.name == "host_new_handle") ++handles;
        if (call.name == "progress") ++progress;
        if (call.name == "AcquireSuite") suites.insert(call.text);
    }
    for (int n = 1; n <= addParams; ++n) {
        Fault f{"add_param " + std::to_string(n) + " refused", {}, PF_Err_OUT_OF_MEMORY};
        f.faults.addParamFailAt = n;
        faults.push_back(f);
    }
    for (int n = 1; n <= handles; ++n) {
        Fault f{"handle " + std::to_string(n) + " not allocated", {}};
        f.faults.handleFailAt = n;
        faults.push_back(f);
    }
    for (int k = 1; k <= progress; ++k) {
        Fault f{"interrupted at progress call " + std::to_string(k), {}, PF_Interrupt_CANCEL};
        f.faults.progressFailAt = k;
        faults.push_back(f);
    }
    for (const std::string& suite : suites) {
        Fault f{"\"" + suite + "\" refused", {}};
        f.faults.refusedSuites = {suite};
        f.mayCostOnlyVisibility = true;
        faults.push_back(f);
    }
    if (!suites.empty()) {
        Fault noBasic{"no basic suite", {}};
        noBasic.faults.noBasicSuite = true;
        faults.push_back(noBasic);
    }
    return faults;
}

std::string describe(const vhost::Image& a, const vhost::Image& b) {
    if (a.width != b.width || a.height != b.height) return "a frame of another size";
    size_t differ = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const PF_Pixel &p = a.pixels[i], &q = b.pixels[i];
        differ += p.alpha != q.alpha || p.red != q.red || p.green != q.green || p.blue != q.blue;
    }
    return std::to_string(differ) + " pixels differ";
}

bool samePixels(const vhost::Image& a, const vhost::Image& b) { return describe(a, b) == "0 pixels differ"; }

size_t coveredPixels(const vhost::Image& image) {
    size_t covered = 0;
    for (const PF_Pixel& p : image.pixels) covered += p.alpha != 0;
    return covered;
}

void PrintTo(const Shot& shot, std::ostream* os) { *os << shot.name; }

class FaultSweep : public ::testing::TestWithParam<Shot> {
protected:
    FaultSweep() : host(VOXTERA_PLUGIN_FILE) {
        useSingleLayer(host.composition());
        GetParam().compose(host.composition());
    }

    static void useSingleLayer(vhost::Composition& comp) {
        comp.width = kWidth;
        comp.height = kHeight;
        comp.frameRate = 25;
        comp.durationFrames = 10;
        comp.layers = {vhost::footageLayer("source", testPicture())};
        comp.effectLayer = 0;
    }

    void configure() {
        Controls controls{host};
        GetParam().configure(controls);
    }

    PF_Err render(vhost::Image& out) {
        std::string message;
        return host.render(kFrameTime, 1, 1, out, message);
    }

    // Set-up and one render without faults: the frame every later render must equal.
    void setUpAndRenderReference() {
        ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
        ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
        configure();
        ASSERT_EQ(render(reference), PF_Err_NONE);
        // A frame with nothing drawn would hide a wrong next frame.
        ASSERT_GT(coveredPixels(reference), size_t(kWidth * kHeight / 20)) << "the reference frame shows the shot";
    }

    // Runs `command` under each fault the calls of a clean run of it expose.
    // `check` then sees the host after the failed command, faults cleared.
    // `absorbed` says whether a command that succeeded despite a refused suite
    // lost nothing but the showing and hiding of controls.
    void sweep(const std::function<PF_Err()>& command, const std::function<void(const Fault&)>& check,
               const std::function<bool()>& absorbed = [] { return false; }) {
        host.clearCalls();
        const vhost::Balance cleanBefore = host.balance();
        ASSERT_EQ(command(), PF_Err_NONE) << "the command without faults";
        const std::vector<Fault> faults = faultsFor(host.calls());
        afterCleanRun();
        ASSERT_TRUE(evenSince(cleanBefore, host.balance())) << "the command without faults";
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(GetParam().name) + ": " + fault.what);
            host.clearCalls();
            host.faults() = fault.faults;
            const vhost::Balance before = host.balance();
            const PF_Err err = command();
            host.faults() = vhost::Faults{};
            if (fault.expected != PF_Err_NONE) {
                EXPECT_EQ(err, fault.expected);
            } else if (!(err == PF_Err_NONE && fault.mayCostOnlyVisibility && absorbed())) {
                EXPECT_NE(err, PF_Err_NONE);
            }
            EXPECT_TRUE(evenSince(before, host.balance())) << "something borrowed was not given back";
            check(fault);
            if (::testing::Test::HasFailure()) return;  // one fault's story is enough to read
        }
    }

    // The next frame after a failed command, and the set-down that must leave nothing borrowed.
    void expectReferenceFrame() {
        vhost::Image next;
        ASSERT_EQ(render(next), PF_Err_NONE) << "the next frame";
        EXPECT_TRUE(samePixels(next, reference)) << "the next frame: " << describe(next, reference);
    }

    std::function<void()> afterCleanRun = [] {};
    vhost::Host host;
    vhost::Image reference;
};

TEST_P(FaultSweep, GlobalSetup) {
    ASSERT_NO_FATAL_FAILURE(setUpAndRenderReference());
    ASSERT_EQ(host.globalSetdown(), PF_Err_NONE);
    afterCleanRun = [this] { ASSERT_EQ(host.globalSetdown(), PF_Err_NONE); };
    sweep([this] { return host.globalSetup(); },
          [this](const Fault&) {
              EXPECT_TRUE(host.balance().even()) << "a failed global set-up keeps nothing";
              ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
              ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
              configure();
              expectReferenceFrame();
              ASSERT_EQ(host.globalSetdown(), PF_Err_NONE);
              EXPECT_TRUE(host.balance().even());
          });
}

TEST_P(FaultSweep, ParameterSetup) {
    ASSERT_NO_FATAL_FAILURE(setUpAndRenderReference());
    sweep([this] { return host.paramsSetup(); },
          [this](const Fault&) {
              ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
              configure();
              expectReferenceFrame();
          });
    ASSERT_EQ(host.globalSetdown(), PF_Err_NONE);
    EXPECT_TRUE(host.balance().even());
}

TEST_P(FaultSweep, Render) {
    ASSERT_NO_FATAL_FAILURE(setUpAndRenderReference());
    vhost::Image failed;
    sweep([this, &failed] { return render(failed); }, [this](const Fault&) { expectReferenceFrame(); },
          [this, &failed] {
              return host.callsNamed("AEGP_SetDynamicStreamFlag").empty() && samePixels(failed, reference);
          });
    ASSERT_EQ(host.globalSetdown(), PF_Err_NONE);
    EXPECT_TRUE(host.balance().even());
}

INSTANTIATE_TEST_SUITE_P(Shots, FaultSweep, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& info) { return std::string(info.param.name); });

}  // namespace
