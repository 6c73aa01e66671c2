/*
 * Holds the help texts that subcommands share for choosing the plug-in and setting controls, so
 * that the wording is kept in one place.
 */
#include "cli/subcommand.h"

namespace vcli {

// A const pointer at namespace scope has internal linkage by default; the extern declaration in
// the included header is what lets other files link to it.
const char* const kPluginHelp =
    "The plug-in library to load; default: $VOXTERA_PLUGIN, else Voxtera.so next to voxtera, else "
    "../lib/voxtera/Voxtera.so from it (an installed voxtera)";

const char* const kSetHelp =
    "Set a control before anything runs; repeatable. KEY is the control's settings field name "
    "(the field column of `voxtera params`, e.g. objectType, viewAngle, fogColor). VALUE: popups take "
    "the choice name (any case) or its number; checkboxes on/off, 1/0, true/false; sliders a number "
    "within the control's valid range; the colour r,g,b (0-255), #rrggbb or a name. Layers are not set "
    "here. A bad --set is refused with exit status 2 and nothing is set.";

}  // namespace vcli
