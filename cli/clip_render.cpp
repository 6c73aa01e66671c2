/*
 * Settles the typed settings first, then gives the shot a builder that makes the clip's
 * composition once a footage cache is passed in.
 */
#include "cli/clip_render.h"

#include <iostream>

#include "cli/fit_hint.h"
#include "cli/params_command.h"
#include "cli/terminal_shot.h"
#include "cli/typed_settings.h"
#include "composition/input_compositions.h"
#include "shot/shot_command.h"

namespace vcli {

int renderClip(vshot::ShotRequest shot, int eventsFd) {
    const vshot::Look look = readLookOption(shot.settings);
    shot.typedSettings = typedSettings(look, shot.settings, parseSetArguments(shot.sets), "");
    // Input and hint are copied, so the closure needs nothing from `shot`; a fit in the shot or
    // the look silences the hint.
    shot.make = [input = shot.composition, hint = !shot.fit && !look.fit](vmedia::FootageCache& footage) {
        vshot::CompositionModel clip = vshot::clipComposition(input, footage);
        if (hint) hintFit(input, clip.width, clip.height, std::cerr);
        return clip;
    };
    return renderShotOnTerminal(shot, eventsFd);
}

}  // namespace vcli
