/*
 * Turns the JSON text of a look, one object of control values, into a Look holding a fit and
 * effect parameters. loadLookFile reads the file whole and passes its text on to parseLookText,
 * which parses it, locates its keys so that errors can point at them, and turns away what a look
 * cannot hold before readEffectFit and readEffectParams build the result.
 */
#include "shot/look_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "shot/composition_error.h"
#include "shot/effect_reader.h"
#include "shot/value_reader.h"

namespace vshot {

Look parseLookText(const std::string& text, const std::string& file, const ParamCatalog& catalog) {
    Json root;
    try {
        // The last two arguments keep syntax errors as exceptions and let the text contain
        // comments.
        root = Json::parse(text, nullptr, true, true);
    } catch (const Json::parse_error& e) {
        throw CompositionError(malformedJsonText(text, file, e.byte, e.what()));
    }
    const JsonLocations locations = locateJson(text);
    const Reader reader{file, &locations, 0};
    // The parser accepts a repeated key without complaint, so duplicates are looked for in the
    // separately located text.
    if (!locations.duplicateKeys.empty())
        failAtKey(reader, locations.duplicateKeys.front(), "this key is given twice in the same object");
    if (!root.is_object())
        fail(reader, "", "a look is an object of control values by settings field name, e.g. {\"objectType\": \"Sphere\"}");

    // Runs ahead of the readers so that these two mistakes get messages of their own. A key the
    // catalog does not know passes through here and is left to readEffectParams.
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
    look.params = readEffectParams(reader, root, "", CompositionFile{}, catalog);
    return look;
}

Look loadLookFile(const std::string& path, const ParamCatalog& catalog) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CompositionError(path + ": cannot read the look: " + std::strerror(errno));
    std::ostringstream text;
    text << in.rdbuf();
    return parseLookText(text.str(), path, catalog);
}

}  // namespace vshot
