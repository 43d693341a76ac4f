// Guards the window's side of the start-up roll-back without a window: a close that comes
// while it runs is kept for its end and acted on then, once; outside a roll-back it acts at
// once; the notice sits in the middle of the window and within it.
#include <gtest/gtest.h>

#include "StartupRollBack.h"

using namespace viewer;

TEST(StartupRollBack, ACloseMeanwhileIsActedOnAtTheEnd) {
    for (const bool close : {false, true}) {
        SCOPED_TRACE(close ? "a close" : "nothing");
        StartupRollBack flow;
        EXPECT_TRUE(flow.MayClose());  // no roll-back yet
        flow.Begin();
        EXPECT_EQ(flow.Text(), kRollBackUndoing);
        if (close) {
            EXPECT_FALSE(flow.MayClose());
            EXPECT_FALSE(flow.MayClose());  // asked again: still waits
            EXPECT_EQ(flow.Text(), kRollBackClosing);
        }
        EXPECT_EQ(flow.Ended().close, close);
        // Once: afterwards the window closes as usual.
        EXPECT_FALSE(flow.Running());
        EXPECT_FALSE(flow.Ended().close);
        EXPECT_TRUE(flow.MayClose());
    }
}

TEST(StartupRollBack, TheNoticeSitsInTheMiddleOfTheWindow) {
    EXPECT_EQ(RollBackNoticeBox({1000, 760}, {480, 100}), (Box{260, 330, 480, 100}));
    EXPECT_EQ(RollBackNoticeBox({1001, 761}, {480, 100}), (Box{260, 330, 480, 100}));
    // Larger than the window: within it.
    EXPECT_EQ(RollBackNoticeBox({400, 80}, {480, 100}), (Box{0, 0, 400, 80}));
    EXPECT_EQ(RollBackNoticeBox({0, 0}, {480, 100}), (Box{0, 0, 0, 0}));
}
