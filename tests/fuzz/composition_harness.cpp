// A composition file's text through the loader, then the footage check of the
// first frames. Paths in it resolve in tests/fuzz/footage.
#include <string>
#include <vector>

#include "composition/composition_error.h"
#include "composition/composition_loader.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const vshot::ParamCatalog& catalog = vshot::paramCatalog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        vmedia::FootageCache footage;
        const vshot::CompositionRead read =
            vshot::parseCompositionText(text, "fuzz.json", VOXTERA_FUZZ_FOOTAGE_DIR, catalog, &footage);
        std::vector<int> frames;
        for (int frame = 0; frame < 3 && frame < read.composition.durationFrames; ++frame) frames.push_back(frame);
        vshot::checkFootageFrames(read.composition, read.locations, vshot::openFootage(read.composition, footage),
                                  frames);
    } catch (const vshot::CompositionError&) {
    }
    return 0;
}
