/*
 * Turns a preset file into PNG bytes by running the command's own executable as a child process,
 * and keeps the result on disk. presetPicture hashes the inputs into a file name, returns the kept
 * file if there is one, and otherwise renders to a temporary file, reads it and renames it into
 * place. Failing to keep the picture does not fail the call, but failing to render or read it
 * does.
 */
#include "studio/preset_pictures.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "shot/process_owners.h"

namespace studio {

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// FNV-1a: a name for the inputs, not a guard against anyone.
uint64_t fnv(const std::string& text, uint64_t h = 1469598103934665603ull) {
    // `h` lets calls be chained: the hash of one text is the start value for the next, so the
    // result depends on both.
    for (const unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    return h;
}

fs::path cacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A variable that is set but empty counts as unset, and the temporary folder is the last
    // resort.
    const fs::path base = xdg && *xdg ? fs::path(xdg) : home && *home ? fs::path(home) / ".cache" : fs::temp_directory_path();
    return base / "voxtera" / "preset-pictures";
}

void render(const PresetPictureSetup& setup, const std::string& presetPath, const fs::path& out) {
    const std::vector<std::string> argv = {setup.executable, "--plugin", setup.pluginPath, "render", setup.example,
                                           "--settings", presetPath, "-o", out.string()};
    // Its "wrote" line and any message stay out of the studio's terminal; a failure is told by its status.
    const vshot::FileDescriptor quiet(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    vshot::ChildSetup child;
    child.out = child.err = quiet.get();
    // Asks for the child to get SIGTERM if the studio dies first, so no render is left running.
    child.parentDeathSignal = SIGTERM;
    int error = 0;
    vshot::ChildProcess process = vshot::spawnProgram(argv, child, error);
    if (process.pid() < 0) throw std::runtime_error("cannot run " + setup.executable + ": error " + std::to_string(error));
    const int status = process.waitForEnd();
    // A child ended by a signal is reported the way shells do, as 128 plus the signal: SIGTERM
    // (15) gives 143.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("the preset's picture did not render (voxtera render exited " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + ")");
}

}  // namespace

std::vector<uint8_t> presetPicture(const PresetPictureSetup& setup, const std::string& presetPath) {
    if (setup.example.empty())
        throw std::runtime_error("no example picture (examples/photo.png) beside the command to show presets on");
    const std::string preset = readAll(presetPath);
    std::error_code ec;
    // file_size reports errors through `ec`, so a missing file changes the key and does not throw
    // here.
    const uint64_t key = fnv(preset, fnv(setup.example + ":" + std::to_string(fs::file_size(setup.example, ec)) + ":" +
                                         std::to_string(fs::file_size(setup.executable, ec))));
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.png", static_cast<unsigned long long>(key));
    const fs::path folder = cacheFolder();
    const fs::path kept = folder / name;
    if (fs::exists(kept, ec)) {
        const std::string bytes = readAll(kept);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    fs::create_directories(folder, ec);
    static std::atomic<int> counter{0};
    // In the same folder as the final name, so the rename stays on one file system and other
    // readers see no half-written picture. The process id and counter keep simultaneous renders
    // apart.
    const fs::path temporary =
        folder / ("." + std::string(name) + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".png");
    render(setup, presetPath, temporary);
    const std::string bytes = readAll(temporary);
    fs::rename(temporary, kept, ec);
    // The bytes are already in memory, so the caller still gets the picture; the next call looks
    // for the kept file again.
    if (ec) fs::remove(temporary, ec);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace studio
