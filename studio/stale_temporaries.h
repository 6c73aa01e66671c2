// Temporaries a studio killed outright leaves beside the composition: the copy
// a shot renders (".NAME.studio-shot-PID.json") and a save cut short
// (".FILE.json.tmp-PID"). Only those of a process of this host that is gone are
// removed: on a shared folder another machine's PID says nothing here.
#pragma once

#include <string>
#include <vector>

namespace studio {

// The PID a studio temporary's name carries (PID, or HOST-PID / HOST.PID naming
// `host`), or 0 when `name` is not one of this host's studio temporaries.
long studioTemporaryPid(const std::string& name, const std::string& host);

// Removes the dead ones in `folder`; returns the names removed.
std::vector<std::string> removeDeadTemporaries(const std::string& folder);

}  // namespace studio
