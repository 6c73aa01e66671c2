// Opened footage kept by file, so a composition read again (the studio reads
// its document again after a change) opens and decodes nothing it already has.
// Keyed by the file's real path with its modification time and size: a file
// changed on disk is opened anew; one removed from disk since keeps what was
// opened. Owned by whoever renders the compositions,
// which reads them one at a time (the sources it gives out may be used anywhere).
#pragma once

#include <functional>
#include <map>
#include <string>

#include "media/footage_source.h"

namespace vmedia {

class FootageCache {
public:
    // The source of `path`, from `open` when the file is new here or changed.
    FootageSourcePtr get(const std::string& path, const std::function<FootageSourcePtr()>& open);
    // Files opened through `open` so far (for tests and measurements).
    long long opened() const;

private:
    struct Entry {
        std::string stamp;
        FootageSourcePtr source;
    };
    std::map<std::string, Entry> entries_;            // by real path
    std::map<std::string, std::string> realNames_;  // path as asked for -> real path
    long long opened_ = 0;
};

}  // namespace vmedia
