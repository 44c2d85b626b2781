#include "ui/closeonescape.hpp"

#include <gtest/gtest.h>

namespace pellacot {
namespace {

TEST(CloseOnEscape, ClosesAndSwallowsOnlyEscape) {
    for (int b = 0; b < 256; ++b) {
        char key = static_cast<char>(b);
        int closes = 0;
        closeonescape([&] { ++closes; }, key);
        if (b == 27) {
            EXPECT_EQ(closes, 1);
            EXPECT_EQ(key, '\0');
        } else {
            EXPECT_EQ(closes, 0) << "key " << b;
            EXPECT_EQ(key, static_cast<char>(b)) << "key " << b;
        }
    }
}

}  // namespace
}  // namespace pellacot
