#include "studio/studio_command.h"

#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "composition/shot_error.h"
#include "shot/process_owners.h"
#include "studio/stale_temporaries.h"
#include "studio/studio_server.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

std::string executablePath() {
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) throw vshot::ShotError("cannot find the voxtera executable (/proc/self/exe)");
    return std::string(buf, size_t(n));
}

bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    size_t at = 0;
    while (at <= dirs.size()) {
        const size_t end = dirs.find(':', at);
        const std::string dir = dirs.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return true;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return false;
}

void openBrowser(const std::string& url, std::ostream& out) {
    const bool desktop = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!desktop || !onPath("xdg-open")) {
        out << "voxtera studio: no desktop browser to start here (needs a display and xdg-open); open the URL above\n";
        return;
    }
    int error = 0;
    vshot::ChildProcess opener = vshot::spawnProgram({"xdg-open", url}, vshot::ChildSetup{}, error);
    if (!opener.running()) {
        out << "voxtera studio: could not start xdg-open; open the URL above\n";
        return;
    }
    // It hands the URL to the desktop's browser and ends (or lives as long as
    // the browser it started): waited for on the side, never ended by the studio.
    std::thread([child = std::move(opener)]() mutable { child.waitForEnd(); }).detach();
}

bool isComposition(const std::string& path) { return fs::path(path).extension() == ".json"; }

}  // namespace

std::string bundledExample() {
    const char* env = std::getenv("VOXTERA_EXAMPLE");
    if (env && *env) return env;
    // A build's bin/ in the source tree, or an installed bin/; never the tree the
    // command was built in, which an installed copy outlives.
    const fs::path bin = fs::path(executablePath()).parent_path();
    const fs::path places[] = {bin / ".." / ".." / "examples" / "example.json",
                               bin / VOXTERA_EXAMPLES_FROM_BIN / "example.json"};
    std::error_code ec;
    for (const fs::path& p : places)
        if (fs::is_regular_file(p, ec)) return fs::weakly_canonical(p, ec).string();
    throw vshot::ShotInputError("no bundled example beside the command (looked for " + places[0].string() + " and " +
                                places[1].string() + "); name a composition, picture, sequence or clip to open");
}

// The picture the presets are shown on, found where the bundled example is; ""
// without one (the pictures are then refused, naming it).
std::string presetExample() {
    const fs::path bin = fs::path(executablePath()).parent_path();
    std::error_code ec;
    for (const fs::path& p : {bin / ".." / ".." / "examples" / "photo.png", bin / VOXTERA_EXAMPLES_FROM_BIN / "photo.png"})
        if (fs::is_regular_file(p, ec)) return fs::weakly_canonical(p, ec).string();
    return "";
}

std::string bundledPresets() {
    const fs::path bin = fs::path(executablePath()).parent_path();
    std::error_code ec;
    // Installed beside bin/, or a build's bin/ in the source tree.
    for (const fs::path& p : {bin / ".." / "share" / "voxtera" / "presets", bin / ".." / ".." / "presets"})
        if (fs::is_directory(p, ec)) return fs::weakly_canonical(p, ec).string();
    return fs::is_directory(VOXTERA_PRESETS_DIR, ec) ? VOXTERA_PRESETS_DIR : "";
}

int runStudio(const StudioOptions& options, std::ostream& out) {
    const std::string input = options.input.empty() ? bundledExample() : options.input;
    std::error_code ec;
    const bool pattern = input.find_first_of("%#") != std::string::npos && !isComposition(input);
    if (!pattern && !fs::exists(input, ec)) throw vshot::ShotInputError("no such file: " + input);
    Document document = isComposition(input) ? Document::fromFile(input) : Document::fromFootage(input);
    for (const std::string& name : removeDeadTemporaries(document.folder()))
        out << "voxtera studio: removed " << name << ", left by a studio that was stopped outright\n";

    // Signals go to one thread that waits for them; every other thread,
    // including the server's and the shot's children, starts with them blocked.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);  // the terminal closed
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    StudioServer server(std::move(document), ServerSetup{options.pluginPath, executablePath(), bundledPresets(),
                                                         presetExample(), options.workers});
    server.bind(options.port);
    out << "voxtera studio: " << input << "\n";
    out << "voxtera studio: open " << server.url() << "  (Ctrl-C stops)" << std::endl;
    if (options.open) openBrowser(server.url(), out);

    std::thread waiter([&server, stopSignals] {
        int received = 0;
        sigwait(&stopSignals, &received);
        server.stop();
    });
    server.serve();
    // serve() also ends when listening fails; wake the waiter then.
    ::kill(::getpid(), SIGTERM);
    waiter.join();
    out << "voxtera studio: stopped" << std::endl;
    return 0;
}

}  // namespace studio
