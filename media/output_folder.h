// Before a run writes into a folder: whether it can, and what runs that were
// killed left there (temporaries ".NAME.tmp-HOST-PID" of writeFileAtomically).
#pragma once

#include <cstddef>
#include <set>
#include <string>

namespace vmedia {

// "" when this process can create the temporary for `path` beside it, else the
// system's reason. Nothing is left behind.
std::string writeProblem(const std::string& path);

// Whether process `pid` is running (or cannot be asked, so may be).
bool processRuns(long pid);

// How long a temporary of another machine must have gone unchanged before it is
// taken as left by a dead process: its process id says nothing here, and a
// live writer changes its file far more often than this.
constexpr int kForeignTemporaryMinutes = 60;

// Removes the temporaries of these file names in `folder` that ended runs left:
// this machine's whose process has ended (and those of older versions, named
// ".NAME.tmp-PID"), and other machines' unchanged for kForeignTemporaryMinutes.
// Other files stay. `deadHosts`: machines known dead (as the scheduler names
// them: "node7" covers the host tag "node7_site_org"), whose temporaries go
// whatever their age. The number removed.
size_t removeStaleTemporaries(const std::string& folder, const std::set<std::string>& names,
                              const std::set<std::string>& deadHosts = {});

}  // namespace vmedia
