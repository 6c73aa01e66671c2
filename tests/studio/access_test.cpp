// What the studio's server lets in: the Host it answers to, the token cookie,
// and the output names a page may ask a shot to write.
#include <gtest/gtest.h>

#include "studio/access.h"
#include "studio/shot_job.h"

namespace {

TEST(StudioAccess, AnswersOnlyToItsLoopbackNames) {
    const struct {
        const char* host;
        bool allowed;
    } cases[] = {
        {"127.0.0.1:8080", true},   {"localhost:8080", true},      {"127.0.0.1:8081", false},
        {"127.0.0.1", false},       {"evil.example:8080", false},  {"localhost.evil.example:8080", false},
        {"", false},                {"127.0.0.1:8080 ", false},    {"LOCALHOST:8080", false},
        {"[::1]:8080", false},      {"127.0.0.1:80800", false},
    };
    for (const auto& c : cases) EXPECT_EQ(studio::hostAllowed(c.host, 8080), c.allowed) << c.host;
}

TEST(StudioAccess, ReadsTheTokenCookieAmongOthers) {
    EXPECT_EQ(studio::cookieValue("a=1; voxtera_studio=abc; b=2", "voxtera_studio"), "abc");
    EXPECT_EQ(studio::cookieValue("voxtera_studio=abc", "voxtera_studio"), "abc");
    EXPECT_EQ(studio::cookieValue("xvoxtera_studio=abc", "voxtera_studio"), "");
    EXPECT_EQ(studio::cookieValue("", "voxtera_studio"), "");
    EXPECT_FALSE(studio::sameToken("", ""));
    EXPECT_FALSE(studio::sameToken("abc", "abd"));
    EXPECT_TRUE(studio::sameToken("abc", "abc"));
}

TEST(StudioAccess, TokensAreFreshEachRun) {
    const std::string a = studio::newToken(), b = studio::newToken();
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

TEST(StudioShot, OutputStaysInsideTheCompositionFolder) {
    const struct {
        const char* pattern;
        bool allowed;
    } cases[] = {
        {"out/frame_####.png", true},  {"frame_####.png", true},      {"a b/c-d_####.png", true},
        {"", false},                   {"/tmp/frame_####.png", false}, {"../frame_####.png", false},
        {"out/../../x.png", false},    {"out//x.png", false},          {"./x.png", false},
        {".hidden/x.png", false},      {"out/.x.png", false},          {"out/", false},
        {"out\\..\\x.png", false},     {"out/x\n.png", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(studio::outputPatternRefusal(c.pattern).empty(), c.allowed) << c.pattern;
}

}  // namespace
