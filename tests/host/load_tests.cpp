// Loading an effect library and sending it commands, with the fixture effect.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "host/host.h"
#include "host/pipl_reader.h"
#include "tests/host/host_test_support.h"

using vhost::Host;
using vhost::HostError;

namespace {

// Turns a failed load into its message. A load that succeeds gives an empty string, so a caller
// searching for expected words fails instead of passing by accident.
std::string errorOf(const std::string& path) {
    try {
        Host host(path);
    } catch (const HostError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(HostLoad, MissingLibraryNamesThePathAndTheReason) {
    const std::string message = errorOf("/nonexistent/libNoSuchEffect.so");
    EXPECT_NE(message.find("/nonexistent/libNoSuchEffect.so"), std::string::npos) << message;
    EXPECT_NE(message.find("No such file"), std::string::npos) << message;
}

TEST(HostLoad, LibraryWithoutMainIsRefused) {
    // A bare file name leaves the dynamic loader to search its own paths. The library itself
    // opens, so the refusal has to come from the lookup of main.
    const std::string message = errorOf("libm.so.6");
    EXPECT_NE(message.find("'main'"), std::string::npos) << message;
}

// The limit counts every living Host, even one made without an effect: the first one here has none
// and still blocks both others.
TEST(HostLoad, OnlyOneHostLivesAtATime) {
    {
        Host first;
        EXPECT_THROW(Host second, HostError);
        EXPECT_THROW(Host third(HOST_FIXTURE_EFFECT), HostError);
    }
    // The inner scope has destroyed the first host. This also shows that the two constructions
    // that threw did not leave the place taken.
    Host again(HOST_FIXTURE_EFFECT);
    EXPECT_TRUE(again.hasPlugin());
}

TEST(HostLoad, PiplSectionIsReadFromTheLibraryFile) {
    Host host(HOST_FIXTURE_EFFECT);
    // The zero in the middle and the 0xFF at the end show that the section is read as raw bytes by
    // its length, not as text that stops at a terminator.
    const std::vector<uint8_t> expected = {'P', 'I', 'P', 'L', 1, 2, 3, 4, 0, 0xFF};
    EXPECT_EQ(host.piplBytes(), expected);
}

TEST(HostLoad, MissingSectionOrNonElfFileIsAnError) {
    EXPECT_THROW(vhost::readElfSection(HOST_FIXTURE_EFFECT, "nosuchsection"), HostError);
    const std::string notElf = ::testing::TempDir() + "not_elf.so";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read back.
    std::ofstream(notElf) << "just text, not a library";
    EXPECT_THROW(vhost::readElfSection(notElf, "pipl"), HostError);
    Host bare;
    EXPECT_THROW(bare.piplBytes(), HostError);
}

// Walks one effect through its whole life in the order the commands need: global setup, about,
// params setup, render, global setdown. The balance is checked last, because the global handle is
// still on loan until setdown.
TEST(HostCommands, GlobalDataIsHandedBackAndEveryLoanReturned) {
    Host host(HOST_FIXTURE_EFFECT);
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    const PF_Handle global = host.outData().global_data;
    ASSERT_NE(global, nullptr);
    // Asserted, not expected: the next line indexes the first record and must not run on an empty
    // list.
    ASSERT_EQ(host.callsNamed("AEGP_RegisterWithAEGP").size(), 1u);
    EXPECT_EQ(host.callsNamed("AEGP_RegisterWithAEGP")[0].text, "Fixture");

    std::string about;
    EXPECT_EQ(host.about(about), PF_Err_NONE);
    EXPECT_EQ(about, "Fixture effect");
    // What the effect left in its out data at global setup has to come back to it in the in data
    // of later commands.
    EXPECT_EQ(host.inData().global_data, global);

    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    // Index 0 is the input layer, so the effect's own parameters start at 1.
    ASSERT_EQ(host.definitions().size(), 3u);
    EXPECT_EQ(host.definitions()[0].param_type, PF_Param_LAYER);
    EXPECT_STREQ(host.definitions()[1].name, "Choice");
    // The effect scribbled over its choice string after registering it.
    EXPECT_EQ(host.choiceStrings()[1], "One|Two|Three");
    // The definition's pointer has to lead to text the host keeps, since the effect's own buffer
    // has changed by now.
    EXPECT_STREQ(host.definitions()[1].u.pd.u.namesptr, "One|Two|Three");

    vhost::Image out;
    std::string message;
    EXPECT_EQ(host.render(host.frameTime(0), 1, 1, out, message), PF_Err_NONE);
    // Read before global setdown, while the effect's global block still exists.
    EXPECT_EQ(static_cast<A_long*>(*global)[1], 1);  // the fixture counts its renders in the global block
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
    EXPECT_TRUE(host.balance().even());
}

TEST(HostCommands, RenderGivesTheDownsampledOutputOfTheChosenFrame) {
    Host host(HOST_FIXTURE_EFFECT);
    auto& comp = host.composition();
    comp.layers.push_back(vhost::footageLayer("effect", codedImage(5, 3, 0)));
    vhost::Layer moving;
    moving.name = "moving";
    const double rate = comp.frameRate;
    // Footage is asked for by seconds. Rounding brings back the frame number, where a plain cast
    // could turn 3.9999 into 3.
    moving.footage = [rate](double seconds) { return codedImage(9, 9, int(std::lround(seconds * rate))); };
    comp.layers.push_back(moving);
    comp.effectLayer = 0;
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);

    vhost::Image out;
    std::string message;
    ASSERT_EQ(host.render(host.frameTime(0), 2, 2, out, message), PF_Err_NONE);
    ASSERT_EQ(out.width, 3);  // 5 at 1/2, rounded up
    // 3 at 1/2, rounded up as well.
    ASSERT_EQ(out.height, 2);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            // Downsampling takes every second source pixel without blending: output (2, 1) must
            // hold source (4, 2), so red 4 and green 2.
            const PF_Pixel expected = codedPixel(2 * x, 2 * y, 0);
            EXPECT_EQ(out.at(x, y).red, expected.red);
            EXPECT_EQ(out.at(x, y).green, expected.green);
        }
    // Rows are wider than their pixels, so code that steps by width * 4 would read shifted rows
    // from the second one on.
    EXPECT_GT(host.outputWorld().rowbytes, host.outputWorld().width * 4);

    // Parameter 2 now shows composition layer 1, the moving one. Frame 4 is then recognised by its
    // blue value.
    host.setLayer(2, 1);
    ASSERT_EQ(host.render(host.frameTime(4), 1, 1, out, message), PF_Err_NONE);
    ASSERT_EQ(out.width, 5);  // the effect layer's size, the bigger source clipped
    // The last pixel of the 5 x 3 output. Blue carries the frame, red the column.
    EXPECT_EQ(out.at(4, 2).blue, 4);
    EXPECT_EQ(out.at(4, 2).red, 4);
    EXPECT_TRUE(message.empty());

    host.setPopup(1, 3);  // asks the fixture to raise its error message
    EXPECT_EQ(host.render(host.frameTime(0), 1, 1, out, message), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_EQ(message, "Fixture failed");
    host.composition().width = vhost::kMaxLayerSide + 1;
    // With no effect layer the composition gives the frame its size, now one past the largest
    // side, so the render throws instead of returning an effect error.
    host.composition().effectLayer = -1;
    EXPECT_THROW(host.render(0, 1, 1, out, message), HostError);
}

// Worlds are lent again while their picture lives: a frame must still show the
// picture and the downsample of its own time, never a world kept from another.
TEST(HostCommands, ALayerWorldFollowsItsPictureAndDownsample) {
    Host host(HOST_FIXTURE_EFFECT);
    auto& comp = host.composition();
    comp.layers.push_back(vhost::footageLayer("effect", codedImage(5, 3, 0)));
    // Both pictures live for the whole test, held here and by the footage function, so worlds made
    // for either of them can be lent again.
    const vhost::ImagePtr first = codedImage(9, 9, 1), second = codedImage(9, 9, 7);
    vhost::Layer held;
    held.name = "held";
    const double rate = comp.frameRate;
    // The switch lies halfway between two frames, so rounding in the seconds cannot move it:
    // frames 0 to 2 show the picture coded 1, later ones the picture coded 7.
    held.footage = [=](double seconds) { return seconds * rate < 2.5 ? first : second; };
    comp.layers.push_back(held);
    comp.effectLayer = 0;
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    host.setLayer(2, 1);

    // The order matters. From {1, 1} to {1, 2} only the downsample changes, from {1, 2} to {4, 2}
    // only the picture, so a world found again by just one of the two would show here. The sample
    // point always maps to source pixel (4, 2).
    struct Step {
        int frame, downsample, x, y, shows;
    } steps[] = {{0, 1, 4, 2, 1}, {3, 1, 4, 2, 7}, {1, 1, 4, 2, 1}, {1, 2, 2, 1, 1}, {4, 2, 2, 1, 7}, {4, 1, 4, 2, 7}};
    for (const Step& step : steps) {
        SCOPED_TRACE("frame " + std::to_string(step.frame) + " at 1/" + std::to_string(step.downsample));
        vhost::Image out;
        std::string message;
        ASSERT_EQ(host.render(host.frameTime(step.frame), step.downsample, step.downsample, out, message), PF_Err_NONE);
        // Blue tells the two pictures apart; red and green tell whether the world has the right
        // downsample. At 1/2, point (2, 1) must show red 4 and green 2, where a full-size world
        // would show 2 and 1.
        const PF_Pixel expected = codedPixel(step.x * step.downsample, step.y * step.downsample, step.shows);
        EXPECT_EQ(out.at(step.x, step.y).blue, expected.blue);
        EXPECT_EQ(out.at(step.x, step.y).red, expected.red);
        EXPECT_EQ(out.at(step.x, step.y).green, expected.green);
    }
}

TEST(HostCommands, DownsamplingBeyondTheLayerIsRefusedBeforeTheEffectRuns) {
    Host host(HOST_FIXTURE_EFFECT);
    host.composition().layers.push_back(vhost::footageLayer("effect", codedImage(5, 3, 0)));
    host.composition().effectLayer = 0;
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    // Points at the second A_long of the effect's global block, so the loop can see whether a
    // render reached the effect.
    const A_long* rendersSeen = static_cast<A_long*>(*host.outData().global_data) + 1;  // the fixture counts them
    const int kMaxInt = std::numeric_limits<int>::max();
    // Each factor may go up to the layer's side, here 5 and 3. Factors 4 and 2 give 2 x 2, since
    // 5/4 and 3/2 both round up to 2. The largest int is included because rounding up as 5 +
    // factor - 1 would overflow with it.
    struct Case {
        int x, y;
        int width, height;  // 0: refused
    } cases[] = {
        {5, 3, 1, 1},
        {4, 2, 2, 2},
        {6, 1, 0, 0},
        {1, 4, 0, 0},
        {kMaxInt - 600, 1, 0, 0},
        {kMaxInt, kMaxInt, 0, 0},
    };
    for (const Case& c : cases) {
        vhost::Image out;
        std::string message;
        const A_long rendersBefore = *rendersSeen;
        if (c.width == 0) {
            // Caught by hand so that the message can be checked too: it has to name the limits of
            // this layer.
            try {
                host.render(host.frameTime(0), c.x, c.y, out, message);
                ADD_FAILURE() << c.x << " x " << c.y << " was served";
            } catch (const HostError& e) {
                EXPECT_NE(std::string(e.what()).find("the factors go up to 5 and 3"), std::string::npos) << e.what();
            }
            // The count must not have moved, which proves that the refusal came before the effect
            // was called.
            EXPECT_EQ(*rendersSeen, rendersBefore) << c.x << " x " << c.y << ": the effect ran";
            continue;
        }
        ASSERT_EQ(host.render(host.frameTime(0), c.x, c.y, out, message), PF_Err_NONE) << c.x << " x " << c.y;
        EXPECT_EQ(out.width, c.width) << c.x;
        EXPECT_EQ(out.height, c.height) << c.y;
    }
}

TEST(HostCommands, FrameSizesHoldForEveryFactor) {
    Host host;  // the effect's layer never shows, so no effect is needed
    auto& comp = host.composition();
    comp.width = 7;
    comp.height = 5;
    comp.layers.push_back(vhost::footageLayer("plate", codedImage(3, 9, 0)));
    comp.layers.push_back(vhost::footageLayer("effect", codedImage(7, 5, 0)));
    comp.layers.back().visible = false;
    comp.effectLayer = 1;
    const int kMaxInt = std::numeric_limits<int>::max();
    // A whole frame takes factors beyond its sides and never shrinks below one pixel: 7 x 5 at 1/2
    // is 4 x 3, and at 1/7 or less it is 1 x 1.
    const struct {
        int factor, width, height;
    } cases[] = {{1, 7, 5}, {2, 4, 3}, {7, 1, 1}, {kMaxInt - 600, 1, 1}, {kMaxInt, 1, 1}};
    for (const auto& c : cases) {
        vhost::Image out;
        std::string message;
        ASSERT_EQ(host.renderFrame(0, c.factor, out, message), PF_Err_NONE) << c.factor;
        EXPECT_EQ(out.width, c.width) << c.factor;
        EXPECT_EQ(out.height, c.height) << c.factor;
    }
}

TEST(HostCommands, SendKeepsTheOutDataAsPrepared) {
    Host host(HOST_FIXTURE_EFFECT);
    host.prepare(PF_Cmd_QUERY_DYNAMIC_FLAGS);
    // Set between prepare and send. If send prepared the out data again, this value would be lost.
    host.outData().out_flags2 = 0x10;
    EXPECT_EQ(host.send(PF_Cmd_QUERY_DYNAMIC_FLAGS), PF_Err_NONE);
    EXPECT_EQ(host.outData().out_flags2, 0x10);  // the fixture leaves it alone
}
