// Guards where the start-up roll-back's notice sits: in the middle of the window and within it.
#include <gtest/gtest.h>

#include "StartupRollBack.h"

using namespace viewer;

TEST(StartupRollBack, TheNoticeSitsInTheMiddleOfTheWindow) {
    EXPECT_EQ(RollBackNoticeBox({1000, 760}, {480, 100}), (Box{260, 330, 480, 100}));
    EXPECT_EQ(RollBackNoticeBox({1001, 761}, {480, 100}), (Box{260, 330, 480, 100}));
    // Larger than the window: within it.
    EXPECT_EQ(RollBackNoticeBox({400, 80}, {480, 100}), (Box{0, 0, 400, 80}));
    EXPECT_EQ(RollBackNoticeBox({0, 0}, {480, 100}), (Box{0, 0, 0, 0}));
}
