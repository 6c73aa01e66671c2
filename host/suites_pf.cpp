// The basic suite that hands out the others, and the "PF World Transform Suite".
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "host/host_state.h"
#include "host/row_bands.h"

namespace vhost {

namespace {

PF_Err copyWorld(PF_ProgPtr ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* srcRect, PF_Rect* dstRect) {
    Host::State* s = activeState();
    if (!s) return PF_Err_BAD_CALLBACK_PARAM;
    record(*s, "copy",
           {src ? src->width : -1, src ? src->height : -1, dst ? dst->width : -1, dst ? dst->height : -1,
            srcRect != nullptr, dstRect != nullptr});
    if (ref != s->effectRef() || !src || !dst || !src->data || !dst->data) return PF_Err_BAD_CALLBACK_PARAM;
    // Only the overlap is copied, so a smaller source never reads past its rows.
    const A_long width = std::min(src->width, dst->width);
    const A_long height = std::min(src->height, dst->height);
    if (width <= 0 || height <= 0) return PF_Err_NONE;
    const size_t rowBytes = size_t(width) * sizeof(PF_Pixel);
    const auto* from = reinterpret_cast<const uint8_t*>(src->data);
    auto* to = reinterpret_cast<uint8_t*>(dst->data);
    auto copyRows = [&](int first, int end) {
        for (A_long y = first; y < end; ++y)
            std::memmove(to + ptrdiff_t(y) * dst->rowbytes, from + ptrdiff_t(y) * src->rowbytes, rowBytes);
    };
    // The effect copies its input into a fresh output world on every render:
    // in bands, so the world's first touches are spread too. Worlds that share
    // memory keep the one ordered pass memmove's overlap rules ask for.
    const auto span = [&](const uint8_t* at, A_long rowbytes) {
        const auto start = reinterpret_cast<std::uintptr_t>(at);
        const ptrdiff_t last = ptrdiff_t(height - 1) * rowbytes;
        return std::pair<std::uintptr_t, std::uintptr_t>(start + std::min<ptrdiff_t>(0, last),
                                                         start + std::max<ptrdiff_t>(0, last) + rowBytes);
    };
    const auto [fromStart, fromEnd] = span(from, src->rowbytes);
    const auto [toStart, toEnd] = span(to, dst->rowbytes);
    if (fromEnd <= toStart || toEnd <= fromStart) forRowBands(int(height), rowBytes, copyRows);
    else copyRows(0, int(height));
    return PF_Err_NONE;
}

SPErr acquireSuite(const char* name, int32_t version, const void** suite) {
    Host::State* s = activeState();
    if (!s) return kSPSuiteNotFoundError;
    const std::string wanted = name ? name : "";
    record(*s, "AcquireSuite", {version}, wanted);
    if (!suite || s->faults.refusedSuites.count(wanted)) return kSPSuiteNotFoundError;
    const void* found = pfSuite(wanted, version);
    if (!found) found = aegpSuite(wanted, version);
    if (!found) return kSPSuiteNotFoundError;
    *suite = found;
    ++s->balance.suitesAcquired;
    return kSPNoError;
}

SPErr releaseSuite(const char* name, int32_t version) {
    Host::State* s = activeState();
    if (!s) return kSPSuiteNotFoundError;
    const std::string released = name ? name : "";
    record(*s, "ReleaseSuite", {version}, released);
    if (!pfSuite(released, version) && !aegpSuite(released, version)) return kSPSuiteNotFoundError;
    ++s->balance.suitesReleased;
    return kSPNoError;
}

}  // namespace

const void* pfSuite(const std::string& name, int32_t version) {
    static const PF_WorldTransformSuite1 worldTransform{copyWorld};
    if (name == kPFHandleSuite && version == kPFHandleSuiteVersion1) return handleSuite();
    if (name == kPFWorldTransformSuite && version == kPFWorldTransformSuiteVersion1) return &worldTransform;
    return nullptr;
}

SPBasicSuite* basicSuite() {
    static SPBasicSuite suite{acquireSuite, releaseSuite};
    return &suite;
}

}  // namespace vhost
