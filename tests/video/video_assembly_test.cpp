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
#include "media/video/video_reader.h"
#include "media/video/video_writer.h"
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
    for (const Case& c : cases) {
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
                if (std::count(c.corrupt.begin(), c.corrupt.end(), frame)) writeText(path, "not a picture");
                else if (frame != c.missing) writeCountingPng(path, frame);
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
