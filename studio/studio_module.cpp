/*
 * Exports, under an unmangled name, one static table with version and entry.
 */
#include "studio/studio_module.h"

extern "C" __attribute__((visibility("default"))) const studio::StudioModule* voxtera_studio_module() {
    static const studio::StudioModule table = {studio::kStudioModuleVersion, &studio::runStudio};
    return &table;
}
