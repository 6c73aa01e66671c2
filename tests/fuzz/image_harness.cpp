// A picture file's bytes through the still loader (decode, premultiply) and
// through an image sequence's header probe and decode.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fuzz_input.h"
#include "media/footage_source.h"
#include "media/media_error.h"
#include "media/sequence_pattern.h"

namespace {

// A one-frame sequence in the scratch folder; frame 0 is the input.
vmedia::SequencePattern scratchSequence() {
    const char* dir = std::getenv("TMPDIR");
    const std::string name = std::string(dir && *dir ? dir : "/tmp") + "/voxtera-fuzz-" + std::to_string(getpid()) +
                             "-%04d.png";
    vmedia::SequencePattern pattern;
    std::string error;
    if (!vmedia::parseSequencePattern(name, pattern, error)) throw std::logic_error(error);
    return pattern;
}

}  // namespace

// The host's passes over rows run on threads; under coverage counting every
// thread bumps the same counters, which makes a tall picture take minutes. One
// thread checks the same code.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("LP_NUM_THREADS", "1", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const vmedia::SequencePattern sequence = scratchSequence();
    static const std::string path = vmedia::sequenceFileName(sequence, 0);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) return 0;
    try {
        const vmedia::FootageSourcePtr frames = vmedia::openImageSequence(sequence);
        frames->probe(0);
        frames->frameAt(0);
    } catch (const vmedia::ReadError&) {
    }
    try {
        vmedia::openStill(path)->frameAt(0);
    } catch (const vmedia::ReadError&) {
    }
    std::remove(path.c_str());
    return 0;
}
