// The members of one layer of a composition file, by layer type.
#pragma once

#include "composition/composition_model.h"
#include "composition/value_reader.h"

namespace vshot {

void readFootageLayer(const Reader& reader, const Json& layer, const std::string& baseDir, LayerEntry& entry);
void readCameraLayer(const Reader& reader, const Json& layer, const CompositionModel& composition, LayerEntry& entry);
void readLightLayer(const Reader& reader, const Json& layer, const CompositionModel& composition, LayerEntry& entry);

// Full path of `source` in the file's folder.
std::string resolvePath(const std::string& baseDir, const std::string& source);

}  // namespace vshot
