// A picture in the studio and `voxtera render PICTURE --fit` are one path: the
// same frame and the same settings that do nothing; without --fit, a person at
// a terminal is told of it once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "media/atomic_file.h"
#include "media/image_io.h"
#include "studio/studio_session.h"
#include "tests/shot/test_support.h"

namespace {

using nlohmann::json;

// From "has no effect" on: where the value came from is said differently
// (a --set, a place in the composition file), what it does not do the same.
std::vector<std::string> whatDoesNothing(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        // Lines without the phrase are dropped, so other messages on stderr do not enter the
        // comparison.
        const size_t at = line.find(" has no effect");
        if (at != std::string::npos) out.push_back(line.substr(at));
    }
    return out;
}

// Only text ended by a newline counts as a line: "a\nb" gives just "a", and an empty line is kept
// as an empty string.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t nl; (nl = text.find('\n', from)) != std::string::npos; from = nl + 1)
        lines.push_back(text.substr(from, nl - from));
    return lines;
}

// The studio's frame once every change so far is shown.
std::shared_ptr<const studio::PreviewFrame> frameAfter(studio::StudioSession& s, uint64_t request) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        const json last = s.state()["lastFrame"];
        // A frame for a later request will do too, as it includes the earlier changes. Request 0
        // accepts the first frame of all, and lastFrame is null until there is one.
        if (!last.is_null() && last["request"].get<uint64_t>() >= request)
            return s.frame(last["generation"].get<uint64_t>());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The deadline passed; the caller asserts on the null pointer, so a stuck session fails the
    // test instead of hanging it.
    return nullptr;
}

TEST(PictureFraming, StudioAndRenderWithFitAgree) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> sets;
        // How many settings should be reported as having no effect: of viewAngle and sphereSize
        // one, with the defaults none.
        size_t doingNothing;
    } cases[] = {
        {"defaults", {}, 0},
        {"a wider view and a hidden control", {{"viewAngle", "60"}, {"sphereSize", "8"}}, 1},
        {"spheres, with a blending mode they ignore", {{"objectType", "Sphere"}, {"blendingMode", "Normal"}}, 1},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        writeTestPicture(dir / "pic.png", 60, 40);
        studio::StudioSession session(studio::Document::fromFootage(dir / "pic.png"),
                                      {VOXTERA_PLUGIN_FILE, VOXTERA_CLI_FILE, "", ""}, [](const std::string&, const std::string&) {});
        // Stays 0 in the defaults case, which changes nothing and so waits for any frame.
        uint64_t request = 0;
        std::vector<std::string> args{"--plugin", VOXTERA_PLUGIN_FILE, "render", dir / "pic.png", "-o",
                                      dir / "render.png", "--fit"};
        for (const auto& [field, value] : c.sets) {
            // Each change goes to both sides, to the session as JSON and to the command line as
            // --set. The number of the last request is kept, so the frame waited for shows them
            // all.
            request = session.setValue(json{{"field", field}, {"value", value}})["request"].get<uint64_t>();
            args.insert(args.end(), {"--set", field + "=" + value});
        }
        const std::shared_ptr<const studio::PreviewFrame> shown = frameAfter(session, request);
        ASSERT_TRUE(shown && shown->png) << c.what;
        vmedia::writeFileAtomically(dir / "studio.png", *shown->png);
        const RunResult r = runVoxtera(args);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << r.err;
        // Decoded pixels are compared, not file bytes, so a difference in PNG compression would
        // not matter.
        EXPECT_EQ(vmedia::loadImage(dir / "studio.png").rgba, vmedia::loadImage(dir / "render.png").rgba) << c.what;
        const std::vector<std::string> told = whatDoesNothing(linesOf(r.err));
        EXPECT_EQ(told.size(), c.doingNothing) << c.what << "\n" << r.err;
        // Compares the texts in order, not just their number, so both sides must list the same
        // settings in the same sequence.
        EXPECT_EQ(whatDoesNothing(session.state()["warnings"].get<std::vector<std::string>>()), told)
            << c.what << "\n" << r.err;
    }
}

TEST(PictureFraming, WithoutFitATerminalIsToldOnce) {
    ScratchDir dir;
    writeTestPicture(dir / "pic.png", 60, 40);
    // The slash binds tighter than the plus, so the path is joined before the text around it is
    // added.
    const std::string hint = "voxtera: hint: " + dir / "pic.png" +
                             " is 60 x 40; the effect's defaults frame a 720 x 480 layer: add --fit to fill the "
                             "frame with it, as the studio does with a picture";
    const struct {
        const char* what;
        std::string fit;
        bool told;
    } cases[] = {{"defaults", "", true}, {"fitted", " --fit", false}};
    for (const auto& c : cases) {
        // `script` gives the command a terminal, as a person's shell does.
        const std::string command = std::string("script -qec '") + VOXTERA_CLI_FILE + " render " + dir / "pic.png" +
                                    " -o " + dir / "out.png" + c.fit + "' /dev/null > " + dir / "terminal.txt";
        // -e makes script return the command's own exit status, so 0 here means that the render
        // itself succeeded; -q keeps script's start and end messages out of the text.
        ASSERT_EQ(std::system(command.c_str()), 0) << c.what;
        const std::string shown = readFile(dir / "terminal.txt");
        EXPECT_EQ(shown.find(hint) != std::string::npos, c.told) << c.what << "\n" << shown;
        // First and last match are the same place if the hint appears once. If it is absent both
        // are npos, so the fitted case passes as well.
        EXPECT_EQ(shown.find(hint), shown.rfind(hint)) << "one line: " << shown;
    }
    // runVoxtera sends stderr to a file, so the same render without --fit has no terminal and must
    // stay silent about it.
    const RunResult piped = runVoxtera({"render", dir / "pic.png", "-o", dir / "out.png"});
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err.find("hint"), std::string::npos) << "not on a pipe: " << piped.err;
}

}  // namespace
