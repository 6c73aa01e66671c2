// Edits the studio makes to a composition file: keys set and removed at the
// current time, values on animated controls, presets, and what Save writes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

#include "composition/shot_error.h"
#include "session/host_setup.h"
#include "studio/document.h"
#include "tests/shot/test_support.h"

namespace {

using nlohmann::ordered_json;

// GoogleTest makes a new fixture for each test, so each one starts with an empty folder of its
// own.
struct DocumentTest : ::testing::Test {
    ScratchDir dir;
    // Must stay below `dir`: members are initialized in the order of declaration, and this one
    // uses the folder's path.
    std::string file = dir / "shot.json";

    // Writes a camera as layer 0 and the footage with the effect as layer 1, then opens the file.
    // `effect` is pasted in as raw text, so it has to be a whole JSON object.
    studio::Document load(const std::string& effect) {
        writeTestPicture(dir / "pic.png", 32, 24);
        writeText(file, R"({"composition": {"width": 32, "height": 24, "frameRate": 24, "duration": 48},
  "layers": [{"name": "Cam", "type": "camera", "zoom": 80},
             {"name": "Pic", "type": "footage", "source": "pic.png", "effect": )" +
                            effect + "}]}");
        return studio::Document::fromFile(file);
    }
    // Parses the document's text anew, so the tests see an effect as it would be saved and not as
    // it is held in memory.
    static ordered_json effectOf(const studio::Document& d) {
        return ordered_json::parse(d.text())["layers"][1]["effect"];
    }
};

// The steps build on one another: each starts from the document the one before left, so their
// order can't be changed.
TEST_F(DocumentTest, KeyToggleAddsAndRemovesKeysAtTheCurrentTime) {
    struct Step {
        const char* what;
        std::function<void(studio::Document&)> edit;
        // Null where the step does not touch rotationY; the loop then skips the comparison.
        const char* rotationY;  // the effect's rotationY afterwards, as Save writes it
    };
    // A new key takes the value the control has at that time. Frame 9 lies halfway between 10 at
    // frame 6 and 30 at frame 12, so its key gets 20.
    const std::vector<Step> steps = {
        {"a key on a constant", [](studio::Document& d) { d.toggleKey("rotationY", 6); }, R"({"keys":[[6,10]]})"},
        {"a value at another time adds a key", [](studio::Document& d) { d.setValue("rotationY", 30, 12); },
         R"({"keys":[[6,10],[12,30]]})"},
        {"a key between keeps the order", [](studio::Document& d) { d.toggleKey("rotationY", 9); },
         R"({"keys":[[6,10],[9,20],[12,30]]})"},
        {"a value at a key replaces it", [](studio::Document& d) { d.setValue("rotationY", 25, 9); },
         R"({"keys":[[6,10],[9,25],[12,30]]})"},
        {"a key removed", [](studio::Document& d) { d.toggleKey("rotationY", 6); }, R"({"keys":[[9,25],[12,30]]})"},
        {"the key in seconds matches its frame", [](studio::Document& d) { d.toggleKey("rotationX", 24); }, nullptr},
        {"the last key removed leaves its value", [](studio::Document& d) {
             // With 12 gone, the key at 9 is the last. Removing it turns the control back into a
             // constant with that key's value, 25.
             d.toggleKey("rotationY", 12);
             d.toggleKey("rotationY", 9);
         }, "25"},
    };
    // The composition runs at 24 frames a second, so the key at "1s" is the one a toggle at frame
    // 24 must find.
    studio::Document d = load(R"({"rotationY": 10, "rotationX": {"keys": [[0, 5], ["1s", 15]]}})");
    for (const Step& s : steps) {
        s.edit(d);
        if (s.rotationY) {
            EXPECT_EQ(effectOf(d)["rotationY"].dump(), s.rotationY) << s.what;
        }
    }
    // One key left by a removal stays a key; only removing the last one makes a constant.
    EXPECT_EQ(effectOf(d)["rotationX"].dump(), R"({"keys":[[0,5]]})");
    // Frame 30 is past the only key, whose value 5 holds from there on.
    EXPECT_EQ(d.valuesAt(30)["rotationX"], 5.0);
}

TEST_F(DocumentTest, KeyMovementIsWrittenOnTheKeyHere) {
    studio::Document d = load(R"({"rotationY": {"keys": [[0, 0], [20, 90, "hold"]]}, "objectType": {"keys": [[0, 1]]}})");
    d.setKeyMovement("rotationY", 0, "ease");
    d.setKeyMovement("rotationY", 20, "linear");
    // Linear is the movement of a key that names none, so choosing it drops the third element
    // instead of writing "linear".
    EXPECT_EQ(effectOf(d)["rotationY"].dump(), R"({"keys":[[0,0,"ease"],[20,90]]})");
    EXPECT_EQ(d.animationAt(0)["rotationY"]["movement"], "ease");
    // A linear movement would be at 90 * 5 / 20 = 22.5 here.
    EXPECT_LT(d.valuesAt(5)["rotationY"].get<double>(), 90.0 / 4);  // eased out of the first key
    EXPECT_THROW(d.setKeyMovement("rotationY", 10, "ease"), studio::EditRefused);  // no key there
    // The key exists this time; it is the name of the movement that is refused.
    EXPECT_THROW(d.setKeyMovement("rotationY", 0, "bounce"), studio::EditRefused);
    EXPECT_THROW(d.setKeyMovement("objectType", 0, "ease"), studio::EditRefused);  // popups only hold
}

TEST_F(DocumentTest, ValuesAtATimeAreTheInterpolatedOnes) {
    studio::Document d = load(R"({"rotationY": {"keys": [[0, 0], [20, 90]]}, "objectType": "Sphere"})");
    // Frame 10 is halfway from 0 to 90.
    EXPECT_EQ(d.valuesAt(10)["rotationY"], 45.0);
    // The file names the choice, but values are handed out as the popup's number.
    EXPECT_EQ(d.valuesAt(10)["objectType"], 2);
    EXPECT_EQ(d.valuesAt(10)["viewAngle"], 45.0);  // not in the file: the registered default
    // "here" tells whether a key sits exactly on this frame, not whether the control is animated.
    EXPECT_TRUE(d.animationAt(20)["rotationY"]["here"].get<bool>());
    EXPECT_FALSE(d.animationAt(10)["rotationY"]["here"].get<bool>());
}

TEST_F(DocumentTest, RefusedEditsChangeNothing) {
    studio::Document d = load(R"({"rotationY": 10})");
    const std::string before = d.text();
    EXPECT_THROW(d.setValue("layerToUse", "Cam", 0), studio::EditRefused);  // a camera is no footage layer
    EXPECT_THROW(d.setValue("rotationY", "ten", 0), studio::EditRefused);
    // The misspelled name is deliberate: a preset with a control that does not exist is refused as
    // a whole.
    EXPECT_THROW(d.applyPreset(ordered_json::parse(R"({"rotatoinY": 1})"), "look.json"), studio::EditRefused);
    // The full text is compared, so an edit that got halfway before it threw would show.
    EXPECT_EQ(d.text(), before);
}

TEST_F(DocumentTest, PresetsCarryConstantsAndLeaveKeysAndLayersAlone) {
    studio::Document d = load(R"({"layerToUse": "Pic", "rotationY": {"keys": [[0, 0], [20, 90]]}, "viewAngle": 30})");
    // The layer choice and the animated rotationY are left out, which leaves one constant.
    EXPECT_EQ(d.presetBlock().dump(), R"({"viewAngle":30})");
    d.applyPreset(ordered_json::parse(R"({"objectType": "Grid", "rotationY": 5})"), "look.json");
    // The preset replaces the constants as a set: viewAngle is gone because the preset does not
    // name it. rotationY keeps its keys although the preset gives it 5.
    EXPECT_EQ(effectOf(d).dump(), R"({"layerToUse":"Pic","rotationY":{"keys":[[0,0],[20,90]]},"objectType":"Grid"})");
    d.applyPreset(ordered_json::parse(R"({"fit": true, "viewAngle": 50})"), "fitted.json");
    EXPECT_TRUE(d.checked().fit);
    EXPECT_EQ(d.presetBlock().dump(), R"({"fit":true,"viewAngle":50})");
    d.setValue("viewAngle", 60, 0);  // a fitted effect is read whole again
    EXPECT_TRUE(d.checked().fit);
}

TEST_F(DocumentTest, APictureBecomesAFittedOneLayerComposition) {
    writeTestPicture(dir / "wide.png", 40, 20);
    studio::Document d = studio::Document::fromFootage(dir / "wide.png");
    EXPECT_EQ(d.savePath(), dir / "wide.json");
    EXPECT_EQ(d.checked().width, 40);
    EXPECT_EQ(d.checked().height, 20);
    EXPECT_TRUE(d.checked().fit);
    EXPECT_EQ(d.frameCount(), 1);
    // What the file holds does not matter, only that the name is in use.
    writeText(dir / "wide.json", "{}");  // taken: Save goes beside it
    EXPECT_EQ(studio::Document::fromFootage(dir / "wide.png").savePath(), dir / "wide_2.json");
}

TEST_F(DocumentTest, SaveKeepsWhatThePageDidNotTouch) {
    studio::Document d = load(R"({"viewAngle": 30})");
    d.setValue("viewAngle", 40, 0);
    const ordered_json saved = ordered_json::parse(d.text());
    // ordered_json keeps members in the order of the file, so this comparison also catches a
    // camera layer written back in another order.
    EXPECT_EQ(saved["layers"][0].dump(), R"({"name":"Cam","type":"camera","zoom":80})");
    EXPECT_EQ(saved["composition"]["duration"], 48);
    EXPECT_EQ(saved["layers"][1]["effect"].dump(), R"({"viewAngle":40})");
}

// Edits read the document again, but its footage stays opened: a picture removed
// from disk since still shows, and nothing is opened again.
TEST_F(DocumentTest, EditsKeepShowingFootageRemovedFromDisk) {
    writeTestPicture(dir / "wide.png", 40, 20);
    studio::Document d = studio::Document::fromFootage(dir / "wide.png");
    // Removed before the first edit, so each edit below has to get by with the footage already
    // opened.
    std::filesystem::remove(dir / "wide.png");
    d.setValue("viewAngle", 40, 0);
    // The layer got its name from the picture's file name without the extension. Values come as a
    // list because some properties take several numbers.
    d.setLayerProperty("wide", "opacity", {50}, 0);
    d.setValue("objectType", "Sphere", 0);
    EXPECT_EQ(d.footageOpened(), 1);
    // Held in a shared pointer so that the opened footage stays alive while the host composition
    // is made and read.
    const std::shared_ptr<const vshot::OpenedComposition> opened = d.checkedShared();
    const vhost::Composition host = vshot::hostComposition(opened->composition, opened->footage, nullptr);
    const vhost::ImagePtr picture = host.layers.at(0).footage(0);
    // Stops here on a null picture, which the next lines would dereference.
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 40);
    EXPECT_EQ(picture->height, 20);
}

// A fitted picture is read again after every change (the fit follows the view
// angle); its file is opened once, and again only when it changes on disk.
TEST_F(DocumentTest, EditsOpenNoFootageFileAgain) {
    writeTestPicture(dir / "wide.png", 40, 20);
    studio::Document d = studio::Document::fromFootage(dir / "wide.png");
    // Only the address matters: the same source object after the edits means that nothing was
    // opened in its place.
    const vmedia::FootageSource* first = d.checkedShared()->footage.at(0).get();
    for (int angle : {30, 40, 50}) d.setValue("viewAngle", angle, 0);
    EXPECT_EQ(d.checkedShared()->footage.at(0).get(), first);
    EXPECT_EQ(d.footageOpened(), 1);
    // The new height makes this a different picture under the same name. The edit that follows is
    // what notices it.
    writeTestPicture(dir / "wide.png", 40, 22);
    d.setValue("viewAngle", 60, 0);
    EXPECT_NE(d.checkedShared()->footage.at(0).get(), first);
    // The count runs on over the document's life: one opening at the start and one for the changed
    // file.
    EXPECT_EQ(d.footageOpened(), 2);
}

}  // namespace

namespace {

TEST_F(DocumentTest, ASequenceRunsFromItsFirstFileToTheFirstGap) {
    // The zeros make four digits, as the pattern %04d expects: 3 gives "wave_0003.png".
    for (int n : {3, 4, 5, 7}) writeTestPicture(dir / ("wave_" + std::string(n < 10 ? "000" : "00") + std::to_string(n) + ".png"), 24, 16);
    studio::Document d = studio::Document::fromFootage(dir / "wave_%04d.png");
    EXPECT_EQ(d.frameCount(), 3);  // 3, 4 and 5; 7 is past the gap
    EXPECT_EQ(d.checked().width, 24);
    // The number pattern and the underscore before it are left out of the name.
    EXPECT_EQ(d.savePath(), dir / "wave.json");
    const ordered_json layer = ordered_json::parse(d.text())["layers"][0];
    EXPECT_EQ(layer["source"], "wave_%04d.png");
    // The layer keeps the pattern as its source, so the number to start from has to be stored
    // beside it.
    EXPECT_EQ(layer["firstFrame"], 3);
    // With no file to match the pattern there is no document to edit, so this is an input error
    // and not a refused edit.
    EXPECT_THROW(studio::Document::fromFootage(dir / "none_%04d.png"), vshot::ShotInputError);
}

TEST_F(DocumentTest, LayersAreEditedInTheFileAndRefusedWithTheReason) {
    studio::Document d = load("{}");
    // The first key takes the constant zoom of 80, so setting 120 at frame 10 adds a second key
    // instead of replacing the value.
    d.toggleLayerKey("Cam", "zoom", 0);
    d.setLayerProperty("Cam", "zoom", {120}, 10);
    EXPECT_EQ(ordered_json::parse(d.text())["layers"][0]["zoom"].dump(), R"({"keys":[[0,80],[10,120]]})");
    // Halfway between 80 at frame 0 and 120 at frame 10.
    EXPECT_EQ(d.layersAt(5)[0]["values"]["zoom"], 100);
    d.setLayerKeyMovement("Cam", "zoom", 10, "easeIn");
    EXPECT_EQ(d.layersAt(10)[0]["animation"]["zoom"]["movement"], "easeIn");

    d.setLayerMember("Pic", "blendingMode", "screen");
    d.setLayerMember("Pic", "inPoint", 4);
    // A step of -1 moves the layer towards the start of the list, here from second place to first,
    // ahead of the camera.
    d.moveLayer("Pic", -1);
    d.addFootage("pic.png");
    const ordered_json layers = ordered_json::parse(d.text())["layers"];
    EXPECT_EQ(layers[0]["name"], "Pic");
    EXPECT_EQ(layers[0]["blendingMode"], "screen");
    EXPECT_EQ(layers[0]["inPoint"], 4);
    EXPECT_EQ(layers[2].dump(), R"({"name":"pic","type":"footage","source":"pic.png"})");
    // Null takes the member out of the file; it is not written as a JSON null.
    d.setLayerMember("Pic", "inPoint", nullptr);
    EXPECT_FALSE(ordered_json::parse(d.text())["layers"][0].contains("inPoint"));

    // Taken after all the accepted edits, since each refusal below is compared with it.
    const std::string before = d.text();
    // Runs an edit that must throw EditRefused with `says` somewhere in its message, and then
    // checks that the document is as before. An exception of another type is not caught here and
    // fails the test.
    const auto refused = [&](auto edit, const std::string& says) {
        try {
            edit();
            ADD_FAILURE() << "not refused: " << says;
        } catch (const studio::EditRefused& e) {
            EXPECT_NE(std::string(e.what()).find(says), std::string::npos) << e.what();
        }
        EXPECT_EQ(d.text(), before);
    };
    refused([&] { d.setLayerProperty("Cam", "zoom", {-5}, 0); }, "zoom is more than 0");
    refused([&] { d.setLayerProperty("Cam", "position", {1, 2}, 0); }, "Cam position takes 3 numbers");
    // The message has to list what a camera does have, so the person can pick a valid name.
    refused([&] { d.setLayerProperty("Cam", "color", {1, 1, 1}, 0); }, "it has position, pointOfInterest");
    refused([&] { d.setLayerMember("Cam", "visible", true); }, "not footage");
    refused([&] { d.setLayerMember("Pic", "blendingMode", "glow"); }, "use normal, add, screen or multiply");
    refused([&] { d.moveLayer("Nobody", 1); }, "no layer is named \"Nobody\"");
}

}  // namespace
