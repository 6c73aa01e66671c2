/*
 * Makes scratch folders, pictures and composition text, and runs the command-line program as a
 * child process with its output caught in temporary files. Pictures pass through one pixel
 * callback and one PNG encoder, and the damaged picture is a good one with a single bit flipped. A
 * run has two halves: startVoxtera forks and returns at once, finish waits, reads both files and
 * deletes them, so a test can act on the process in between. Hand each started Child to finish,
 * which reaps the process and removes its files.
 */
#include "test_support.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "media/image_io.h"

ScratchDir::ScratchDir() {
    // A writable array, since mkdtemp puts the real name in place of the X's.
    char name[] = "/tmp/voxtera-comp-XXXXXX";
    if (!mkdtemp(name)) throw std::runtime_error("mkdtemp failed");
    path = name;
}

ScratchDir::~ScratchDir() {
    // With an error code remove_all reports failure without throwing a filesystem error out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

std::string frameName(int n) {
    char name[32];
    std::snprintf(name, sizeof name, "f_%04d.png", n);
    return name;
}

std::string slowSphereShot(int frames) {
    // The turn ends on the last frame, counted from 0: 10 frames give keys at 0 and 9.
    const std::string last = std::to_string(frames - 1);
    return R"({
  "composition": {"width": 96, "height": 64, "frameRate": 24, "duration": )" + std::to_string(frames) +
           R"(, "motionBlur": true},
  "layers": [
    {"name": "Photo", "type": "footage", "source": "photo.png",
     "effect": {"objectType": "Sphere", "sphereXDownsample": 2, "sphereYDownsample": 2, "sphereDetail": 12,
                "sphereSize": 3, "anchorX": 48, "anchorY": 32, "useCompositionCamera": false,
                "cameraPositionX": 48, "cameraPositionY": 32, "cameraPositionZ": -120,
                "pointOfInterestX": 48, "pointOfInterestY": 32,
                "rotationY": {"keys": [[0, 0], [)" + last + R"(, 90]]}, "motionBlurQuality": 4}}
  ]
})";
}

void writeText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string, not as an error.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writePng(const std::string& path, int width, int height, const std::function<Rgba(int x, int y)>& pixel) {
    vmedia::RgbaImage image;
    image.width = width;
    image.height = height;
    image.rgba.resize(size_t(width) * size_t(height) * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const Rgba p = pixel(x, y);
            // Rows follow each other without padding, four bytes a pixel: at width 48, pixel (2,
            // 1) starts at byte (48 + 2) * 4 = 200.
            uint8_t* o = &image.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            o[0] = p.r;
            o[1] = p.g;
            o[2] = p.b;
            o[3] = p.a;
        }
    const std::vector<uint8_t> bytes = vmedia::encodePng(image);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeTestPicture(const std::string& path, int width, int height, int seed) {
    writePng(path, width, height, [=](int x, int y) {
        // The seed shifts the disc and the blue of the gradient, both modulo 5, so seeds 1 to 4
        // differ but 0 and 5 give the same picture.
        const double cx = width * (0.3 + 0.1 * (seed % 5)), cy = height * 0.5;
        const bool disc = std::hypot(x - cx, y - cy) < height * 0.25;
        return Rgba{uint8_t(disc ? 250 : 40 + 200 * x / width), uint8_t(disc ? 220 : 30 + 150 * y / height),
                    uint8_t(disc ? 60 : 120 + seed * 20 % 100), 255};
    });
}

std::vector<std::string> listFolder(const std::string& path) {
    std::vector<std::string> names;
    // A folder that cannot be opened gives an empty list.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(path, ec))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

Child startVoxtera(const std::vector<std::string>& args, const std::vector<std::string>& launcher,
                   const std::function<void()>& inChild) {
    Child child;
    char outName[] = "/tmp/voxtera-comp-out-XXXXXX";
    char errName[] = "/tmp/voxtera-comp-err-XXXXXX";
    // Files, unlike pipes, cannot fill up and stall a child whose output nobody reads until
    // finish.
    const int outFd = mkstemp(outName);
    const int errFd = mkstemp(errName);
    child.outFile = outName;
    child.errFile = errName;
    child.pid = fork();
    if (child.pid == 0) {
        dup2(outFd, STDOUT_FILENO);
        dup2(errFd, STDERR_FILENO);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        std::vector<std::string> copies = launcher;
        copies.push_back(VOXTERA_CLI_FILE);
        copies.insert(copies.end(), args.begin(), args.end());
        // argv points into the strings of copies, so it is filled only once copies has stopped
        // growing.
        std::vector<char*> argv;
        for (std::string& a : copies) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (inChild) inChild();
        execvp(argv[0], argv.data());
        // Reached only if execvp fails; _exit skips the exit handlers and stream buffers inherited
        // from the test process.
        _exit(127);
    }
    close(outFd);
    close(errFd);
    return child;
}

RunResult finish(Child& child) {
    RunResult result;
    int status = 0;
    // After a failed fork pid is -1, which waitpid would take as any child, so the wait is skipped
    // and status stays -1.
    if (child.pid > 0 && waitpid(child.pid, &status, 0) == child.pid) {
        if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status)) result.status = 128 + WTERMSIG(status);
    }
    result.out = readFile(child.outFile);
    result.err = readFile(child.errFile);
    unlink(child.outFile.c_str());
    unlink(child.errFile.c_str());
    child.pid = -1;
    return result;
}

RunResult runVoxtera(const std::vector<std::string>& args) {
    Child child = startVoxtera(args);
    return finish(child);
}

FifoWithWatchdog::FifoWithWatchdog(const std::string& path) {
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + path);
    watchdog_ = std::thread([this, path] {
        // 200 naps of 50 ms make the ten seconds; short naps let the destructor's join return soon
        // after done_ is set.
        for (int i = 0; i < 200 && !done_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Without a reader a non-blocking open for writing fails at once, so the thread cannot
        // hang here. With one, opening and closing gives it end of file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    });
}

FifoWithWatchdog::~FifoWithWatchdog() {
    done_ = true;
    watchdog_.join();
}

void writeDamagedPng(const std::string& path) {
    writeTestPicture(path, 16, 8);
    std::string bytes = readFile(path);
    // 8 signature bytes, 8 of length and type and 13 of data put the CRC's first byte at offset
    // 29.
    bytes[8 + 8 + 13] ^= 1;  // IHDR's CRC
    writeText(path, bytes);
}
