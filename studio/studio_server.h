// The studio's HTTP server on 127.0.0.1: the embedded page, its JSON requests,
// the preview frames and the event stream. Every request must carry the run's
// token and name the server by its loopback address.
#pragma once

#include <memory>
#include <string>

#include "studio/document.h"
#include "studio/studio_session.h"

namespace studio {

class StudioServer {
public:
    StudioServer(Document document, const ServerSetup& setup);
    ~StudioServer();
    StudioServer(const StudioServer&) = delete;
    StudioServer& operator=(const StudioServer&) = delete;

    // Binds 127.0.0.1:port (0: a free port); throws vshot::ShotInputError when it cannot.
    int bind(int port);
    // The URL to open, with the token.
    std::string url() const;
    // Serves until stop() is called (from any thread).
    void serve();
    void stop();

    struct State;

private:
    std::unique_ptr<State> state_;
};

}  // namespace studio
