/*
 * Reads a look, from a file or from text, into a fit flag and a list of constant effect
 * parameters. The text is parsed and its positions located, then a first pass refuses what only a
 * composition may hold, and the shared effect readers do the rest. Failures to read the file or
 * handle its JSON leave as CompositionError.
 */
#include "composition/look_file.h"

#include "composition/composition_error.h"
#include "composition/composition_loader.h"
#include "composition/effect_reader.h"
#include "composition/value_reader.h"
#include "media/media_error.h"
#include "media/regular_file.h"

namespace vshot {

namespace {

Look readLookText(const std::string& text, const std::string& file, const ParamCatalog& catalog) {
    const JsonLocations locations = locateJson(text);
    const Reader reader{file, &locations, 0};
    const Json root = parseJsonText(reader, text, "a look");
    if (!root.is_object())
        fail(reader, "", "a look is an object of control values by settings field name, e.g. {\"objectType\": \"Sphere\"}");

    // The shared effect reader also serves compositions, so keys and layers must be refused before
    // it runs. Unknown field names with plain values pass through here and are left to
    // readEffectParams.
    for (auto it = root.begin(); it != root.end(); ++it) {
        if (it.key() == kFitKey) continue;
        const ParamInfo* info = findParam(catalog, it.key());
        if (info && info->kind == ParamKind::Layer)
            failAtKey(reader, it.key(),
                      "layers are not part of a look; `voxtera render` chooses them with --source-layer and "
                      "--driver-layer, a composition file by layer name");
        if (it.value().is_object())
            fail(reader, it.key(),
                 "a look holds one value a control; keys belong in a composition file's \"effect\"");
    }
    Look look;
    look.fit = readEffectFit(reader, root, "");
    // A look belongs to no composition, so an empty model is handed over.
    look.params = readEffectParams(reader, root, "", CompositionModel{}, catalog);
    return look;
}

}  // namespace

Look parseLookText(const std::string& text, const std::string& file, const ParamCatalog& catalog) {
    try {
        // Turns the JSON library's own exceptions into CompositionError, so callers need to catch
        // just one type for bad text.
        return readLookText(text, file, catalog);
    } catch (const Json::exception& e) {
        throw CompositionError(problemText(file, {}, "", "cannot read the look: " + jsonProblemText(e.what())));
    }
}

Look loadLookFile(const std::string& path, const ParamCatalog& catalog) {
    std::vector<uint8_t> bytes;
    try {
        bytes = vmedia::readRegularFile(path, path + ": cannot read the look: ");
    } catch (const vmedia::ReadError& e) {
        throw CompositionError(e.what());
    }
    return parseLookText(std::string(bytes.begin(), bytes.end()), path, catalog);
}

}  // namespace vshot
