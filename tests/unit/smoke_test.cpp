/*
 * Loads the form on headless services, then checks the field's lower edge after 1000 ball ticks
 * and 500 bat ticks.
 */
#include <gtest/gtest.h>

#include "game/form1.h"
#include "platform/headless/headless_services.h"

TEST(Smoke, LoadRuns) {
    kvelt::HeadlessServices services(1920 * 15, 1080 * 15);
    kvelt::Form1 form(services);
    form.Load();
    for (int i = 0; i < 1000; ++i) {
        form.BallTick();
        if (i % 2 == 0) form.BatTick();
    }
    EXPECT_EQ(form.state.fieldBottom, 16200 - 2000);
}
