// What the studio's server lets in: the Host it answers to, the token cookie,
// and the output names a page may ask a shot to write.
#include <gtest/gtest.h>

#include "studio/access.h"
#include "studio/shot_job.h"
#include "studio/stale_temporaries.h"

namespace {

TEST(StudioAccess, AnswersOnlyToItsLoopbackNames) {
    // The whole Host text has to match, port included. 80800 would pass a prefix comparison, and
    // the trailing space and the capitals would pass one that trims or ignores case.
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
    using Values = std::vector<std::string>;
    EXPECT_EQ(studio::cookieValues("a=1; voxtera_studio=abc; b=2", "voxtera_studio"), Values{"abc"});
    EXPECT_EQ(studio::cookieValues("voxtera_studio=abc", "voxtera_studio"), Values{"abc"});
    // The name must match from its first letter; a plain search for "voxtera_studio=" would find
    // it inside this longer name.
    EXPECT_EQ(studio::cookieValues("xvoxtera_studio=abc", "voxtera_studio"), Values{});
    EXPECT_EQ(studio::cookieValues("", "voxtera_studio"), Values{});
    // A name sent twice gives both values in the order sent, so the caller can look for the token
    // among them. The outer parentheses keep the macro from splitting its arguments at the comma
    // inside the braces.
    EXPECT_EQ(studio::cookieValues("voxtera_studio=x; a=1; voxtera_studio=abc", "voxtera_studio"), (Values{"x", "abc"}));
    // Two empty strings are equal but do not count as the same token, so a missing cookie cannot
    // match a token that was never set.
    EXPECT_FALSE(studio::sameToken("", ""));
    EXPECT_FALSE(studio::sameToken("abc", "abd"));
    EXPECT_TRUE(studio::sameToken("abc", "abc"));
}

TEST(StudioAccess, TokensAreFreshEachRun) {
    const std::string a = studio::newToken(), b = studio::newToken();
    // The same length as the fixed token in the request tests below.
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

TEST(StudioShot, OutputStaysInsideTheCompositionFolder) {
    // Subfolders and spaces are fine. Refused are the empty pattern, an absolute path, any "." or
    // ".." step, an empty step, a name with a leading dot, a path ending in a slash, a backslash
    // and a control character such as a newline.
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
    // The function returns the reason for refusing, so an empty string means the pattern is
    // accepted.
    for (const auto& c : cases)
        EXPECT_EQ(studio::outputPatternRefusal(c.pattern).empty(), c.allowed) << c.pattern;
}

}  // namespace

namespace {

// A request that passes every check. Each case below starts from it and edits only the fields it
// is about, so a refusal can be put down to that edit. Its token field is left unset, as the
// cookie carries the token.
studio::RequestFacts pagePost(const std::string& path) {
    studio::RequestFacts r;
    r.method = "POST";
    r.path = path;
    r.host = "127.0.0.1:8080";
    r.cookie = "voxtera_studio=0123456789abcdef0123456789abcdef";
    r.origin = "http://127.0.0.1:8080";
    r.fetchSite = "same-origin";
    r.contentType = "application/json";
    return r;
}

TEST(StudioAccess, OnlyTheStudiosOwnPageChangesState) {
    const std::string token = "0123456789abcdef0123456789abcdef";
    using Kind = studio::AccessDecision::Kind;
    // Three things are asked of a POST: the token in a cookie, an Origin that agrees with the
    // Host, and a JSON content type, whose absence gives 415 and not 403. An empty fetchSite is
    // accepted if the Origin is right, but one that says cross-site is refused even then. A GET
    // from another origin passes with the cookie, since the Origin is held only against changes.
    // The token in the URL is traded for a cookie by GET on "/" alone; on an unknown path the
    // right token gets 404 and a wrong one 403, so only a holder of the token learns that the path
    // has no page.
    const struct {
        const char* what;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(studio::RequestFacts&);
        Kind kind;
        int status;
    } cases[] = {
        {"the page's own request", [](studio::RequestFacts&) {}, Kind::Allow, 200},
        {"by localhost", [](studio::RequestFacts& r) { r.host = "localhost:8080"; r.origin = "http://localhost:8080"; }, Kind::Allow, 200},
        {"a plain client naming the origin", [](studio::RequestFacts& r) { r.fetchSite = ""; }, Kind::Allow, 200},
        {"charset given", [](studio::RequestFacts& r) { r.contentType = "application/json; charset=utf-8"; }, Kind::Allow, 200},
        {"a page on another port", [](studio::RequestFacts& r) { r.origin = "http://127.0.0.1:9999"; r.fetchSite = "same-site"; }, Kind::Refuse, 403},
        {"another origin, fetch site hidden", [](studio::RequestFacts& r) { r.origin = "http://127.0.0.1:9999"; r.fetchSite = ""; }, Kind::Refuse, 403},
        {"localhost page to 127.0.0.1", [](studio::RequestFacts& r) { r.origin = "http://localhost:8080"; }, Kind::Refuse, 403},
        {"an opaque origin", [](studio::RequestFacts& r) { r.origin = "null"; r.fetchSite = "cross-site"; }, Kind::Refuse, 403},
        {"no Origin", [](studio::RequestFacts& r) { r.origin = ""; r.fetchSite = ""; }, Kind::Refuse, 403},
        {"same Origin but sent cross-site", [](studio::RequestFacts& r) { r.fetchSite = "cross-site"; }, Kind::Refuse, 403},
        {"text/plain body", [](studio::RequestFacts& r) { r.contentType = "text/plain"; }, Kind::Refuse, 415},
        {"form body", [](studio::RequestFacts& r) { r.contentType = "application/x-www-form-urlencoded"; }, Kind::Refuse, 415},
        {"no Content-Type", [](studio::RequestFacts& r) { r.contentType = ""; }, Kind::Refuse, 415},
        {"json as a parameter", [](studio::RequestFacts& r) { r.contentType = "text/plain; x=application/json"; }, Kind::Refuse, 415},
        {"no token", [](studio::RequestFacts& r) { r.cookie = ""; }, Kind::Refuse, 403},
        {"foreign Host", [](studio::RequestFacts& r) { r.host = "evil.example:8080"; r.origin = "http://evil.example:8080"; }, Kind::Refuse, 403},
        {"a read from another origin", [](studio::RequestFacts& r) { r.method = "GET"; r.origin = "http://127.0.0.1:9999"; r.contentType = ""; }, Kind::Allow, 200},
        {"the token URL", [](studio::RequestFacts& r) { r.method = "GET"; r.path = "/"; r.cookie = ""; r.token = "0123456789abcdef0123456789abcdef"; }, Kind::SetCookie, 303},
        {"the token URL by POST", [](studio::RequestFacts& r) { r.path = "/"; r.cookie = ""; r.token = "0123456789abcdef0123456789abcdef"; }, Kind::Refuse, 403},
        {"the token on a path with no page", [](studio::RequestFacts& r) { r.method = "GET"; r.path = "/studio"; r.cookie = ""; r.token = "0123456789abcdef0123456789abcdef"; }, Kind::Refuse, 404},
        {"a wrong token on a path with no page", [](studio::RequestFacts& r) { r.method = "GET"; r.path = "/studio"; r.cookie = ""; r.token = "0123456789abcdef0123456789abcdee"; }, Kind::Refuse, 403},
        // Another page of 127.0.0.1 can add a cookie of the same name on a longer path, sent first.
        {"a tossed cookie before the token", [](studio::RequestFacts& r) { r.cookie = "voxtera_studio=x; voxtera_studio=0123456789abcdef0123456789abcdef"; }, Kind::Allow, 200},
        {"a tossed cookie after the token", [](studio::RequestFacts& r) { r.cookie = "voxtera_studio=0123456789abcdef0123456789abcdef; voxtera_studio=x"; }, Kind::Allow, 200},
        {"only tossed cookies", [](studio::RequestFacts& r) { r.cookie = "voxtera_studio=x; voxtera_studio="; }, Kind::Refuse, 403},
        {"the token under another name", [](studio::RequestFacts& r) { r.cookie = "voxtera_studio=x; other=0123456789abcdef0123456789abcdef"; }, Kind::Refuse, 403},
    };
    for (const auto& c : cases) {
        // Built afresh for each case, so no edit carries over into the next. The path is that of a
        // change; the cases about the token URL replace it.
        studio::RequestFacts r = pagePost("/api/set");
        c.change(r);
        const studio::AccessDecision d = studio::decideAccess(r, token, 8080);
        // Kind and status are both compared, since Refuse comes with 403, 404 or 415 depending on
        // the cause.
        EXPECT_EQ(d.kind, c.kind) << c.what << ": " << d.message;
        EXPECT_EQ(d.status, c.status) << c.what << ": " << d.message;
    }
}

}  // namespace

TEST(StudioTemporaries, OnlyThisHostsStudioTemporariesAreNamed) {
    // A pid is given for hidden names made from a .json file, either with no host in them or with
    // this one. With host node-1, ".warm.json.tmp-node-1-45" gives 45, but
    // ".shot.json.tmp-node-145" gives 0: it reads as pid 145 of a host called node. The pid must
    // be digits to the end, and the ten-digit one is turned down.
    const struct {
        const char* name;
        long pid;
    } cases[] = {
        {".shot.studio-shot-123.json", 123}, {".shot.json.tmp-123", 123},          {".warm.json.tmp-node-1-45", 45},
        {".shot.studio-shot-node-1.45.json", 45}, {".shot.json.tmp-other-45", 0},   {".shot.json.tmp-node-145", 0},
        {"shot.json.tmp-123", 0},            {".f_0001.png.tmp-123", 0},            {".shot.json.tmp-", 0},
        {".shot.json.tmp-12x", 0},           {".studio-shot-1.json", 0},            {".a.json.tmp-1234567890", 0},
    };
    // 0 stands for a name that is not this host's studio temporary, so such a file has no pid to
    // look up.
    for (const auto& c : cases) EXPECT_EQ(studio::studioTemporaryPid(c.name, "node-1"), c.pid) << c.name;
}
