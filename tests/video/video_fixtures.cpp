/*
 * Drives the ffmpeg and ffprobe commands through a shell and turns what they print into values a
 * test can compare. Commands all go through runCommand, even the removal of a scratch folder.
 * makeCountingVideo draws each frame's number into its picture and countShown reads it back, so
 * the two must agree on block width and bit order.
 */
#include "video_fixtures.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

ScratchFolder::ScratchFolder() {
    char name[] = "/tmp/voxtera-video-XXXXXX";
    // mkdtemp fills in the X's in place, hence the writable array. On failure the path is the
    // shared /tmp, which the destructor must not delete.
    path = ::mkdtemp(name) ? name : "/tmp";
}

ScratchFolder::~ScratchFolder() {
    if (path != "/tmp") runCommand("rm -rf '" + path + "'");
}

bool runCommand(const std::string& command, std::string* log) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
    if (!pipe) return false;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) text.append(buffer, n);
    // release() lets the pipe be closed once, here, where the exit status is needed; the deleter
    // covers an exception while reading.
    const int status = ::pclose(pipe.release());
    if (log) *log = text;
    return status == 0;
}

bool makeCountingVideo(const std::string& path, const std::string& rate, int frames, const std::string& encode) {
    // Block floor(X/16) shows that bit of N, which counts from 0: frame 5 is white in blocks 0 and
    // 2.
    const std::string pattern = "geq=lum='255*mod(floor(N/pow(2\\,floor(X/16)))\\,2)':cb=128:cr=128";
    std::string log;
    const bool ok = runCommand("ffmpeg -v error -y -f lavfi -i color=black:s=128x32:r=" + rate + " -vf \"" +
                                   pattern + "\" -frames:v " + std::to_string(frames) + " " + encode + " '" + path +
                                   "'",
                               &log);
    if (!ok) std::fprintf(stderr, "ffmpeg failed for %s:\n%s\n", path.c_str(), log.c_str());
    return ok;
}

int countShown(const vhost::Image& image) {
    int number = 0;
    // Block centres, columns 8 to 120, keep clear of edges blurred by lossy encoding.
    for (int bit = 0; bit < 8; ++bit)
        if (image.at(bit * 16 + 8, image.height / 2).red > 128) number |= 1 << bit;
    return number;
}

std::map<std::string, std::string> probeVideo(const std::string& path) {
    std::string text;
    runCommand("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
               "stream=codec_name,pix_fmt,width,height,r_frame_rate,avg_frame_rate,nb_read_frames,color_space:stream_tags=alpha_mode:"
               "format=duration -of default=nw=1 '" + path + "'",
               &text);
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        fields[key == "duration" ? "format.duration" : key] = line.substr(eq + 1);
    }
    return fields;
}

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string decodedFrames(const std::string& video) {
    std::string log;
    if (!runCommand("ffmpeg -v error -i '" + video + "' -map 0:v -f framemd5 -", &log)) return "ffmpeg failed: " + log;
    std::string frames;
    // Header lines start with #; the others carry time stamps beside the checksum, so equal
    // results mean equal timing too.
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#') frames += line + "\n";
    return frames;
}
