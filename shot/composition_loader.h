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

// Every sequence frame that rendering these composition frames reads exists and
// has a picture the host takes.
void checkFootageFrames(const CompositionFile& composition, const std::vector<int>& frames);

}  // namespace vshot
