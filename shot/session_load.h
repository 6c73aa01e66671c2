// The plug-in and its libraries (Mesa, LLVM) loaded on a thread of their own
// while a shot is checked and its footage read: neither needs the other. Its
// errors come when the session is asked for, so the footage's come first, as
// when one followed the other. The Windows build's runtime has no std::async:
// there the plug-in loads when it is asked for.
#pragma once

#include <memory>
#include <string>
#if !defined(_WIN32)
#include <future>
#endif

#include "session/plugin_session.h"

namespace vshot {

class SessionLoad {
public:
    explicit SessionLoad(const std::string& pluginPath);
    // Begins the load on its own thread (once); without it, get() loads.
    void start();
    // The session with its parameters set up, handed over; the load's errors.
    std::unique_ptr<PluginSession> get();
    // The session, kept until get() hands it over (what the plug-in registered,
    // for checking values); the load's errors.
    PluginSession& session();

private:
    std::string pluginPath_;
    std::unique_ptr<PluginSession> loaded_;
#if !defined(_WIN32)
    std::future<std::unique_ptr<PluginSession>> loading_;
#endif
};

}  // namespace vshot
