// Fixtures for the video tests: a scratch folder, videos made by Debian's ffmpeg
// command, and what ffprobe says of a file.
#pragma once

#include <map>
#include <string>

#include "host/host.h"

struct ScratchFolder {
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// Runs a shell command; true when it exited 0. Its output goes to `log` if given.
bool runCommand(const std::string& command, std::string* log = nullptr);

// `frames` frames of 128 x 32 at `rate` (an ffmpeg rate such as "24000/1001")
// whose frame number is written in eight black or white blocks 16 pixels wide,
// lowest bit left, encoded with the ffmpeg output arguments `encode`.
bool makeCountingVideo(const std::string& path, const std::string& rate, int frames, const std::string& encode);
// The frame number a counting video's picture shows.
int countShown(const vhost::Image& image);

// ffprobe's fields of the first video stream (codec_name, pix_fmt, width, height,
// r_frame_rate, nb_read_frames, ...) and the container's duration as
// "format.duration".
std::map<std::string, std::string> probeVideo(const std::string& path);

bool fileExists(const std::string& path);

// The decoded frames of a video, one checksum line each (ffmpeg's framemd5).
std::string decodedFrames(const std::string& video);
