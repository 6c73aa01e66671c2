/*
 * Serves the studio's page, its JSON requests, its pictures and a stream of events on the loopback
 * address. The constructor builds the session and registers the handlers; a request then passes
 * the access check before it reaches a route, and most routes hand their work to the session. What
 * the session reports goes the other way, through EventStream to the pages that follow it. bind()
 * must come before url() and serve(), because both the address and the access check use the port.
 * stop() ends the streams and then the server.
 */
#include "studio/studio_server.h"

#include <httplib.h>

#include <functional>
#include <vector>

#include "composition/shot_error.h"
#include "studio/access.h"
#include "studio/event_stream.h"
#include "studio/guarded_http.h"
#include "studio/page_files.h"
#include "studio/request_body.h"
#include "studio/studio_session.h"

namespace studio {

using nlohmann::json;

namespace {

// 262144 bytes. The 411 and 413 texts below spell the limit out as 256 KiB, so they must change
// with it.
constexpr size_t kMaxBody = 256 * 1024;
// An event stream occupies a thread for as long as its page stays connected. Of 16 threads at most
// 8 can go to streams; without that limit, open pages could leave none to answer requests.
constexpr int kThreads = 16;
constexpr size_t kMaxEventStreams = kThreads / 2;  // the rest stay free for requests

// dump() throws on a string that is not UTF-8. When guarded() is answering, its json::exception
// branch catches that, and the refusal replaces the status set here.
void answerJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// A message may quote bytes of the request that are not UTF-8 (a parser's
// "last read"), which JSON cannot carry as they are.
void refuse(httplib::Response& res, int status, const std::string& message) {
    answerJson(res, status, json{{"error", escapedText(message, false)}});
}

// Runs a JSON request; any refusal is answered with its status and message,
// and whatever else goes wrong is a 500 that leaves the server running.
template <typename Fn>
void guarded(httplib::Response& res, Fn fn) {
    // The order of the handlers matters: json::exception is itself a std::exception, so with the
    // general branch first a malformed request would be answered 500 instead of 400.
    // RequestRefused brings its own status. Both fn() and the writing of its answer lie inside the
    // try.
    try {
        answerJson(res, 200, fn());
    } catch (const RequestRefused& e) {
        refuse(res, e.status, e.what());
    } catch (const vshot::ShotInputError& e) {
        refuse(res, 400, e.what());
    } catch (const EditRefused& e) {
        refuse(res, 400, e.what());
    } catch (const json::exception& e) {
        refuse(res, 400, std::string("bad request: ") + e.what());
    } catch (const std::exception& e) {
        refuse(res, 500, e.what());
    }
}

// Bytes of a GET, or the refusal as guarded() answers one.
template <typename Fn>
void guardedBytes(httplib::Response& res, Fn fn, const char* type) {
    std::vector<uint8_t> bytes;
    // guarded() expects JSON, so the bytes go out through the captured variable and a null stands
    // in as the answer.
    guarded(res, [&] {
        bytes = fn();
        return json(nullptr);
    });
    // On success the bytes replace that null; after a refusal the status is no longer 200 and the
    // JSON error stays.
    if (res.status == 200) res.set_content(std::string(bytes.begin(), bytes.end()), type);
}

enum class Method { Get, Post };

// One row of the table that routeApi() registers. For a GET the body rules go unused and answer
// gets a null body.
struct ApiRoute {
    Method method;
    const char* path;
    std::vector<MemberRule> body;  // what a POST's body may hold
    std::function<nlohmann::json(StudioSession&, const nlohmann::json& body)> answer;
};

const std::vector<ApiRoute>& apiRoutes() {
    using S = StudioSession;
    using J = nlohmann::json;
    // Built once and kept until the program ends. The handlers hold references to its rows, so the
    // table must not become a temporary or change after registration.
    static const std::vector<ApiRoute> routes{
        {Method::Get, "/api/state", {}, [](S& s, const J&) { return s.state(); }},
        {Method::Post, "/api/set", {{"field", Expect::String, true}, {"value", Expect::String, true}},
         [](S& s, const J& b) { return s.setValue(b); }},
        {Method::Post, "/api/key", {{"field", Expect::String, true}}, [](S& s, const J& b) { return s.toggleKey(b); }},
        {Method::Post, "/api/ease", {{"field", Expect::String, true}, {"movement", Expect::String, true}},
         [](S& s, const J& b) { return s.setKeyMovement(b); }},
        {Method::Post, "/api/reset", {{"field", Expect::String, true}}, [](S& s, const J& b) { return s.reset(b); }},
        {Method::Post, "/api/undo", {}, [](S& s, const J&) { return s.undo(); }},
        {Method::Post, "/api/redo", {}, [](S& s, const J&) { return s.redo(); }},
        {Method::Post, "/api/layer/set",
         {{"layer", Expect::String, true}, {"property", Expect::String, true}, {"value", Expect::String, true}},
         [](S& s, const J& b) { return s.setLayerProperty(b); }},
        {Method::Post, "/api/layer/key", {{"layer", Expect::String, true}, {"property", Expect::String, true}},
         [](S& s, const J& b) { return s.toggleLayerKey(b); }},
        {Method::Post, "/api/layer/ease",
         {{"layer", Expect::String, true}, {"property", Expect::String, true}, {"movement", Expect::String, true}},
         [](S& s, const J& b) { return s.setLayerKeyMovement(b); }},
        {Method::Post, "/api/layer/member",
         {{"layer", Expect::String, true}, {"member", Expect::String, true}, {"value", Expect::StringOrNull, true}},
         [](S& s, const J& b) { return s.setLayerMember(b); }},
        {Method::Post, "/api/layer/move", {{"layer", Expect::String, true}, {"step", Expect::Integer, true}},
         [](S& s, const J& b) { return s.moveLayer(b); }},
        {Method::Post, "/api/footage/add", {{"name", Expect::String, true}}, [](S& s, const J& b) { return s.addFootage(b); }},
        {Method::Post, "/api/layer/add",
         {{"kind", Expect::String, true}, {"lightType", Expect::String, false}, {"color", Expect::String, false}},
         [](S& s, const J& b) { return s.addLayer(b); }},
        {Method::Post, "/api/layer/duplicate", {{"layer", Expect::String, true}},
         [](S& s, const J& b) { return s.duplicateLayer(b); }},
        {Method::Post, "/api/layer/rename", {{"layer", Expect::String, true}, {"name", Expect::String, true}},
         [](S& s, const J& b) { return s.renameLayer(b); }},
        {Method::Post, "/api/layer/delete", {{"layer", Expect::String, true}},
         [](S& s, const J& b) { return s.deleteLayer(b); }},
        {Method::Post, "/api/keys/move", {{"keys", Expect::KeyList, true}, {"by", Expect::Integer, true}},
         [](S& s, const J& b) { return s.moveKeys(b); }},
        {Method::Post, "/api/keys/delete", {{"keys", Expect::KeyList, true}}, [](S& s, const J& b) { return s.deleteKeys(b); }},
        {Method::Post, "/api/keys/ease", {{"keys", Expect::KeyList, true}, {"movement", Expect::String, true}},
         [](S& s, const J& b) { return s.easeKeys(b); }},
        {Method::Post, "/api/keys/copy", {{"keys", Expect::KeyList, true}}, [](S& s, const J& b) { return s.copyKeys(b); }},
        {Method::Post, "/api/keys/paste", {}, [](S& s, const J&) { return s.pasteKeys(); }},
        {Method::Post, "/api/curve",
         {{"layer", Expect::String, true}, {"member", Expect::String, true}, {"component", Expect::Integer, false}},
         [](S& s, const J& b) { return s.curve(b); }},
        {Method::Post, "/api/view",
         {{"frame", Expect::Integer, false},
          {"resolution", Expect::String, false},
          {"background", Expect::StringOrNull, false},
          {"playing", Expect::Boolean, false}},
         [](S& s, const J& b) { return s.setView(b); }},
        {Method::Post, "/api/save", {{"anyway", Expect::Boolean, false}}, [](S& s, const J& b) { return s.save(b); }},
        {Method::Post, "/api/reload", {}, [](S& s, const J&) { return s.reload(); }},
        {Method::Get, "/api/files", {}, [](S& s, const J&) { return s.files(); }},
        {Method::Post, "/api/preset/load", {{"name", Expect::String, true}}, [](S& s, const J& b) { return s.loadPreset(b); }},
        {Method::Post, "/api/preset/save", {{"name", Expect::String, true}, {"keys", Expect::Boolean, false}},
         [](S& s, const J& b) { return s.savePreset(b); }},
        {Method::Post, "/api/shot",
         {{"frames", Expect::String, false}, {"output", Expect::String, true}, {"jobs", Expect::Integer, false},
          {"crf", Expect::Integer, false}, {"preset", Expect::String, false}, {"pngCompression", Expect::Integer, false}},
         [](S& s, const J& b) { return s.startShot(b); }},
        {Method::Post, "/api/shot/cancel", {}, [](S& s, const J&) { return s.cancelShot(); }},
    };
    return routes;
}

}  // namespace

// Handlers and the session's callback hold references to this object, so it lives on the heap at a
// fixed address. Members go in reverse order: the session, which publishes into events, is
// declared last and destroyed first.
struct StudioServer::State {
    // Made once per server, so the URL, the cookie and the access check agree on it.
    std::string token = newToken();
    // 0 until bind(). The handlers are registered earlier but read it through the reference at
    // each request, so they see the bound port.
    int port = 0;
    GuardedHttpServer http{kThreads, HeaderLimits{}};
    EventStream events;
    std::unique_ptr<StudioSession> session;
};

namespace {

using State = StudioServer::State;

void setTransport(httplib::Server& http) {
    http.set_payload_max_length(kMaxBody);
    // An idle kept-alive connection holds one of the server's threads; after two seconds it gives
    // the thread back.
    http.set_keep_alive_timeout(2);
    // An answer's body written after its headers would otherwise wait for the
    // browser's delayed acknowledgement: 40 ms on a cached step.
    http.set_tcp_nodelay(true);
}

// Every request passes the token, Host and Origin checks before its route.
void guardAccess(State& s) {
    httplib::Server& http = s.http;
    // Runs before a route is chosen. Unhandled lets the request go on to its route; Handled sends
    // the response as it stands here.
    http.set_pre_routing_handler([&s](const httplib::Request& req, httplib::Response& res) {
        // Set before any decision, so refusals and the redirect carry these headers too.
        // no-referrer matters because the first address a browser opens holds the token in its
        // query.
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Referrer-Policy", "no-referrer");
        // Before the body is read: a body of unknown length could be any size.
        if (req.has_header("Transfer-Encoding")) {
            res.status = 411;
            res.set_content("411: send the body with a Content-Length (at most 256 KiB)\n", "text/plain");
            res.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        }
        // A missing header or token is passed as an empty string; decideAccess() does all the
        // judging.
        const AccessDecision access = decideAccess(
            RequestFacts{req.method, req.path, req.get_header_value("Host"), req.get_header_value("Cookie"),
                         req.has_param("token") ? req.get_param_value("token") : "", req.get_header_value("Origin"),
                         req.get_header_value("Sec-Fetch-Site"), req.get_header_value("Content-Type")},
            s.token, s.port);
        if (access.kind == AccessDecision::Kind::Allow) return httplib::Server::HandlerResponse::Unhandled;
        // The body stays unread, where the next request on the connection would start.
        res.set_header("Connection", "close");
        if (access.kind == AccessDecision::Kind::SetCookie) {
            // Keep the token in a cookie and take it off the address bar.
            res.set_header("Set-Cookie", tokenCookie(s.token));
            // 303 makes the browser follow with a GET. A first visit thus goes from /?token=... to
            // the cookie and this redirect, then to / with the cookie, which is let through to the
            // page.
            res.set_redirect("/", 303);
        } else {
            res.status = access.status;
            res.set_content(access.message, "text/plain");
        }
        return httplib::Server::HandlerResponse::Handled;
    });
}

void answerErrors(httplib::Server& http) {
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // Refusals written by the handlers already have a body and keep it. This fills in the bare
        // ones, such as "404" for a path without a route.
        if (!res.body.empty()) return;
        // The library sets this status itself when a body exceeds the limit given in
        // setTransport().
        if (res.status == 413) {
            res.set_content("413: the request body is over 256 KiB\n", "text/plain");
            res.set_header("Connection", "close");  // the body was not read
        }
        else res.set_content(std::to_string(res.status) + "\n", "text/plain");
    });
}

void routePage(httplib::Server& http) {
    // The handlers below capture this lambda by value, since they outlive this function.
    auto page = [](const std::string& name, httplib::Response& res) {
        const PageFile* f = findPageFile(name);
        if (!f) {
            res.status = 404;
            res.set_content("404: no such page file\n", "text/plain");
            return;
        }
        // Without 'unsafe-inline', inline scripts and styles in the page are blocked, so they have
        // to stay in .js and .css files of their own. blob: and data: are open to images only.
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' blob: data:; style-src 'self'; script-src 'self'; "
                       "connect-src 'self'; frame-ancestors 'none'");
        res.set_content(std::string(f->data, f->size), f->contentType);
    };
    http.Get("/", [page](const httplib::Request&, httplib::Response& res) { page("index.html", res); });
    http.Get(R"(/([a-z_]+\.(js|css)))", [page](const httplib::Request& req, httplib::Response& res) {
        page(req.matches[1], res);
    });
    // Browsers ask for this unprompted; an empty 204 answers them without an error.
    http.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
}

void routeApi(State& s) {
    httplib::Server& http = s.http;
    // The page's JSON requests: POST bodies are checked against their members first.
    for (const ApiRoute& route : apiRoutes()) {
        // The reference to route stays good because the table is static. The session is looked up
        // at each request through s.
        auto answer = [&s, &route](const httplib::Request& req, httplib::Response& res) {
            guarded(res, [&] {
                // Read inside guarded(), so a body that breaks the route's rules is answered as a
                // refusal and the session is not called. A POST without members goes through
                // readBody() as well.
                const nlohmann::json body = route.method == Method::Get ? nlohmann::json() : readBody(req.body, route.body);
                return route.answer(*s.session, body);
            });
        };
        if (route.method == Method::Get) http.Get(route.path, answer);
        else http.Post(route.path, answer);
    }
}

// The pictures: preview frames, frames ahead and the presets' pictures.
void routePictures(State& s) {
    httplib::Server& http = s.http;
    http.Get("/api/frame", [&s](const httplib::Request& req, httplib::Response& res) {
        uint64_t generation = 0;
        try {
            // A missing parameter comes as an empty string; stoull throws on that, on text without
            // a number and on a number too large, and all three get the 400.
            generation = std::stoull(req.get_param_value("generation"));
        } catch (const std::exception&) {
            refuse(res, 400, "give ?generation=N, a frame's generation number");
            return;
        }
        // The shared pointer keeps the picture alive while it is copied into the response, even if
        // the session drops the frame meanwhile.
        const std::shared_ptr<const PreviewFrame> f = s.session->frame(generation);
        if (!f) {
            refuse(res, 404, "frame generation " + std::to_string(generation) + " is no longer kept");
            return;
        }
        res.set_content(std::string(f->png->begin(), f->png->end()), "image/png");
    });
    // Frames ahead, fetched by the page before it shows them; the same bytes as /api/frame.
    http.Get("/api/cached", [&s](const httplib::Request& req, httplib::Response& res) {
        const std::string key = req.get_param_value("key");
        // Stays -1 when the number cannot be read, so frame=abc and frame=-3 end in the same
        // refusal below.
        int frame = -1;
        try {
            frame = std::stoi(req.get_param_value("frame"));
        } catch (const std::exception&) {
        }
        if (key.empty() || frame < 0) {
            refuse(res, 400, "give ?key=K&frame=N, a state's cacheKey and a frame number");
            return;
        }
        const std::shared_ptr<const std::vector<uint8_t>> png = s.session->cachedFrame(key, frame);
        // Null is an ordinary outcome here, answered 404: the page may ask for a frame that is not
        // cached.
        if (!png) {
            refuse(res, 404, "frame " + std::to_string(frame) + " is not cached for " + key);
            return;
        }
        res.set_content(std::string(png->begin(), png->end()), "image/png");
    });
    http.Get("/api/preset/picture", [&s](const httplib::Request& req, httplib::Response& res) {
        // A refusal thrown by the session comes back as JSON with its own status, not as an image.
        guardedBytes(res, [&] { return s.session->presetPicture(req.get_param_value("name")); }, "image/png");
    });
}

void routeEvents(State& s) {
    httplib::Server& http = s.http;
    http.Get("/api/events", [&s](const httplib::Request&, httplib::Response& res) {
        // Subscribing comes before any part of the answer, so a page over the limit still gets a
        // plain 503 with the reason.
        std::shared_ptr<EventStream::Subscriber> sub = s.events.subscribe(kMaxEventStreams);
        if (!sub) {
            refuse(res, 503, std::to_string(kMaxEventStreams) + " pages are following this studio already; close one");
            return;
        }
        res.set_header("X-Accel-Buffering", "no");
        // The library calls the first function again and again until it returns false, which
        // happens when the stream ends or the page can no longer be written to. The second
        // function then runs and gives the place back, so a closed page makes room for another.
        // Both hold the subscriber, which therefore lives as long as the response.
        res.set_chunked_content_provider(
            "text/event-stream",
            [sub](size_t, httplib::DataSink& sink) {
                std::string chunk;
                // Waits at most five seconds at a time, so the thread regularly gets control back.
                if (!EventStream::next(*sub, chunk, std::chrono::milliseconds(5000))) return false;
                return sink.write(chunk.data(), chunk.size());
            },
            [&s, sub](bool) { s.events.unsubscribe(sub); });
    });
}

}  // namespace

StudioServer::StudioServer(Document document, const ServerSetup& setup)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    // Built before the routes, which use the session without checking for null. The callback holds
    // a reference to the State on the heap, not to this StudioServer.
    s.session = std::make_unique<StudioSession>(
        std::move(document), setup,
        [&s](const std::string& event, const std::string& data) { s.events.publish(event, data); });
    setTransport(s.http);
    guardAccess(s);
    answerErrors(s.http);
    routePage(s.http);
    routeApi(s);
    routePictures(s);
    routeEvents(s);
}

// Serving stops first, as the handlers use the session. The session then goes while events still
// exists, since its callback publishes there.
StudioServer::~StudioServer() {
    stop();
    state_->session.reset();
}

// Listens on the loopback address only, so other machines cannot connect. Port 0 takes any free
// port; a given one must lie within 1 to 65535 and be free, or ShotInputError is thrown before
// anything is served.
int StudioServer::bind(int port) {
    State& s = *state_;
    if (port == 0) {
        s.port = s.http.bind_to_any_port("127.0.0.1");
        if (s.port <= 0) throw vshot::ShotInputError("cannot listen on 127.0.0.1: no free port");
    } else {
        if (port < 1 || port > 65535) throw vshot::ShotInputError("--port " + std::to_string(port) + ": use 1 to 65535");
        if (!s.http.bind_to_port("127.0.0.1", port))
            throw vshot::ShotInputError("--port " + std::to_string(port) + ": cannot listen on 127.0.0.1:" +
                                 std::to_string(port) + " (in use?)");
        // Recorded only once the bind has succeeded, since url() and the access check rely on it.
        s.port = port;
    }
    return s.port;
}

// Meaningful only after bind(); before it the port is still 0. The token in the query is what the
// access check exchanges for a cookie.
std::string StudioServer::url() const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + "/?token=" + state_->token;
}

// Holds the calling thread until the server ends, so stop() has to come from another one, as
// runStudio()'s waiter does.
void StudioServer::serve() { state_->http.serve(); }

// The streams are closed first because their handlers occupy server threads until next() returns
// false. Runs twice in a normal stop, once from runStudio()'s waiter and once from the destructor,
// so both steps must stand being repeated.
void StudioServer::stop() {
    state_->events.close();
    state_->http.stopServing();
}

}  // namespace studio
