// A boot that cannot happen, or a board that does not answer, is a clear error, not a hang.

#include <cstdlib>
#include <gtest/gtest.h>

#include "real_kernel.h"

namespace
{

using namespace tolmsh::real;
using namespace std::chrono_literals;

std::string error_of(const KernelOptions &o)
{
    try {
        RealKernel kernel(o);
    } catch (const BoardError &e) {
        return e.what();
    }
    return "";
}

KernelOptions options()
{
    KernelOptions o;
    const char *kit = std::getenv("TOLM_BOARD_KIT");
    const char *agent = std::getenv("TOLM_BOARD_AGENT");
    o.kit = kit ? kit : "/nonexistent-kit";
    o.agent = agent ? agent : "/nonexistent-agent";
    return o;
}

TEST(RealKernelBoot, WhatIsMissingIsNamed)
{
    struct Case {
        const char *what;
        void (*spoil)(KernelOptions &);
        const char *says;
    } cases[] = {
        {"kit", [](KernelOptions &o) { o.kit = "/nonexistent-kit"; }, "no board kernel at"},
        {"qemu", [](KernelOptions &o) { o.qemu = "qemu-system-nonexistent"; }, "is missing"},
        {"agent", [](KernelOptions &o) { o.agent = "/nonexistent-agent"; }, "no board agent at"},
    };
    for (const Case &c : cases) {
        KernelOptions o = options();
        // With no kit at hand the kit's own check comes first: the others need one.
        if (o.kit == "/nonexistent-kit" && std::string(c.what) != "kit")
            continue;
        c.spoil(o);
        EXPECT_NE(error_of(o).find(c.says), std::string::npos) << c.what << ": " << error_of(o);
    }
}

// The board boots, but its /init is no agent: the kernel finds nothing it can run.
TEST(RealKernelBoot, ABoardThatDoesNotAnswerIsGivenUpOn)
{
    KernelOptions o = options();
    if (o.kit == "/nonexistent-kit" || !std::getenv("TOLM_BOARD_AGENT"))
        GTEST_SKIP() << "needs the board kit and the agent";
    o.agent = std::string(std::getenv("TOLM_BOARD_KIT")) + "/README.md";
    o.boot_timeout = 8s;
    std::string error = error_of(o);
    EXPECT_NE(error.find("did not answer"), std::string::npos) << error;
    // What the kernel said of it comes with the error.
    EXPECT_NE(error.find("No init found"), std::string::npos) << error;
}

} // namespace
