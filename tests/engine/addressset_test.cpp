#include "engine/addressset.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace pellacot {
namespace {

// The set against a standard set over many growths, with exact bytes:
// same length, case and embedded bytes all count.
TEST(AddressSet, AgreesWithAStandardSetThroughGrowth) {
    AddressSet set;
    std::unordered_set<std::string> reference;
    EXPECT_FALSE(set.contains("a@b.cd"));
    for (int i = 0; i < 50000; ++i) {
        const std::string address = "user" + std::to_string(i % 20011) + "@example.org";
        EXPECT_EQ(set.contains(address), reference.contains(address)) << address;
        set.insert(address);
        reference.insert(address);
    }
    EXPECT_EQ(set.size(), reference.size());
    for (const char* other :
         {"", "User1@example.org", "user1@example.or", "user1@example.org ", "user20011@example.org"})
        EXPECT_EQ(set.contains(other), reference.contains(other)) << other;
    set.insert("");
    EXPECT_TRUE(set.contains(""));
    EXPECT_FALSE(set.contains(std::string("\0", 1)));
}

}  // namespace
}  // namespace pellacot
