// Guards the window's side of the start-up roll-back without a window: a close or the focus
// tick that come while it runs are kept for its end and acted on then, once; outside a
// roll-back both act at once; the notice sits in the middle of the window and within it.
#include <gtest/gtest.h>

#include "StartupRollBack.h"

using namespace viewer;

TEST(StartupRollBack, WhatComesMeanwhileIsActedOnAtTheEnd) {
    struct Case {
        const char* name;
        bool close, tick;
        StartupRollBack::End expected;
    };
    const Case cases[] = {
        {"nothing", false, false, {false, false}},
        {"a close", true, false, {true, false}},
        {"the focus tick", false, true, {false, true}},
        // The window goes: there is no box left to focus.
        {"both", true, true, {true, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StartupRollBack flow;
        flow.Begin();
        EXPECT_EQ(flow.Text(), kRollBackUndoing);
        if (c.tick) {
            EXPECT_FALSE(flow.FocusOnTick());
        }
        if (c.close) {
            EXPECT_FALSE(flow.MayClose());
            EXPECT_FALSE(flow.MayClose());  // asked again: still waits
            EXPECT_EQ(flow.Text(), kRollBackClosing);
        }
        const StartupRollBack::End end = flow.Ended();
        EXPECT_EQ(end.close, c.expected.close);
        EXPECT_EQ(end.focusSearch, c.expected.focusSearch);
        // Once: afterwards the window closes and focuses as usual.
        EXPECT_FALSE(flow.Running());
        const StartupRollBack::End again = flow.Ended();
        EXPECT_FALSE(again.close || again.focusSearch);
        EXPECT_TRUE(flow.MayClose());
        EXPECT_TRUE(flow.FocusOnTick());
    }
}

TEST(StartupRollBack, WithoutARollBackCloseAndFocusActAtOnce) {
    StartupRollBack flow;
    EXPECT_TRUE(flow.FocusOnTick());
    EXPECT_TRUE(flow.MayClose());
    const StartupRollBack::End end = flow.Ended();
    EXPECT_FALSE(end.close || end.focusSearch);
}

TEST(StartupRollBack, TheNoticeSitsInTheMiddleOfTheWindow) {
    EXPECT_EQ(RollBackNoticeBox({1000, 760}, {480, 100}), (Box{260, 330, 480, 100}));
    EXPECT_EQ(RollBackNoticeBox({1001, 761}, {480, 100}), (Box{260, 330, 480, 100}));
    // Larger than the window: within it.
    EXPECT_EQ(RollBackNoticeBox({400, 80}, {480, 100}), (Box{0, 0, 400, 80}));
    EXPECT_EQ(RollBackNoticeBox({0, 0}, {480, 100}), (Box{0, 0, 0, 0}));
}
