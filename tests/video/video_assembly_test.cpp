// A video made of frame files whose frames are read and converted on threads
// ahead of the encoder: in their order however the reading ends, the first bad
// frame named with nothing written, the same pictures as one frame at a time.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

#include "media/image_io.h"
#include "media/media_error.h"
#include "media/video/video_reader.h"
#include "media/video/video_writer.h"
#include "shot/handed_frame.h"
#include "shot/ordered_jobs.h"
#include "shot/output_pattern.h"
#include "shot/video_assembly.h"
#include "test_support.h"
#include "video_fixtures.h"

namespace {

// Frame `number` in eight black or white blocks, as countShown reads it.
void writeCountingPng(const std::string& path, int number) {
    writePng(path, 128, 32, [number](int x, int) {
        const uint8_t v = (number >> (x / 16)) & 1 ? 255 : 0;
        return Rgba{v, v, v, 255};
    });
}

// The same picture as writeCountingPng's, as a renderer hands it over.
vmedia::RgbaImage countingFrame(int number) {
    vmedia::RgbaImage frame{128, 32, std::vector<uint8_t>(128 * 32 * 4)};
    for (size_t i = 0; i < frame.rgba.size(); i += 4) {
        const uint8_t v = (number >> (int(i / 4 % 128) / 16)) & 1 ? 255 : 0;
        frame.rgba[i] = frame.rgba[i + 1] = frame.rgba[i + 2] = v;
        frame.rgba[i + 3] = 255;
    }
    return frame;
}

std::vector<int> shownFrames(const std::string& video) {
    std::vector<int> shown;
    vmedia::VideoReader reader(video);
    for (long long i = 0; i < reader.countFrames(); ++i) shown.push_back(countShown(*reader.frame(i)));
    return shown;
}

std::vector<int> upTo(int count) {
    std::vector<int> numbers(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) numbers[size_t(i)] = i;
    return numbers;
}

// Later jobs end first (each sleeps less than the one before); two throw.
TEST(OrderedJobs, TakesJobsInTheirOrderWithTheirOwnFailures) {
    for (int threads : {0, 1, 4}) {
        constexpr int kJobs = 12;
        std::mutex mutex;
        std::vector<int> ended;
        std::vector<bool> done(kJobs, false);
        vshot::OrderedJobs jobs(threads);
        for (int i = 0; i < kJobs; ++i)
            jobs.give([&, i] {
                std::this_thread::sleep_for(std::chrono::milliseconds(threads ? (kJobs - i) * 10 : 0));
                std::lock_guard<std::mutex> lock(mutex);
                ended.push_back(i);
                done[size_t(i)] = true;
                if (i == 5 || i == 8) throw std::runtime_error("job " + std::to_string(i));
            });
        for (int i = 0; i < kJobs; ++i) {
            std::string thrown;
            try {
                jobs.takeOldest();
            } catch (const std::runtime_error& e) {
                thrown = e.what();
            }
            std::lock_guard<std::mutex> lock(mutex);
            EXPECT_TRUE(done[size_t(i)]) << "job " << i << " taken before it ended, threads " << threads;
            EXPECT_EQ(thrown, i == 5 || i == 8 ? "job " + std::to_string(i) : "") << "threads " << threads;
        }
        EXPECT_EQ(jobs.waiting(), 0u);
        std::vector<int> sorted = ended;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(sorted, upTo(kJobs));
        if (threads > 1) {
            EXPECT_NE(ended, upTo(kJobs)) << "the jobs ended in their order: nothing overtook";
        }
    }
}

// A shot's frame files arrive in any order and at any pace, as workers finish
// them; the video shows them in order, or, with a bad one among them or an
// interrupt before the shot ends, is not written (a bad one named: the first).
TEST(VideoAssembly, FramesArrivingOutOfOrderMakeTheVideoOrNameTheFirstBadFrame) {
    struct Case {
        const char* name;
        std::vector<int> corrupt;  // garbage where the frame's PNG should be
        int missing;               // reported as written, never there
        int named;                 // the frame the message names, -1 none
        bool interrupted;          // after the last frame, before finish()
    } cases[] = {
        {"every frame sound", {}, -1, -1, false},
        {"two damaged frames", {9, 12}, -1, 9, false},
        {"a frame file gone", {}, 5, 5, false},
        {"interrupted once every frame is in", {}, -1, -1, true},
    };
    constexpr int kFrames = 16;
    for (const bool handed : {true, false})
    for (const Case& c : cases) {
        SCOPED_TRACE(handed ? "handed frames" : "PNG frames");
        ScratchDir dir;
        vshot::ShotPlan plan;
        plan.video = dir / "shot.mp4";
        plan.videoRate = 24;
        plan.frames = upTo(kFrames);
        std::string error;
        ASSERT_TRUE(vshot::parseOutputPattern(vshot::videoFramesPattern(plan.video), plan.output, error)) << error;
        std::vector<int> arrival = plan.frames;
        std::mt19937 random(11);
        for (int i = 0; i < kFrames; i += 4) std::shuffle(arrival.begin() + i, arrival.begin() + i + 4, random);
        std::string problem;
        {
            vshot::VideoAssembly video(plan);
            for (int frame : arrival) {
                const std::string path = vshot::outputName(plan.output, frame);
                const bool corrupt = std::count(c.corrupt.begin(), c.corrupt.end(), frame) > 0;
                if (corrupt && !handed) {
                    writeText(path, "not a picture");
                } else if (handed && frame != c.missing) {
                    vshot::writeHandedFrame(path, countingFrame(frame));
                    if (corrupt) {  // one pixel's byte changed on the way
                        std::string bytes = readFile(path);
                        bytes[bytes.size() / 2] ^= 0x10;
                        writeText(path, bytes);
                    }
                } else if (frame != c.missing) {
                    writeCountingPng(path, frame);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1 + frame % 3));
                video.take(frame, path);
            }
            if (!c.interrupted) problem = video.finish();
        }
        if (c.interrupted) {
            EXPECT_TRUE(listFolder(dir.path).empty()) << c.name;
            continue;
        }
        if (c.named < 0) {
            EXPECT_EQ(problem, "") << c.name;
            EXPECT_EQ(shownFrames(plan.video), upTo(kFrames)) << c.name;
            EXPECT_EQ(listFolder(dir.path), std::vector<std::string>{"shot.mp4"}) << c.name;
            continue;
        }
        EXPECT_NE(problem.find(vshot::outputName(plan.output, c.named)), std::string::npos) << c.name << ": " << problem;
        for (int later : c.corrupt) {
            if (later == c.named) continue;
            EXPECT_EQ(problem.find(vshot::outputName(plan.output, later)), std::string::npos) << c.name << ": " << problem;
        }
        EXPECT_TRUE(listFolder(dir.path).empty()) << c.name;
    }
}

// A handed frame reads back as written, into the memory of the one before it;
// any damage is refused naming the file, and what is no handed frame is left
// to the picture readers.
TEST(HandedFrame, ReadsBackWhatWasWrittenAndNamesAnyDamage) {
    ScratchDir dir;
    const std::string path = dir / "f_00000007.frame";
    vmedia::RgbaImage frame{6, 4, {}};
    for (int i = 0; i < 6 * 4 * 4; ++i) frame.rgba.push_back(uint8_t(i * 7 + 3));
    vshot::writeHandedFrame(path, frame);
    EXPECT_EQ(listFolder(dir.path), std::vector<std::string>{"f_00000007.frame"}) << "no temporary left";
    const std::string sound = readFile(path);

    vmedia::RgbaImage read{6, 4, std::vector<uint8_t>(6 * 4 * 4, 0)};
    const uint8_t* kept = read.rgba.data();
    ASSERT_TRUE(vshot::readHandedFrame(path, read));
    EXPECT_EQ(read.width, 6);
    EXPECT_EQ(read.height, 4);
    EXPECT_EQ(read.rgba, frame.rgba);
    EXPECT_EQ(read.rgba.data(), kept) << "read into the memory it had";

    struct Damage {
        const char* name;
        std::string bytes;
        const char* said;  // "" when it is no handed frame
    } damages[] = {
        {"a pixel changed", sound.substr(0, 40) + char(sound[40] ^ 1) + sound.substr(41), "do not match"},
        {"cut short", sound.substr(0, sound.size() - 5), "cut short (91 of 96 bytes"},
        {"bytes after it", sound + "x", "bytes after"},
        {"its width changed", sound.substr(0, 8) + char(sound[8] + 1) + sound.substr(9), "header does not check"},
        {"only a part of its header", sound.substr(0, 12), ""},
        {"a PNG", "", ""},
    };
    for (const Damage& d : damages) {
        if (d.bytes.empty()) writePng(path, 3, 2, [](int, int) { return Rgba{1, 2, 3, 4}; });
        else writeText(path, d.bytes);
        std::string thrown;
        bool handed = false;
        try {
            handed = vshot::readHandedFrame(path, read);
        } catch (const vmedia::ReadError& e) {
            thrown = e.what();
        }
        if (*d.said == 0) {
            EXPECT_FALSE(handed) << d.name;
            EXPECT_EQ(thrown, "") << d.name;
            continue;
        }
        EXPECT_EQ(thrown.rfind(path, 0), 0u) << d.name << ": " << thrown;
        EXPECT_NE(thrown.find(d.said), std::string::npos) << d.name << ": " << thrown;
    }
    try {
        vshot::writeHandedFrame(dir / "gone/f_00000001.frame", frame);
        ADD_FAILURE() << "written into a folder that is not there";
    } catch (const vmedia::WriteError& e) {
        EXPECT_NE(std::string(e.what()).find(dir / "gone/f_00000001.frame"), std::string::npos) << e.what();
    }

    vmedia::RgbaImage png;
    vshot::readFrameFile(path, png);
    EXPECT_EQ(png.width, 3);
    EXPECT_EQ(png.rgba[2], 3);
}

// Straight alpha across each frame, different in every frame.
void writeAlphaPng(const std::string& path, int number) {
    writePng(path, 96, 64, [number](int x, int y) {
        return Rgba{uint8_t(x * 2 + number * 9), uint8_t(y * 3 + number), uint8_t(200 - number * 5),
                    uint8_t((x * 3 + y + number * 17) % 256)};
    });
}

// More frames than are ever read ahead, so every kept picture is converted
// into again; the reference writes each frame on this thread as it is read.
// libx264 reads memory nobody set: with malloc filling what it hands out,
// that memory reads the same in both, and so do the H.264 bytes.
TEST(VideoAssembly, ReadAheadEncodesWhatOneFrameAtATimeDoes) {
    constexpr int kFrames = 14;
    ScratchDir dir;
    std::vector<std::string> files;
    for (int i = 0; i < kFrames; ++i) {
        files.push_back(dir / frameName(i));
        writeAlphaPng(files.back(), i);
    }
    struct Perturbed {
        Perturbed() { mallopt(M_PERTURB, 0x5a); }
        ~Perturbed() { mallopt(M_PERTURB, 0); }
    } perturbed;
    for (const char* format : {"webm", "mov", "mp4"}) {
        const std::string ahead = dir / (std::string("ahead.") + format), single = dir / (std::string("single.") + format);
        vshot::FrameFileEncoder encoder(ahead, 24, {});
        for (const std::string& f : files) encoder.add(f);
        encoder.finish();
        vmedia::VideoWriter writer(single, 96, 64, vmedia::Rate{24, 1});
        for (const std::string& f : files) writer.write(vmedia::loadImage(f).rgba.data());
        writer.finish();
        const std::string frames = decodedFrames(single);
        EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), kFrames) << frames;
        EXPECT_EQ(decodedFrames(ahead), frames) << format;
    }
    for (const std::string& f : files) EXPECT_TRUE(fileExists(f)) << f << " is the user's: kept";
}

}  // namespace
