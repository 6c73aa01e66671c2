// Every control of the control table has exactly one description, in the table's
// order, that says what its default means.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "reference/control_reference.h"

namespace {

using Table = std::vector<vref::ControlDescription>;

// Runs the description checker on the shipped table, where it must find nothing, and then on
// copies spoiled in one way each, where it must name the fault. Every spoiled case takes a fresh
// copy from shipped(), so faults never mix. The checker's lines are joined into one string, which
// serves both as the failure message and as the text searched for the expected report.
Table shipped() { return Table(std::begin(vref::kControlDescriptions), std::end(vref::kControlDescriptions)); }

std::vector<std::string> problemsOf(const Table& table) {
    return vref::descriptionProblems(table.data(), int(table.size()));
}

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& line : lines) s += line + "\n";
    return s;
}

TEST(DescriptionCoverage, EveryControlIsDescribedOnceInTableOrder) {
    const std::vector<std::string> problems = problemsOf(shipped());
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

TEST(DescriptionCoverage, EveryControlHasItsTextIncludingGroupEnds) {
    for (const vx::Control& control : vx::kControls)
        EXPECT_FALSE(vref::descriptionOf(control).empty()) << "control " << control.index;
    // A group's end is described by the group it closes, and a nested group is named by its whole
    // path.
    EXPECT_EQ(vref::descriptionOf(*vx::controlAt(56)), "Closes the group Transform.");
    EXPECT_EQ(vref::descriptionOf(*vx::controlAt(45)), "Closes the group Transform / Scale.");
}

// The label in what also becomes the test's name, spoil edits the copied table in place, and
// reported is a piece of the expected report, not all of it.
struct Fault {
    const char* what;
    std::function<void(Table&)> spoil;
    const char* reported;
};

// Compares the key's text and gives -1 if no row has it. The cases use the result directly as an
// index or offset, so their keys must exist in the shipped table.
int rowOf(const Table& table, const std::string& key) {
    for (size_t i = 0; i < table.size(); ++i)
        if (key == table[i].key) return int(i);
    return -1;
}

class SpoiledTable : public testing::TestWithParam<Fault> {};

TEST_P(SpoiledTable, IsReportedByName) {
    Table table = shipped();
    GetParam().spoil(table);
    const std::string report = joined(problemsOf(table));
    // Searches for the expected piece only, so further problems caused by the same edit do not
    // fail the case.
    EXPECT_NE(report.find(GetParam().reported), std::string::npos) << report;
}

// Each edit breaks one rule and keeps clear of the others: the unknown key comes with a text that
// mentions a default, and the viewAngle text is a full phrase that lacks only its default.
INSTANTIATE_TEST_SUITE_P(
    Faults, SpoiledTable,
    testing::Values(
        Fault{"missing", [](Table& t) { t.erase(t.begin() + rowOf(t, "sphereDetail")); },
              "control 12 \"Sphere Detail\" (sphereDetail): no description"},
        Fault{"missing group", [](Table& t) { t.erase(t.begin() + rowOf(t, "Duplicate / Spread")); },
              "control 160 \"Spread\" (Duplicate / Spread): no description"},
        Fault{"twice", [](Table& t) { t.push_back(t[size_t(rowOf(t, "fogColor"))]); },
              "(fogColor): described 2 times"},
        Fault{"unknown", [](Table& t) { t.push_back({"fogColour", "A colour nobody registered, default none."}); },
              "description \"fogColour\": no control has this key"},
        Fault{"out of order",
              [](Table& t) { std::swap(t[size_t(rowOf(t, "anchorX"))], t[size_t(rowOf(t, "anchorY"))]); },
              "description \"anchorY\" stands where \"anchorX\" belongs"},
        Fault{"stub", [](Table& t) { t[size_t(rowOf(t, "shine"))].text = "Shine."; },
              "(shine): the description is empty or a stub"},
        Fault{"no default",
              [](Table& t) { t[size_t(rowOf(t, "viewAngle"))].text = "Vertical field of view in degrees."; },
              "(viewAngle): the description does not say what the default means"}),
    [](const testing::TestParamInfo<Fault>& info) {
        // Test names cannot contain spaces, so "out of order" becomes "out_of_order".
        std::string name = info.param.what;
        for (char& c : name)
            if (c == ' ') c = '_';
        return name;
    });

}  // namespace
