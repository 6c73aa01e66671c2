// Values a composition file gives as a constant or as keys over time
// ({"keys": [[frame, value, movement?], ...]}), edited at a time the way the
// page edits every animatable value: the effect's controls, a camera's or a
// light's properties, a layer's opacity.
#pragma once

#include <string>

#include "composition/keyframes.h"
#include "studio/document.h"

namespace studio {

bool isKeyed(const OJson& holder, const std::string& key);
// The value at `frame` on the member `key` of `holder`: the key there when the
// member is animated (one added where there is none), else the constant.
// `track` is the member as read (null when the file leaves it out).
void setOnTrack(OJson& holder, const std::string& key, const OJson& value, double frame, const vshot::Track* track);
// A key at `frame` holding `here`, or the key there removed; the last key
// removed leaves its value as a constant.
void toggleOnTrack(OJson& holder, const std::string& key, const OJson& here, double frame, const vshot::Track* track);
// The movement at the key at `frame`; EditRefused naming `name` where there is none.
void movementOnTrack(OJson& holder, const std::string& key, double frame, const std::string& movement,
                     const vshot::Track* track, const std::string& name);
// A keyed member's value with its key times moved by `by` frames (the times as
// `track` read them, where given).
OJson keysFrom(const OJson& keyed, double by, const vshot::Track* track = nullptr);

// {keys: [frames], here, movement} of a keyed member, null for a constant one.
OJson animationOf(const OJson& holder, const std::string& key, const vshot::Track& track, double frame);

}  // namespace studio
