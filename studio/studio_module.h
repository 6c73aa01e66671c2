// What libvoxtera_studio.so hands the command: the studio's entry, so that the
// web server and the TLS and compression libraries it links load only in
// `voxtera studio` (they cost every other command several milliseconds).
#pragma once

#include <ostream>

#include "studio/studio_command.h"

namespace studio {

struct StudioModule {
    int version;
    int (*run)(const StudioOptions& options, std::ostream& out);
};

// Raised whenever the table's shape changes: a module of another build is refused.
constexpr int kStudioModuleVersion = 2;

}  // namespace studio

#define VOXTERA_STUDIO_ENTRY "voxtera_studio_module"
extern "C" const studio::StudioModule* voxtera_studio_module();
