/*
 * Resolves a path to its real file and calls `open` only when no entry has the file's current time
 * and size. When the path no longer resolves, realNames_ leads from the name asked for to the
 * entry kept earlier.
 */
#include "media/footage_cache.h"

#include <filesystem>
#include <system_error>

namespace vmedia {

namespace fs = std::filesystem;

FootageSourcePtr FootageCache::get(const std::string& path, const std::function<FootageSourcePtr()>& open) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec) {
        // Gone from disk since it was opened: what was decoded still shows.
        const auto known = realNames_.find(path);
        if (known != realNames_.end()) return entries_.at(known->second).source;
        return open();  // says what is wrong with the file
    }
    const auto size = fs::file_size(real, ec);
    const auto time = fs::last_write_time(real, ec);
    if (ec) return open();
    const std::string stamp = std::to_string(time.time_since_epoch().count()) + "/" + std::to_string(size);
    const auto found = entries_.find(real.string());
    if (found != entries_.end() && found->second.stamp == stamp) return found->second.source;
    // If this throws, the count and any older entry stay as they were.
    FootageSourcePtr source = open();
    ++opened_;
    // Replaces a changed file's entry; sources already given out live on through their shared
    // pointers.
    entries_[real.string()] = Entry{stamp, source};
    realNames_[path] = real.string();
    return source;
}

long long FootageCache::opened() const { return opened_; }

}  // namespace vmedia
