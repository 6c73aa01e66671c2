/*
 * Checks how file name patterns turn into numbered names, for the frames a shot writes and for
 * picture sequences. In both, a pattern is parsed first and the parsed result is then combined
 * with a number to make the name. Tables pair patterns with expected names, and separate checks
 * cover patterns that must be refused. In both, a placeholder counts only in the file name, so
 * folder names pass through unchanged.
 */
#include <gtest/gtest.h>

#include "media/sequence_pattern.h"
#include "shot/output_pattern.h"

namespace {

TEST(OutputPattern, HashesBecomeTheZeroPaddedFrameNumber) {
    // The number of # signs is a minimum width: frame 7 under #### becomes 0007, while 12345 keeps
    // its five digits. A pattern without a placeholder gives its own name for the frame asked.
    struct Case {
        const char* pattern;
        int frame;
        const char* name;
    } cases[] = {
        {"out/frame_####.png", 7, "out/frame_0007.png"},
        {"out/frame_####.png", 12345, "out/frame_12345.png"},
        {"f#.png", 3, "f3.png"},
        {"f######.png", 0, "f000000.png"},
        {"shot.png", 5, "shot.png"},
        {"out/frame_%04d.png", 7, "out/frame_0007.png"},
        {"out/frame_%04d.png", 12345, "out/frame_12345.png"},
        {"f%d.png", 42, "f42.png"},
        {"f_%06d_v2.png", 3, "f_000003_v2.png"},
        {"100%.png", 1, "100%.png"},  // a % that names no number is part of the name
        // Only the file name's last run of # is the number: folders and earlier runs are names.
        {"take#2/f_####.png", 7, "take#2/f_0007.png"},
        {"out/##/f_####.png", 7, "out/##/f_0007.png"},
        {"out/%04d/f_##.png", 7, "out/%04d/f_07.png"},
        {"out/s##/shot.png", 7, "out/s##/shot.png"},
        {"v#2_f_####.png", 12, "v#2_f_0012.png"},
    };
    for (const Case& c : cases) {
        vshot::OutputPattern p;
        std::string error;
        ASSERT_TRUE(vshot::parseOutputPattern(c.pattern, p, error)) << c.pattern;
        EXPECT_EQ(vshot::outputName(p, c.frame), c.name);
    }
    vshot::OutputPattern p;
    std::string error;
    // An earlier run of # may stay as plain text, but a %d form beside a # run, or two %d forms,
    // leaves the number's place unclear and is refused.
    EXPECT_FALSE(vshot::parseOutputPattern("out/f_%04d_####.png", p, error));
    EXPECT_NE(error.find("output \"out/f_%04d_####.png\": the file name's last run of # stands for the frame number"),
              std::string::npos)
        << error;
    EXPECT_FALSE(vshot::parseOutputPattern("out/f_%02d_%04d.png", p, error));
}

TEST(SequencePattern, PrintfAndHashPlaceholders) {
    struct Case {
        const char* pattern;
        long long number;
        const char* name;
        // False when the file name holds no placeholder, even if a folder does; the name then
        // comes back unchanged, as take#2/photo.png does.
        bool sequence;
    } cases[] = {
        {"plate_%04d.png", 12, "plate_0012.png", true},
        {"plate_%d.png", 12, "plate_12.png", true},
        {"plate_####.png", 1001, "plate_1001.png", true},
        {"a/b_%06d.tif", 3, "a/b_000003.tif", true},
        {"photo.png", 9, "photo.png", false},
        {"take#2/plate_####.png", 5, "take#2/plate_0005.png", true},
        {"s%02d/f_%04d.png", 5, "s%02d/f_0005.png", true},
        {"take#2/photo.png", 5, "take#2/photo.png", false},
        {"100%.png", 9, "100%.png", false},
    };
    for (const Case& c : cases) {
        vmedia::SequencePattern p;
        std::string error;
        ASSERT_TRUE(vmedia::parseSequencePattern(c.pattern, p, error)) << c.pattern;
        EXPECT_EQ(p.sequence, c.sequence) << c.pattern;
        EXPECT_EQ(vmedia::sequenceFileName(p, c.number), c.name);
    }
    vmedia::SequencePattern p;
    std::string error;
    // Both placeholders are in the file name here, unlike s%02d/f_%04d.png above, where the first
    // belongs to the folder.
    EXPECT_FALSE(vmedia::parseSequencePattern("s/f%02d_%04d.png", p, error));
    EXPECT_NE(error.find("more than one frame-number placeholder"), std::string::npos);
}

}  // namespace
