// Every test program runs headless: SDL's dummy video and audio drivers unless
// the caller chose others. And every test starts without a failed write noted
// by the one before it, which the first wait for input would otherwise tell
// (in a child forked much later, over a screen that test drives).
#include <cstdlib>
#include <gtest/gtest.h>

#include "platform/files.h"

namespace {

struct HeadlessSdl {
    HeadlessSdl()
    {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
    }
} headless;

class ForgetWriteFailures : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { TakeWriteFailure(nullptr); }
};

struct Listener {
    Listener() { ::testing::UnitTest::GetInstance()->listeners().Append(new ForgetWriteFailures); }
} listener;

}  // namespace
