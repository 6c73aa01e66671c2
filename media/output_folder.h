// Before a run writes into a folder: whether it can, and what runs that were
// killed left there (temporaries ".NAME.tmp-PID" of writeFileAtomically).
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

// Removes the temporaries of these file names in `folder` whose process has
// ended; other files, and temporaries of a running process, stay. The number removed.
size_t removeStaleTemporaries(const std::string& folder, const std::set<std::string>& names);

}  // namespace vmedia
