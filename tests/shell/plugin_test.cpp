// The built library as the host sees it: loaded from its file, driven through
// its one exported function, with its property list read from the file.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/host.h"
#include "params/choices.h"
#include "shell/pipl.h"

using namespace vx;

namespace {

// One property of the list; after parse() `data` holds exactly `length` bytes, without the
// padding.
struct PiplRecord {
    uint32_t vendor, key, length;
    std::vector<uint8_t> data;
};

// Lowest byte first. at() throws when the list is too short, and GoogleTest reports that as a
// failure.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 |
           uint32_t(b.at(at + 3)) << 24;
}
// Puts the first character in the highest byte, so a code stored lowest byte first reads backwards
// in the file. Needs at least four characters.
uint32_t code(const char* c) {
    return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
           uint32_t(uint8_t(c[3]));
}
// The first byte counts the characters after it: 7, then the seven letters of Voxtera.
std::string pascal(const std::vector<uint8_t>& d) { return std::string(d.begin() + 1, d.begin() + 1 + d.at(0)); }

// Reads the list as a host would; fails the test on any structural fault.
std::vector<PiplRecord> parse(const std::vector<uint8_t>& bytes, uint32_t& count) {
    std::vector<PiplRecord> out;
    // The header takes 10 bytes: a 16-bit 1, a 32-bit 0 and the record count at 6. The checks here
    // are EXPECT because the fatal ASSERT forms need a function that returns void.
    EXPECT_EQ(bytes.at(0) | bytes.at(1) << 8, 1);
    EXPECT_EQ(le32(bytes, 2), 0u);
    count = le32(bytes, 6);
    size_t at = 10;
    for (uint32_t i = 0; i < count; ++i) {
        // 16 bytes precede the data: vendor at 0, key at 4, property ID at 8 and length at 12.
        PiplRecord r{le32(bytes, at), le32(bytes, at + 4), le32(bytes, at + 12), {}};
        EXPECT_EQ(le32(bytes, at + 8), 0u) << "property ID";
        at += 16;
        // Rounds up to a multiple of 4: 13 becomes 16, 8 stays 8.
        const size_t padded = (r.length + 3) / 4 * 4;
        r.data.assign(bytes.begin() + long(at), bytes.begin() + long(at + padded));
        for (size_t k = r.length; k < padded; ++k) EXPECT_EQ(r.data[k], 0) << "padding";
        r.data.resize(r.length);
        at += padded;
        out.push_back(r);
    }
    // The records must use up the list exactly.
    EXPECT_EQ(at, bytes.size());
    return out;
}

TEST(Plugin, SetsUpAndRegistersTheControlsThroughMain) {
    vhost::Host host(VOXTERA_PLUGIN_FILE);
    ASSERT_TRUE(host.hasPlugin());
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    // The property list must state this version and the flags below as well; the last test expects
    // the same two values there.
    EXPECT_EQ(host.outData().my_version, 0x00100001u);
    EXPECT_EQ(host.outData().out_flags2, 7);
    ASSERT_NE(host.outData().global_data, nullptr);

    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    EXPECT_EQ(host.definitions().size(), 167u);  // the input layer and the 166 controls
    EXPECT_EQ(host.outData().num_params, 167);
    EXPECT_EQ(host.callsNamed("add_param").size(), 166u);

    std::string about;
    EXPECT_EQ(host.about(about), PF_Err_NONE);
    EXPECT_EQ(about, "Voxtera  V2.01");

    EXPECT_EQ(host.queryDynamicFlags(), PF_Err_NONE);
    EXPECT_EQ(host.globalSetdown(), PF_Err_NONE);
    // Checked only after the set-down, which is the last chance to give back what set-up held on
    // to.
    EXPECT_TRUE(host.balance().even());
}

TEST(Plugin, RefusedSuiteBecomes512AtTheEntryPoint) {
    vhost::Host host(VOXTERA_PLUGIN_FILE);
    // Arranged before the first command, so that set-up itself meets the refusal; whatever it took
    // before failing must still be given back.
    host.faults().refusedSuites.insert("PF Handle Suite");
    EXPECT_EQ(host.globalSetup(), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_TRUE(host.balance().even());
}

TEST(Plugin, RenderAppliesTheStoredObjectTypesVisibility) {
    vhost::Host host(VOXTERA_PLUGIN_FILE);
    host.composition().width = 32;
    host.composition().height = 24;
    ASSERT_EQ(host.globalSetup(), PF_Err_NONE);
    ASSERT_EQ(host.paramsSetup(), PF_Err_NONE);
    host.setPopup(kObjectTypeParam, choiceNumber(ObjectType::Grid));  // with no change reported
    vhost::Image out;
    std::string message;
    // No command has told the effect of the popup's new value, so the render itself has to show
    // and hide the groups.
    host.render(0, 1, 1, out, message);
    EXPECT_FALSE(host.hidden(20)) << "Grid Options";
    EXPECT_TRUE(host.hidden(5)) << "Point Options";
    EXPECT_TRUE(host.hidden(85)) << "Material";
}

TEST(Plugin, PropertyListInTheLibraryFile) {
    vhost::Host host(VOXTERA_PLUGIN_FILE);
    const std::vector<uint8_t> bytes = host.piplBytes();
    ASSERT_GE(bytes.size(), 10u);
    EXPECT_EQ(bytes, std::vector<uint8_t>(pipl::kBytes.begin(), pipl::kBytes.end()));
    // "8BIM" and "kind" appear reversed in the file.
    EXPECT_EQ(std::memcmp(bytes.data() + 10, "MIB8dnik", 8), 0);

    uint32_t count = 0;
    const std::vector<PiplRecord> records = parse(bytes, count);
    EXPECT_EQ(count, 12u);
    const char* const order[] = {"kind", "name", "catg", "wx86", "ePVR", "eSVR",
                                 "eVER", "eINF", "eGLO", "eGL2", "eMNA", "aeFL"};
    // Has to be fatal, because order[i] has only 12 entries.
    ASSERT_EQ(records.size(), 12u);
    std::map<std::string, PiplRecord> byKey;
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].vendor, code("8BIM"));
        EXPECT_EQ(records[i].key, code(order[i])) << i;
        byKey[order[i]] = records[i];
    }
    EXPECT_EQ(le32(byKey["kind"].data, 0), code("eFKT"));
    EXPECT_EQ(pascal(byKey["name"].data), "Voxtera");
    // The count byte is included: 1 + 7. The eMNA length below works the same way, 1 + 12 = 13.
    EXPECT_EQ(byKey["name"].length, 8u);
    EXPECT_EQ(pascal(byKey["catg"].data), "Quellmark Media");
    // The zeros belong to the property's own 8 bytes, since parse() has already cut the padding
    // off.
    EXPECT_EQ(byKey["wx86"].data, (std::vector<uint8_t>{'m', 'a', 'i', 'n', 0, 0, 0, 0}));
    EXPECT_EQ(byKey["ePVR"].data, (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(byKey["eSVR"].data, (std::vector<uint8_t>{12, 0, 10, 0}));
    EXPECT_EQ(le32(byKey["eVER"].data, 0), 0x00100001u);
    EXPECT_EQ(byKey["eINF"].data, (std::vector<uint8_t>{0, 0}));
    EXPECT_EQ(le32(byKey["eGLO"].data, 0), (1u << 1) | (1u << 19) | (1u << 26));
    EXPECT_EQ(le32(byKey["eGL2"].data, 0), 7u);
    EXPECT_EQ(pascal(byKey["eMNA"].data), "QLMK Voxtera");
    EXPECT_EQ(byKey["eMNA"].length, 13u);
    EXPECT_EQ(le32(byKey["aeFL"].data, 0), 0u);
}

}  // namespace
