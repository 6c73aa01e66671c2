// Reading a composition file: the whole file is checked before anything renders,
// and the first problem found is thrown as a CompositionError.
#pragma once

#include <string>
#include <vector>

#include "composition/composition_model.h"
#include "composition/footage.h"
#include "composition/json_locations.h"
#include "composition/param_catalog.h"
#include "composition/value_reader.h"

namespace vshot {

// A composition read from a text: the value, and apart from it where each of
// its values stands in the text, for messages.
struct CompositionRead {
    CompositionModel composition;
    JsonLocations locations;
};

// `footage`: where the footage the file names is opened to be checked, kept for
// the renderer (nullptr: opened for this reading alone).
CompositionRead loadCompositionFile(const std::string& path, const ParamCatalog& catalog,
                                    vmedia::FootageCache* footage = nullptr);
// `file` names the text in messages; paths in it are relative to `baseDir` ("" for
// the working folder).
CompositionRead parseCompositionText(const std::string& text, const std::string& file, const std::string& baseDir,
                                     const ParamCatalog& catalog, vmedia::FootageCache* footage = nullptr);
// A composition from a JSON value held in memory (the studio's document), checked
// as a file is; its messages name the place by path ("layers[0].effect.zoom").
CompositionModel compositionFromJson(const Json& root, const std::string& file, const std::string& baseDir,
                                    const ParamCatalog& catalog, vmedia::FootageCache& footage);

// The effect layer's picture with the shortest side over the frames rendered,
// which bounds the downsampling factor.
struct EffectPicture {
    int width = 0, height = 0;
    std::string name;  // "image PATH", or "composition" when the layer has no picture
};

// Parses a JSON text (comments allowed) read by `reader` (whose locations are the
// text's), refusing with a CompositionError at the place what the readers cannot
// take: malformed text, numbers beyond a double, nesting too deep, keys given
// twice. `kind` names the file in messages ("a composition file").
Json parseJsonText(const Reader& reader, const std::string& text, const std::string& kind);
// The same for a text whose members keep their order (the studio's documents
// and presets); `file` names it in messages.
nlohmann::ordered_json parseOrderedJsonText(const std::string& text, const std::string& file, const std::string& kind);
// The parser's message without its own prefix.
std::string jsonProblemText(const std::string& what);

// Every sequence frame that rendering these composition frames reads exists and
// has a picture the host takes.
EffectPicture checkFootageFrames(const CompositionModel& composition, const JsonLocations& locations,
                                 const LayerFootage& footage, const std::vector<int>& frames);

}  // namespace vshot
