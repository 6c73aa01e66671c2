// Fixtures for the composition tests: a scratch folder, generated pictures, and
// the built `voxtera` run as a child process.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

struct Rgba {
    uint8_t r, g, b, a;
};

void writeText(const std::string& path, const std::string& text);
std::string readFile(const std::string& path);
void writePng(const std::string& path, int width, int height, const std::function<Rgba(int x, int y)>& pixel);
// A gradient with a bright disc, so that every object type has something to show.
void writeTestPicture(const std::string& path, int width, int height, int seed = 0);
// A FIFO at `path`. Should voxtera wait on it, a writer comes after ten seconds
// and ends the wait, so that a case fails instead of hanging.
class FifoWithWatchdog {
public:
    explicit FifoWithWatchdog(const std::string& path);
    ~FifoWithWatchdog();
    FifoWithWatchdog(const FifoWithWatchdog&) = delete;
    FifoWithWatchdog& operator=(const FifoWithWatchdog&) = delete;

private:
    std::atomic<bool> done_{false};
    std::thread watchdog_;
};
// A PNG whose IHDR chunk fails its CRC.
void writeDamagedPng(const std::string& path);
// "f_0007.png" for 7: the frames of an output pattern f_####.png.
std::string frameName(int n);
// A composition of `frames` slow frames (detailed spheres, many motion-blur
// passes, a turn over the whole length) on photo.png, 96 x 64 at 24 frames a
// second, so that a process can be caught in the middle of one.
std::string slowSphereShot(int frames);
// Names in the folder (hidden ones too), sorted.
std::vector<std::string> listFolder(const std::string& path);

struct RunResult {
    int status = -1;  // exit status; 128 + n after signal n
    std::string out, err;
};

// Starts `voxtera ARGS` with output to files; `finish` waits and collects.
struct Child {
    pid_t pid = -1;
    std::string outFile, errFile;
};
// `launcher`: a command that runs voxtera (prlimit --as=N --); `inChild`: run in
// the child just before the program starts (moving it into a cgroup).
Child startVoxtera(const std::vector<std::string>& args, const std::vector<std::string>& launcher = {},
                   const std::function<void()>& inChild = {});
RunResult finish(Child& child);
RunResult runVoxtera(const std::vector<std::string>& args);
