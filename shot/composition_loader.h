// Reading a composition file: the whole file is checked before anything renders,
// and the first problem found is thrown as a CompositionError.
#pragma once

#include <string>
#include <vector>

#include "shot/composition_model.h"
#include "shot/param_catalog.h"

namespace vshot {

CompositionFile loadCompositionFile(const std::string& path, const ParamCatalog& catalog);
// `file` names the text in messages; paths in it are relative to `baseDir` ("" for
// the working folder).
CompositionFile parseCompositionText(const std::string& text, const std::string& file, const std::string& baseDir,
                                     const ParamCatalog& catalog);

// The effect layer's picture with the shortest side over the frames rendered,
// which bounds the downsampling factor.
struct EffectPicture {
    int width = 0, height = 0;
    std::string name;  // "image PATH", or "composition" when the layer has no picture
};

// Every sequence frame that rendering these composition frames reads exists and
// has a picture the host takes.
EffectPicture checkFootageFrames(const CompositionFile& composition, const std::vector<int>& frames);

}  // namespace vshot
