#include "studio/studio_server.h"

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>

#include "cli/atomic_file.h"
#include "cli/cli_error.h"
#include "cli/composition/frame_range.h"
#include "cli/control_fields.h"
#include "cli/param_listing.h"
#include "cli/set_values.h"
#include "studio/access.h"
#include "studio/control_description.h"
#include "studio/event_stream.h"
#include "studio/page_files.h"
#include "studio/preview_engine.h"
#include "studio/request_body.h"
#include "studio/shot_job.h"

namespace studio {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr size_t kMaxBody = 256 * 1024;
constexpr uintmax_t kMaxListedFile = 4 * 1024 * 1024;
constexpr int kThreads = 16;

const char* const kResolutions[] = {"full", "half", "third", "quarter"};

struct ListedFile {
    std::string name;  // relative to the composition's folder
    std::string kind;  // "composition", "preset" or "other"
};

json toJson(const OJson& v) { return json::parse(v.dump()); }

std::string readSmallFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The .json files of the folder and of its presets/ folder, as the page may name them.
std::vector<ListedFile> listFolder(const std::string& folder) {
    std::vector<ListedFile> out;
    for (const char* sub : {"", "presets"}) {
        const fs::path dir = *sub ? fs::path(folder) / sub : fs::path(folder);
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        std::vector<ListedFile> here;
        for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
            const std::string name = e.path().filename().string();
            if (name.empty() || name[0] == '.' || e.path().extension() != ".json") continue;
            if (!e.is_regular_file(ec) || e.file_size(ec) > kMaxListedFile) continue;
            ListedFile f{*sub ? std::string(sub) + "/" + name : name, "other"};
            try {
                const json j = json::parse(readSmallFile(e.path()), nullptr, true, true);
                if (j.is_object()) f.kind = j.contains("composition") || j.contains("layers") ? "composition" : "preset";
            } catch (const std::exception&) {
            }
            here.push_back(f);
        }
        std::sort(here.begin(), here.end(), [](const ListedFile& a, const ListedFile& b) { return a.name < b.name; });
        out.insert(out.end(), here.begin(), here.end());
    }
    return out;
}

json listingJson(const std::vector<ListedFile>& files) {
    json out = json::array();
    for (const ListedFile& f : files) out.push_back({{"name", f.name}, {"kind", f.kind}});
    return out;
}

bool presetNameAllowed(const std::string& name) {
    if (name.empty() || name.size() > 64 || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != ' ' && c != '.') return false;
    return name.find("..") == std::string::npos;
}

json frameJson(const PreviewFrame& f) {
    return json{{"generation", f.generation}, {"request", f.request}, {"frame", f.frame},
                {"milliseconds", f.milliseconds}, {"cached", f.cached}, {"width", f.width}, {"height", f.height}};
}

}  // namespace

struct StudioServer::State {
    ServerSetup setup;
    std::string token = newToken();
    int port = 0;
    httplib::Server http;
    EventStream events;

    std::mutex mutex;  // the document and the view, and their order into the engine
    Document document;
    ViewSettings view;
    std::string resolution = "full";
    std::string background;  // "" checkerboard
    std::vector<bool> hidden;
    std::unique_ptr<PreviewEngine> engine;
    std::unique_ptr<ShotJob> shot;

    explicit State(Document d) : document(std::move(d)) {}

    // ---- answers ----
    json hiddenFields() const {
        json out = json::array();
        const std::vector<std::string>& fields = vcli::controlFieldNames();
        for (size_t i = 1; i < hidden.size() && i < fields.size(); ++i)
            if (hidden[i]) out.push_back(json{{"index", i}, {"field", fields[i].empty() ? json(nullptr) : json(fields[i])}});
        return out;
    }

    json stateOfFrame(uint64_t request) const {
        return json{{"request", request},
                    {"frame", view.frame},
                    {"values", toJson(document.valuesAt(view.frame))},
                    {"animation", toJson(document.animationAt(view.frame))},
                    {"cameras", toJson(document.camerasAndLightsAt(view.frame))},
                    {"hidden", hiddenFields()}};
    }

    json controlsListing() const {
        const std::vector<vcli::RegisteredControl>& controls = engine->controls();
        std::vector<PF_ParamDef> defs;
        for (const vcli::RegisteredControl& c : controls) defs.push_back(c.def);
        json listed = vcli::controlsJson(vcli::listControls(controls, defs, hidden, vcli::controlFieldNames()));
        for (json& c : listed) {
            const std::string field = c["field"].is_string() ? c["field"].get<std::string>() : "";
            const std::string text = field.empty() ? "" : controlDescription(field);
            c["description"] = text.empty() ? json(nullptr) : json(text);
        }
        return listed;
    }

    json fullState() const {
        const comp::CompositionFile& c = document.checked();
        json s = stateOfFrame(0);
        s["composition"] = {{"file", fs::path(document.savePath()).filename().string()},
                            {"width", c.width},
                            {"height", c.height},
                            {"frameRate", c.frameRate},
                            {"frameCount", document.frameCount()}};
        s["controls"] = controlsListing();
        s["layers"] = document.footageLayerNames();
        s["view"] = {{"frame", view.frame}, {"resolution", resolution},
                     {"background", background.empty() ? json(nullptr) : json(background)}};
        s["easedKeys"] = false;  // the composition format has linear and held keys only
        const std::shared_ptr<const PreviewFrame> last = engine->latestFrame();
        s["generation"] = last ? last->generation : 0;
        s["lastFrame"] = last ? frameJson(*last) : json(nullptr);
        s["frame"] = view.frame;
        return s;
    }

    // ---- requests ----
    int indexOfField(const std::string& field) const {
        const std::vector<std::string>& fields = vcli::controlFieldNames();
        for (size_t i = 0; i < fields.size(); ++i)
            if (!fields[i].empty() && fields[i] == field) return int(i);
        // The command line's own message, with the names close to it.
        vcli::parseSetArgument(field + "=", fields);
        return 0;
    }

    OJson fileValue(const std::string& field, int index, const std::string& text) const {
        const vcli::RegisteredControl& control = engine->controls().at(size_t(index));
        if (control.def.param_type == PF_Param_LAYER) {
            if (text.empty()) return nullptr;
            const std::vector<std::string> names = document.footageLayerNames();
            if (std::find(names.begin(), names.end(), text) == names.end()) {
                std::string list;
                for (const std::string& n : names) list += (list.empty() ? "\"" : ", \"") + n + "\"";
                throw RequestRefused(400, field + ": no footage layer is named \"" + text + "\"; footage layers: " + list);
            }
            return text;
        }
        vcli::SetArgument arg;
        arg.text = field + "=" + text;
        arg.key = field;
        arg.value = text;
        arg.index = index;
        const vcli::SetValue v = vcli::checkSetValue(arg, control);
        switch (v.kind) {
            case PF_Param_FIX_SLIDER: return v.number;
            case PF_Param_POPUP: return vcli::splitChoices(control.choices).at(size_t(v.choice - 1));
            case PF_Param_CHECKBOX: return v.on;
            case PF_Param_COLOR: return OJson::array({v.color.red, v.color.green, v.color.blue});
            default: throw RequestRefused(400, field + " carries no value");
        }
    }

    json changed(int index) {
        const uint64_t request = engine->update(document.checkedShared(), index, hidden);
        return stateOfFrame(request);
    }

    json setValue(const json& body) {
        const std::string field = body["field"];
        std::lock_guard<std::mutex> lock(mutex);
        const int index = indexOfField(field);
        document.setValue(field, fileValue(field, index, body["value"]), view.frame);
        return changed(index);
    }

    json toggleKey(const json& body) {
        const std::string field = body["field"];
        std::lock_guard<std::mutex> lock(mutex);
        const int index = indexOfField(field);
        if (engine->controls().at(size_t(index)).def.param_type == PF_Param_LAYER &&
            document.checked().frameRate <= 0)
            throw RequestRefused(400, field + " cannot be keyed");
        document.toggleKey(field, view.frame);
        return changed(index);
    }

    json setView(const json& body) {
        std::lock_guard<std::mutex> lock(mutex);
        ViewSettings next = view;
        if (body.contains("frame")) {
            const long long f = body["frame"].get<long long>();
            if (f < 0 || f >= document.frameCount())
                throw RequestRefused(400, "frame " + std::to_string(f) + " is outside the composition's frames 0 to " +
                                              std::to_string(document.frameCount() - 1));
            next.frame = int(f);
        }
        std::string res = resolution;
        if (body.contains("resolution")) {
            res = body["resolution"];
            next.downsample = downsampleNamed(res);
            if (!next.downsample)
                throw RequestRefused(400, "resolution \"" + res + "\": use full, half, third or quarter");
        }
        std::string bg = background;
        if (body.contains("background")) {
            bg = body["background"].is_null() ? "" : body["background"].get<std::string>();
            next.flatten = !bg.empty();
            if (next.flatten) {
                const std::optional<vcli::Rgb> rgb = vcli::parseColor(bg);
                if (!rgb) throw RequestRefused(400, "background \"" + bg + "\": expected " + vcli::colorForms());
                next.background = *rgb;
            }
        }
        if (body.contains("playing")) next.playing = body["playing"].get<bool>();
        const uint64_t request = engine->setView(next, hidden);
        view = next;
        resolution = res;
        background = bg;
        return stateOfFrame(request);
    }

    json save() {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string text = document.text();
        vcli::writeFileAtomically(document.savePath(), std::vector<uint8_t>(text.begin(), text.end()));
        return json{{"file", fs::path(document.savePath()).filename().string()}};
    }

    ListedFile listedNamed(const std::string& name) const {
        for (const ListedFile& f : listFolder(document.folder()))
            if (f.name == name) return f;
        throw RequestRefused(404, "\"" + name + "\" is not a file of the composition's folder listing");
    }

    json loadPreset(const json& body) {
        const std::string name = body["name"];
        std::lock_guard<std::mutex> lock(mutex);
        const ListedFile f = listedNamed(name);
        if (f.kind != "preset") throw RequestRefused(400, "\"" + name + "\" is a " + f.kind + " file, not a preset");
        OJson block;
        try {
            block = OJson::parse(readSmallFile(fs::path(document.folder()) / f.name), nullptr, true, true);
        } catch (const std::exception& e) {
            throw RequestRefused(400, name + ": " + e.what());
        }
        document.applyPreset(block, name);
        json answer = changed(1);
        return answer;
    }

    json savePreset(const json& body) {
        std::string name = body["name"];
        if (!presetNameAllowed(name))
            throw RequestRefused(400, "preset name \"" + name + "\": use letters, digits, space, _ - and ., up to 64, starting with a letter or digit");
        if (fs::path(name).extension() != ".json") name += ".json";
        std::lock_guard<std::mutex> lock(mutex);
        for (const ListedFile& f : listFolder(document.folder()))
            if (f.name == name && f.kind != "preset")
                throw RequestRefused(409, "\"" + name + "\" is a " + f.kind + " file; choose another preset name");
        const std::string text = document.presetBlock().dump(2) + "\n";
        vcli::writeFileAtomically((fs::path(document.folder()) / name).string(),
                                  std::vector<uint8_t>(text.begin(), text.end()));
        return json{{"file", name}, {"files", listingJson(listFolder(document.folder()))}};
    }

    json startShot(const json& body) {
        ShotRequest r;
        r.frames = body.value("frames", std::string());
        r.output = body["output"];
        r.jobs = body.value("jobs", 1);
        std::lock_guard<std::mutex> lock(mutex);
        const int count = document.frameCount();
        std::vector<int> frames = comp::allFrames(count);
        if (!r.frames.empty()) {
            const comp::FrameRangeResult range = comp::parseFrameRange(r.frames, count);
            if (!range.error.empty()) throw RequestRefused(400, range.error);
            frames = range.frames;
        }
        if (const std::string refusal = outputPatternRefusal(r.output); !refusal.empty()) throw RequestRefused(400, refusal);
        try {
            shot->start(document.folder(), fs::path(document.savePath()).filename().string(), document.text(),
                        int(frames.size()), r);
        } catch (const vcli::CommandFailed& e) {
            throw RequestRefused(500, e.what());
        } catch (const std::runtime_error& e) {
            throw RequestRefused(409, e.what());
        }
        return shot->status();
    }
};

namespace {

void answerJson(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void refuse(httplib::Response& res, int status, const std::string& message) {
    answerJson(res, status, json{{"error", message}});
}

// Runs a JSON request; any refusal is answered with its status and message,
// and whatever else goes wrong is a 500 that leaves the server running.
template <typename Fn>
void guarded(httplib::Response& res, Fn fn) {
    try {
        answerJson(res, 200, fn());
    } catch (const RequestRefused& e) {
        refuse(res, e.status, e.what());
    } catch (const vcli::BadInput& e) {
        refuse(res, 400, e.what());
    } catch (const EditRefused& e) {
        refuse(res, 400, e.what());
    } catch (const json::exception& e) {
        refuse(res, 400, std::string("bad request: ") + e.what());
    } catch (const std::exception& e) {
        refuse(res, 500, e.what());
    }
}

}  // namespace

StudioServer::StudioServer(Document document, const ServerSetup& setup)
    : state_(std::make_unique<State>(std::move(document))) {
    State& s = *state_;
    s.setup = setup;
    PreviewListener listener;
    listener.frame = [&s](const PreviewFrame& f) { s.events.publish("frame", frameJson(f).dump()); };
    listener.failure = [&s](const PreviewFailure& f) {
        s.events.publish("failure", json{{"request", f.request}, {"frame", f.frame}, {"message", f.message}}.dump());
    };
    s.engine = std::make_unique<PreviewEngine>(setup.pluginPath, s.document.checkedShared(), listener);
    std::vector<bool> hidden;
    s.engine->setView(s.view, hidden);
    s.hidden = hidden;
    s.shot = std::make_unique<ShotJob>(setup.executable, setup.pluginPath,
                                       [&s](const json& status) { s.events.publish("shot", status.dump()); });

    httplib::Server& http = s.http;
    http.new_task_queue = [] { return new httplib::ThreadPool(kThreads); };
    http.set_payload_max_length(kMaxBody);
    http.set_keep_alive_timeout(2);

    http.set_pre_routing_handler([&s](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("X-Frame-Options", "DENY");
        res.set_header("Referrer-Policy", "no-referrer");
        if (!hostAllowed(req.get_header_value("Host"), s.port)) {
            res.status = 403;
            res.set_content("403: this server answers only to 127.0.0.1:" + std::to_string(s.port) + " or localhost:" +
                                std::to_string(s.port) + "\n",
                            "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Runs before the body is read: a body of unknown length could be any size.
        if (req.has_header("Transfer-Encoding")) {
            res.status = 411;
            res.set_content("411: send the body with a Content-Length (at most 256 KiB)\n", "text/plain");
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string cookie = cookieValue(req.get_header_value("Cookie"), kTokenCookie);
        const std::string given = req.has_param("token") ? req.get_param_value("token") : "";
        if (sameToken(cookie, s.token)) return httplib::Server::HandlerResponse::Unhandled;
        if (sameToken(given, s.token) && req.method == "GET" && req.path == "/") {
            // Keep the token in a cookie and take it off the address bar.
            res.set_header("Set-Cookie", tokenCookie(s.token));
            res.set_redirect("/", 303);
            return httplib::Server::HandlerResponse::Handled;
        }
        res.status = 403;
        res.set_content("403: missing or wrong token; open the URL `voxtera studio` printed\n", "text/plain");
        return httplib::Server::HandlerResponse::Handled;
    });
    http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (!res.body.empty()) return;
        if (res.status == 413) res.set_content("413: the request body is over 256 KiB\n", "text/plain");
        else res.set_content(std::to_string(res.status) + "\n", "text/plain");
    });

    auto page = [](const std::string& name, httplib::Response& res) {
        const PageFile* f = findPageFile(name);
        if (!f) {
            res.status = 404;
            res.set_content("404: no such page file\n", "text/plain");
            return;
        }
        res.set_header("Content-Security-Policy",
                       "default-src 'self'; img-src 'self' blob: data:; style-src 'self'; script-src 'self'; "
                       "connect-src 'self'; frame-ancestors 'none'");
        res.set_content(std::string(f->data, f->size), f->contentType);
    };
    http.Get("/", [page](const httplib::Request&, httplib::Response& res) { page("index.html", res); });
    http.Get(R"(/([a-z_]+\.(js|css)))", [page](const httplib::Request& req, httplib::Response& res) {
        page(req.matches[1], res);
    });

    http.Get("/favicon.ico", [](const httplib::Request&, httplib::Response& res) { res.status = 204; });
    http.Get("/api/state", [&s](const httplib::Request&, httplib::Response& res) {
        guarded(res, [&] {
            std::lock_guard<std::mutex> lock(s.mutex);
            json state = s.fullState();
            state["files"] = listingJson(listFolder(s.document.folder()));
            state["shot"] = s.shot->status();
            return state;
        });
    });
    http.Post("/api/set", [&s](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] {
            return s.setValue(readBody(req.body, {{"field", Expect::String, true}, {"value", Expect::String, true}}));
        });
    });
    http.Post("/api/key", [&s](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return s.toggleKey(readBody(req.body, {{"field", Expect::String, true}})); });
    });
    http.Post("/api/view", [&s](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] {
            return s.setView(readBody(req.body, {{"frame", Expect::Integer, false},
                                                 {"resolution", Expect::String, false},
                                                 {"background", Expect::StringOrNull, false},
                                                 {"playing", Expect::Boolean, false}}));
        });
    });
    http.Get("/api/frame", [&s](const httplib::Request& req, httplib::Response& res) {
        uint64_t generation = 0;
        try {
            generation = std::stoull(req.get_param_value("generation"));
        } catch (const std::exception&) {
            refuse(res, 400, "give ?generation=N, a frame's generation number");
            return;
        }
        const std::shared_ptr<const PreviewFrame> f = s.engine->frame(generation);
        if (!f) {
            refuse(res, 404, "frame generation " + std::to_string(generation) + " is no longer kept");
            return;
        }
        res.set_content(std::string(f->png->begin(), f->png->end()), "image/png");
    });
    http.Post("/api/save", [&s](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] {
            readBody(req.body, {});
            return s.save();
        });
    });
    http.Get("/api/files", [&s](const httplib::Request&, httplib::Response& res) {
        guarded(res, [&] { return listingJson(listFolder(s.document.folder())); });
    });
    http.Post("/api/preset/load", [&s](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return s.loadPreset(readBody(req.body, {{"name", Expect::String, true}})); });
    });
    http.Post("/api/preset/save", [&s](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] { return s.savePreset(readBody(req.body, {{"name", Expect::String, true}})); });
    });
    http.Post("/api/shot", [&s](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] {
            return s.startShot(readBody(req.body, {{"frames", Expect::String, false},
                                                   {"output", Expect::String, true},
                                                   {"jobs", Expect::Integer, false}}));
        });
    });
    http.Post("/api/shot/cancel", [&s](const httplib::Request& req, httplib::Response& res) {
        guarded(res, [&] {
            readBody(req.body, {});
            s.shot->cancel();
            return s.shot->status();
        });
    });
    http.Get("/api/events", [&s](const httplib::Request&, httplib::Response& res) {
        std::shared_ptr<EventStream::Subscriber> sub = s.events.subscribe();
        res.set_header("X-Accel-Buffering", "no");
        res.set_chunked_content_provider(
            "text/event-stream",
            [sub](size_t, httplib::DataSink& sink) {
                std::string chunk;
                if (!EventStream::next(*sub, chunk, std::chrono::milliseconds(5000))) return false;
                return sink.write(chunk.data(), chunk.size());
            },
            [&s, sub](bool) { s.events.unsubscribe(sub); });
    });
}

StudioServer::~StudioServer() {
    stop();
    state_->shot.reset();    // cancels a shot and waits for it
    state_->engine.reset();  // interrupts the preview and unloads the plug-in
}

int StudioServer::bind(int port) {
    State& s = *state_;
    if (port == 0) {
        s.port = s.http.bind_to_any_port("127.0.0.1");
        if (s.port <= 0) throw vcli::BadInput("cannot listen on 127.0.0.1: no free port");
    } else {
        if (port < 1 || port > 65535) throw vcli::BadInput("--port " + std::to_string(port) + ": use 1 to 65535");
        if (!s.http.bind_to_port("127.0.0.1", port))
            throw vcli::BadInput("--port " + std::to_string(port) + ": cannot listen on 127.0.0.1:" +
                                 std::to_string(port) + " (in use?)");
        s.port = port;
    }
    return s.port;
}

std::string StudioServer::url() const {
    return "http://127.0.0.1:" + std::to_string(state_->port) + "/?token=" + state_->token;
}

void StudioServer::serve() { state_->http.listen_after_bind(); }

void StudioServer::stop() {
    state_->events.close();
    state_->http.stop();
}

}  // namespace studio
