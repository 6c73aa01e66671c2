/*
 * Hands out host suites through a cache indexed by Which: acquireSuite keeps each pointer it
 * obtains, and releaseAllSuites gives back the ones kept. kSuiteNames shares that index, so its
 * order and the enum's must change together.
 */
#include "core/suite_handler.h"

#include "hostapi/record_layouts.h"

namespace vx {

namespace {
struct SuiteName {
    const char* name;
    int32_t version;
};
// In the order of SuiteHandler::Which.
constexpr SuiteName kSuiteNames[] = {
    {kPFHandleSuite, kPFHandleSuiteVersion1},
    {kPFWorldTransformSuite, kPFWorldTransformSuiteVersion1},
    {kAEGPUtilitySuite, kAEGPUtilitySuiteVersion5},
    {kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1},
    {kAEGPStreamSuite, kAEGPStreamSuiteVersion4},
    {kAEGPEffectSuite, kAEGPEffectSuiteVersion1},
    {kAEGPDynamicStreamSuite, kAEGPDynamicStreamSuiteVersion3},
    {kAEGPLayerSuite, kAEGPLayerSuiteVersion8},
    {kAEGPLightSuite, kAEGPLightSuiteVersion2},
};
}  // namespace

SuiteHandler::SuiteHandler(SPBasicSuite* basic) : basic_(basic) {
    // Later calls rely on this test of both function pointers. The destructor does not run after a
    // throw from here.
    if (!basic_ || !basic_->AcquireSuite || !basic_->ReleaseSuite) throw SuiteUnavailable("basic suite");
}

SuiteHandler::~SuiteHandler() { releaseAllSuites(); }

const void* SuiteHandler::acquireSuite(Which which) {
    if (suites_[which]) return suites_[which];
    const void* suite = nullptr;
    const SuiteName& id = kSuiteNames[which];
    SPErr err = basic_->AcquireSuite(id.name, id.version, &suite);
    if (err != kSPNoError || !suite) {
        // A refusal that still handed something out must not leak it.
        if (err == kSPNoError) basic_->ReleaseSuite(id.name, id.version);
        throw SuiteUnavailable(id.name);
    }
    // Stored only on success, so a refused suite is asked for again next time.
    suites_[which] = suite;
    return suite;
}

void SuiteHandler::releaseAllSuites() {
    for (int i = 0; i < kCount; ++i) {
        if (!suites_[i]) continue;
        // Cleared first, so a repeated call releases nothing twice.
        suites_[i] = nullptr;
        basic_->ReleaseSuite(kSuiteNames[i].name, kSuiteNames[i].version);
    }
}

}  // namespace vx
