// What Save writes over a hand-written composition: nothing changed gives the
// file back byte for byte, a change alters only the lines it touched, and new
// values are laid out as a person writes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <vector>

#include <nlohmann/json.hpp>

#include "composition/shot_error.h"
#include "studio/document.h"
#include "studio/shaped_json.h"
#include "tests/shot/test_support.h"

namespace {

using nlohmann::ordered_json;

// A composition as a person writes it: comments, short lists on one line,
// aligned members, a number written with a fraction.
const char* const kHandWritten = R"(// the dolly, by hand
{
  "composition": { "width": 64, "height": 48, "frameRate": 24, "duration": 24 },
  "layers": [
    { "name": "Cam", "type": "camera",
      "position": { "keys": [[0, [32, 24, -120]], [23, [32, 24, -60], "ease"]] } },
    { "name": "Key", "type": "light", "lightType": "point", "intensity": 80.0 },
    {
      "name": "Pic",
      "type": "footage",
      "source": "pic.png",
      "effect": {
        "objectType": "Sphere",   /* spheres read best here */
        "rotationY": 10
      }
    }
  ]
}
)";

// getline drops the line ends, so "a" and "a\n" both come back as one line. A lost last newline is
// therefore invisible here; the tests that compare the whole text catch it.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The lines of `after` that differ from `before`, both the same length.
std::vector<std::string> changedLines(const std::string& before, const std::string& after) {
    const std::vector<std::string> a = linesOf(before), b = linesOf(after);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. The loop below is therefore bounded by both sizes, as it still
    // runs after a mismatch.
    EXPECT_EQ(a.size(), b.size()) << after;
    std::vector<std::string> out;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) out.push_back(b[i]);
    return out;
}

// GoogleTest builds this anew for each test, so no test sees another's folder. `dir` has to stay
// declared before `file`, whose initializer uses it.
struct SaveFormatTest : ::testing::Test {
    ScratchDir dir;
    std::string file = dir / "dolly.json";

    // Both files are written again on each call, so a test that loops over cases starts each one
    // from the hand-written text, whatever the case before left on disk.
    studio::Document load() {
        writeTestPicture(dir / "pic.png", 16, 12);
        writeText(file, kHandWritten);
        return studio::Document::fromFile(file);
    }
};

TEST_F(SaveFormatTest, NothingChangedIsTheFileByteForByte) {
    EXPECT_EQ(load().text(), kHandWritten);
}

TEST_F(SaveFormatTest, AnEditAndItsUndoingGiveTheFileBack) {
    studio::Document d = load();
    // The text is compared only after both edits: the value passes through 20 and ends at the 10
    // the file holds, which must leave no trace in the layout.
    d.setValue("rotationY", 20, 0);
    d.setValue("rotationY", 10, 0);
    EXPECT_EQ(d.text(), kHandWritten);
}

TEST_F(SaveFormatTest, OneChangeAltersOneLine) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as none of the lambdas in the table captures
        // anything.
        void (*edit)(studio::Document&);
        const char* line;
    };
    // Each expected line is complete, with its indent and any trailing comma. The two camera cases
    // differ in the frame they set: 23 already has a key, so its value is replaced and its "ease"
    // stays, while 12 has none, so a key goes in between 0 and 23, without an ease. Keying
    // rotationY at frame 0 turns the plain 10 into a list whose one key holds that 10.
    const Case cases[] = {
        {"an effect value", [](studio::Document& d) { d.setValue("rotationY", 45, 0); }, R"(        "rotationY": 45)"},
        {"a light's intensity", [](studio::Document& d) { d.setLayerProperty("Key", "intensity", {120}, 0); },
         R"(    { "name": "Key", "type": "light", "lightType": "point", "intensity": 120 },)"},
        {"a camera key's value",
         [](studio::Document& d) { d.setLayerProperty("Cam", "position", {32, 24, -90}, 23); },
         R"(      "position": { "keys": [[0, [32, 24, -120]], [23, [32, 24, -90], "ease"]] } },)"},
        {"a key added between",
         [](studio::Document& d) { d.setLayerProperty("Cam", "position", {30, 24, -100}, 12); },
         R"(      "position": { "keys": [[0, [32, 24, -120]], [12, [30, 24, -100]], [23, [32, 24, -60], "ease"]] } },)"},
        {"a control keyed",
         [](studio::Document& d) { d.toggleKey("rotationY", 0); },
         R"(        "rotationY": {"keys": [[0, 10]]})"},
    };
    for (const Case& c : cases) {
        studio::Document d = load();
        c.edit(d);
        // The list must hold exactly one line, so an edit that changes nothing fails just as one
        // that touches a neighbouring line does.
        EXPECT_EQ(changedLines(kHandWritten, d.text()), std::vector<std::string>{c.line}) << c.what;
    }
}

TEST_F(SaveFormatTest, AValueSetAnewIsAddedBesideItsNeighbours) {
    studio::Document d = load();
    d.setValue("viewAngle", 30, 0);
    const std::string text = d.text();
    // The new member takes the eight-space indent of rotationY, which gains a comma as it is no
    // longer last; the closing brace stays at six spaces.
    EXPECT_NE(text.find("        \"rotationY\": 10,\n        \"viewAngle\": 30\n      }"), std::string::npos) << text;
    EXPECT_NE(text.find("/* spheres read best here */"), std::string::npos);
    // Resetting has to take out the comma that came with the member as well as its line, or the
    // bytes would not match.
    d.reset("viewAngle");
    EXPECT_EQ(d.text(), kHandWritten);
}

TEST_F(SaveFormatTest, SavedTextIsWhatTheNextSaveKeeps) {
    studio::Document d = load();
    d.setValue("rotationY", 45, 0);
    const std::string first = d.text();
    // Tells the document which text was written, without touching the disk. From here on that text
    // is the one the next edits are laid over.
    d.saved(first);
    EXPECT_EQ(d.text(), first);
    d.setValue("rotationY", 50, 0);
    EXPECT_EQ(changedLines(first, d.text()), std::vector<std::string>{R"(        "rotationY": 50)"});
}

// As `voxtera render` refuses it, which reads it by the same rules: a key is
// the same key whatever escapes spell it.
TEST_F(SaveFormatTest, AKeyGivenTwiceUnderAnotherSpellingIsRefusedOnOpening) {
    writeTestPicture(dir / "pic.png", 16, 12);
    writeText(file, R"({"composition": {"width": 16, "height": 12, "frameRate": 24, "duration": 1},
 "layers": [{"name": "Pic", "type": "footage", "source": "pic.png",
   "effect": {"objectType": "Point", "pointSize": 3, "point\u0053ize": 5, "brightness": 40}}]})");
    try {
        studio::Document::fromFile(file);
        ADD_FAILURE() << "opened";
    } catch (const vshot::ShotInputError& e) {
        EXPECT_NE(std::string(e.what()).find("dolly.json:3:54: layers[0].effect.pointSize: this key is given twice"),
                  std::string::npos)
            << e.what();
    }
}

// Save replaces only the text the studio read or last wrote; anything else on
// disk is another program's edit, replaced only when asked and then kept as NAME~.
TEST_F(SaveFormatTest, SaveRefusesToReplaceAnotherProgramsEditUnlessAskedAndThenKeepsIt) {
    std::string other = kHandWritten;
    // The search text must occur in kHandWritten: if 80.0 is ever changed there, find gives npos
    // and replace throws.
    other.replace(other.find("80.0"), 4, "95");
    struct Case {
        const char* what;
        // std::function, since some of the lambdas capture `other`. They do so by reference, so it
        // has to outlive the table.
        std::function<void(const std::string& file)> meanwhile;
        bool anyway;
        bool refused;
        std::optional<std::string> kept;  // what NAME~ holds
    };
    const std::vector<Case> cases = {
        {"nothing else wrote", [](const std::string&) {}, false, false, std::nullopt},
        {"the same bytes written again", [](const std::string& f) { writeText(f, kHandWritten); }, false, false,
         std::nullopt},
        {"another program's edit", [&](const std::string& f) { writeText(f, other); }, false, true, std::nullopt},
        {"another program's edit, saved anyway", [&](const std::string& f) { writeText(f, other); }, true, false,
         other},
        {"the file removed", [](const std::string& f) { std::filesystem::remove(f); }, false, true, std::nullopt},
        {"the file removed, saved anyway", [](const std::string& f) { std::filesystem::remove(f); }, true, false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        // A copy kept by an earlier case would be mistaken for this one's. Removing a file that is
        // not there is no error.
        std::filesystem::remove(file + "~");
        studio::Document d = load();
        d.setValue("rotationY", 45, 0);
        // Has to come after load() and before save(), so that the disk changes behind an open
        // document.
        c.meanwhile(file);
        const bool existed = std::filesystem::exists(file);
        const std::string before = existed ? readFile(file) : "";
        // In this table the disk differs exactly in the rows that are refused or saved anyway. The
        // row that writes the same bytes again expects None, so a newer file time alone must not
        // count as a change.
        EXPECT_EQ(d.diskChange() != studio::Document::DiskChange::None, c.refused || c.anyway) << c.what;
        bool refused = false;
        try {
            d.save(c.anyway);
        } catch (const studio::SaveRefused& e) {
            refused = true;
            EXPECT_NE(std::string(e.what()).find("dolly.json was "), std::string::npos) << e.what();
        }
        EXPECT_EQ(refused, c.refused) << c.what;
        // A refused save must not bring a removed file back, while a save that goes through
        // creates it.
        EXPECT_EQ(std::filesystem::exists(file), existed || !refused) << c.what;
        if (std::filesystem::exists(file)) {
            // After a refusal the other program's bytes must still be there untouched; after a
            // save the file is the document's text.
            EXPECT_EQ(readFile(file), refused ? before : d.text()) << c.what;
        }
        const bool keptCopy = std::filesystem::exists(file + "~");
        // Saving anyway over a removed file leaves no copy, as there was nothing to keep.
        EXPECT_EQ(keptCopy, c.kept.has_value()) << c.what;
        if (keptCopy && c.kept) {
            EXPECT_EQ(readFile(file + "~"), *c.kept) << c.what;
        }
    }
}

TEST_F(SaveFormatTest, ReloadTakesTheOtherEditAndWhatTheStudioWroteIsWhatTheNextSaveChecks) {
    studio::Document d = load();
    d.setValue("rotationY", 45, 0);
    d.save(false);
    // This text has rotationY back at 10 and a new last line, so it differs from what was just
    // saved with 45.
    writeText(file, std::string(kHandWritten) + "// touched by hand\n");
    EXPECT_THROW(d.save(false), studio::SaveRefused);
    d.reload();
    // Reloading drops the studio's 45 in favour of the 10 on disk.
    EXPECT_EQ(d.valuesAt(0)["rotationY"], 10.0);
    EXPECT_EQ(d.diskChange(), studio::Document::DiskChange::None);
    d.setValue("rotationY", 30, 0);
    d.save(false);
    // The comment added by hand after the closing brace survives the next save, which shows that
    // the edit was laid over the reloaded text.
    EXPECT_NE(readFile(file).find("\"rotationY\": 30\n      }\n    }\n  ]\n}\n// touched by hand\n"), std::string::npos)
        << readFile(file);
    // A document made of footage expects no file where it saves.
    studio::Document fresh = studio::Document::fromFootage(dir / "pic.png");
    writeText(fresh.savePath(), kHandWritten);
    EXPECT_EQ(fresh.diskChange(), studio::Document::DiskChange::Created);
    EXPECT_THROW(fresh.save(false), studio::SaveRefused);
    // The copy is reported by its bare name, without the folder.
    EXPECT_EQ(fresh.save(true).keptCopy, "pic.json~");
}

TEST(ShapedJsonText, WhatItWritesReadsBackAsTheValueOrItWritesNothing) {
    struct Case {
        const char* what;
        const char* text;
        void (*edit)(ordered_json&);
        // Empty where shapedJsonText must give up instead of returning a text.
        std::optional<std::string> written;
    };
    // In the first case the parser keeps one pointSize where the text has two, so text and value
    // no longer match member for member; nothing is written even though the edit touches only
    // brightness. In the others a comment is all the container holds, and the new item goes after
    // it.
    const Case cases[] = {
        {"a key given twice, once spelt with an escape",
         R"({"effect": {"objectType": "Point", "pointSize": 3, "point\u0053ize": 5, "brightness": 40}})",
         [](ordered_json& v) { v["effect"]["brightness"] = 77; }, std::nullopt},
        {"an empty object holding a comment", R"({"effect": { /* look to come */ }})",
         [](ordered_json& v) { v["effect"]["objectType"] = "Sphere"; },
         R"({"effect": { /* look to come */ "objectType": "Sphere" }})"},
        {"an empty object holding a comment line", "{\n  \"effect\": {\n    // look to come\n  }\n}\n",
         [](ordered_json& v) { v["effect"]["objectType"] = "Sphere"; },
         "{\n  \"effect\": {\n    // look to come\n    \"objectType\": \"Sphere\"\n  }\n}\n"},
        {"an empty list holding a comment", R"({"keys": [ /* none yet */ ]})",
         [](ordered_json& v) { v["keys"].push_back(5); }, R"({"keys": [ /* none yet */ 5 ]})"},
    };
    for (const Case& c : cases) {
        // The arguments after the text mean no callback, throw on errors, and skip comments, which
        // strict JSON would refuse.
        const ordered_json was = ordered_json::parse(c.text, nullptr, true, true);
        ordered_json now = was;
        c.edit(now);
        const std::optional<std::string> written = studio::shapedJsonText(c.text, was, now);
        EXPECT_EQ(written, c.written) << c.what;
        if (written) {
            // ordered_json compares members in their order, so a member written in the wrong place
            // fails here too.
            EXPECT_EQ(ordered_json::parse(*written, nullptr, true, true), now) << c.what;
        }
    }
}

TEST(FreshJsonText, ListsOfNumbersStayOnOneLine) {
    const ordered_json v = ordered_json::parse(R"({"composition": {"width": 720, "height": 480},
        "layers": [{"name": "Cam", "type": "camera", "position": [360, 240, -900],
                    "zoom": {"keys": [[0, 800], [47, 900, "ease"]]}}]})");
    // Short objects and lists stay on one line, nested key lists included, while the layer is
    // opened up with one member to a line. The text ends with a newline.
    EXPECT_EQ(studio::freshJsonText(v), R"({
  "composition": {"width": 720, "height": 480},
  "layers": [
    {
      "name": "Cam",
      "type": "camera",
      "position": [360, 240, -900],
      "zoom": {"keys": [[0, 800], [47, 900, "ease"]]}
    }
  ]
}
)");
}

TEST(ShapedJsonText, AByteOrderMarkStaysAndTheValueAfterItIsKept) {
    // The parser skips the three bytes of the mark, so they are in the text but not in the value.
    // The two spaces before "b" are there to show that spacing is kept as well.
    const std::string text = "\xEF\xBB\xBF{\"a\": 1,  \"b\": 2}";
    const ordered_json was = ordered_json::parse(text);
    ordered_json now = was;
    now["b"] = 3;
    EXPECT_EQ(studio::shapedJsonText(text, was, now), "\xEF\xBB\xBF{\"a\": 1,  \"b\": 3}");
}

TEST(ShapedJsonText, LongListsAndRemovedMembersKeepTheRest) {
    const std::string text = "{\n  \"a\": [\n    1,\n    2\n  ],\n  \"b\": true, // kept\n  \"c\": 3\n}\n";
    const ordered_json was = ordered_json::parse(text, nullptr, true, true);
    ordered_json now = was;
    // The list has one item to a line, so the 5 gets a line of its own at the same indent and the
    // 2 gains a comma.
    now["a"].push_back(5);
    // With the last member gone, "b" must lose its comma; the line comment behind that comma goes
    // with it.
    now.erase("c");
    EXPECT_EQ(studio::shapedJsonText(text, was, now), "{\n  \"a\": [\n    1,\n    2,\n    5\n  ],\n  \"b\": true\n}\n");
}

}  // namespace
