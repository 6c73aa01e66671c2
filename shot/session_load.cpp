/*
 * Loads a PluginSession and sets up its parameters, on a second thread if start was called first,
 * otherwise within the call that asks for it. get looks first at the kept session, then at the
 * pending load, then loads afresh; session goes through get and keeps the result.
 */
#include "shot/session_load.h"

#include <system_error>

namespace vshot {

namespace {

std::unique_ptr<PluginSession> setUpSession(const std::string& path) {
    auto session = std::make_unique<PluginSession>(path);
    session->setUpParameters();
    return session;
}

}  // namespace

SessionLoad::SessionLoad(const std::string& pluginPath) : pluginPath_(pluginPath) {}

void SessionLoad::start() {
#if !defined(_WIN32)
    if (loading_.valid() || loaded_) return;
    try {
        // The task takes its own copy of the path, so it never reads this object from the other
        // thread.
        loading_ = std::async(std::launch::async, [path = pluginPath_] { return setUpSession(path); });
    } catch (const std::system_error&) {
        // no thread to spare: loaded when asked for
    }
#endif
}

std::unique_ptr<PluginSession> SessionLoad::get() {
    if (loaded_) return std::move(loaded_);
#if !defined(_WIN32)
    // This waits for the load and rethrows its exception. The future is invalid afterwards, so a
    // later call loads anew.
    if (loading_.valid()) return loading_.get();
#endif
    return setUpSession(pluginPath_);
}

// The reference holds only until get() moves the session out.
PluginSession& SessionLoad::session() {
    if (!loaded_) loaded_ = get();
    return *loaded_;
}

}  // namespace vshot
