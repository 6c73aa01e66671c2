// Where `voxtera render` hands a composition file (.json) to the shot renderer.
#pragma once

#include <string>

#include "cli/render_command.h"

namespace vshot {

bool isCompositionFile(const std::string& path);

// Exit status 0, 1 or 130; throws vcli::BadInput for options that do not apply to
// a composition or a bad composition file.
int renderComposition(const std::string& pluginPath, const vcli::RenderOptions& options);

}  // namespace vshot
