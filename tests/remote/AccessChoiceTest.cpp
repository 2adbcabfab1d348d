// What the remote access controls show for the stored level and address, and which typed
// addresses they take.

#include "remote/AccessChoice.h"

#include <gtest/gtest.h>

using namespace z5::remote;

namespace {

const std::vector<std::string> kOwn{"192.168.1.20", "10.0.0.5"};

} // namespace

TEST(AccessChoice, ViewOfTheStoredChoice) {
    struct Case {
        int level;
        const char* address;
        int levelItem;
        bool addressShown;
        int addressItem;
    };
    const Case cases[] = {
        {2, "10.0.0.5", 2, true, 1},    {2, "192.168.1.20", 2, true, 0},
        {2, "172.16.0.1", 2, true, -1}, // no longer an own address: "Select new IP"
        {2, "", 2, true, -1},           {1, "10.0.0.5", 1, false, 1},
        {0, "", 0, false, -1},          {-1, "10.0.0.5", -1, false, 1}, // "Select a level"
        {3, "", -1, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.address);
        const AccessChoiceView view = accessChoiceView(c.level, c.address, kOwn);
        EXPECT_EQ(view.levelItem, c.levelItem);
        EXPECT_EQ(view.addressShown, c.addressShown);
        EXPECT_EQ(view.addressItem, c.addressItem);
    }
    EXPECT_EQ(accessChoiceView(2, "", {}).addressItem, -1) << "no own address at all";
}

TEST(AccessChoice, ATypedAddressMustBeAnOwnOne) {
    EXPECT_EQ(ownAddressNamed("10.0.0.5", kOwn), "10.0.0.5");
    EXPECT_EQ(ownAddressNamed("  10.0.0.5\t", kOwn), "10.0.0.5");
    for (const char* unknown : {"10.0.0.6", "10.0.0", "", "  ", "Select new IP"}) {
        EXPECT_FALSE(ownAddressNamed(unknown, kOwn)) << unknown;
    }
}
