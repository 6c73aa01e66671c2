// A shot never writes over what it reads: an output that is, by real path, the
// composition file, a footage file or sequence frame, a look or a layer picture
// is refused before anything renders.
#pragma once

#include <string>
#include <vector>

#include "composition/composition_model.h"
#include "media/sequence_pattern.h"

namespace vshot {

struct ShotInput {
    std::string role;               // "the composition file", "footage of layer \"Plate\"", ...
    vmedia::SequencePattern files;  // one file, or every frame of a sequence
};

ShotInput inputFile(const std::string& role, const std::string& path);
// The composition file (when named) and every footage layer's file or frames.
std::vector<ShotInput> compositionInputs(const CompositionModel& file, const std::string& compositionPath);

// "" when no output name is one of the inputs, else a message naming both.
std::string outputOverInput(const std::vector<std::string>& outputs, const std::vector<ShotInput>& inputs);

}  // namespace vshot
