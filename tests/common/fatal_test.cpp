/*
 * Death tests for the fatal reporters. Each case runs its call in a child process through
 * runInChild and checks the exit status 1 and the exact text left on stdout and stderr.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "exit_capture.h"
#include "fatal.h"

namespace {

// name labels the test; out and err hold the exact text the child must leave on stdout and stderr.
struct ReporterCase {
    const char* name;
    void (*report)();
    const char* out;
    const char* err;
};

// fatalClassError without a detail still ends with a space before the newline, and fatalListError
// writes to stdout with a leading newline while stderr stays empty.
const ReporterCase reporterCases[] = {
    {"fatalError", [] { fatalError("x"); }, "", "error  :  x\n"},
    {"fatalClassErrorWithDetail",
     [] { fatalClassError("OXAfluLoader", "Cant open flu file", "Tov_04.flu"); }, "",
     "OXAfluLoader, error - Cant open flu file Tov_04.flu\n"},
    {"fatalClassErrorWithoutDetail", [] { fatalClassError("OXAfluRenderer", "bad marker"); }, "",
     "OXAfluRenderer, error - bad marker \n"},
    {"fatalListError", [] { fatalListError("List empty in remove"); }, "\nList empty in remove\n",
     ""},
    {"fatalLine", [] { fatalLine("height map wrong size"); }, "", "height map wrong size\n"},
};

// gtest prints a failing parameter by its case name instead of its bytes.
void PrintTo(const ReporterCase& c, std::ostream* os) { *os << c.name; }

class FatalReporterDeathTest : public ::testing::TestWithParam<ReporterCase> {};

TEST_P(FatalReporterDeathTest, PrintsOneLineOnItsStreamAndExitsWithOne)
{
    const ReporterCase& c = GetParam();
    const ExitCapture r = runInChild(c.report);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Reporters, FatalReporterDeathTest, ::testing::ValuesIn(reporterCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Text still in the stdio buffer must reach stdout before the process exits.
TEST(FatalReporterDeathTest, BufferedOutputIsWrittenBeforeExit)
{
    const ExitCapture r = runInChild([] {
        std::printf("progress without a line end");  // left in the stdio buffer
        fatalError("late");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "progress without a line end");
    EXPECT_EQ(r.err, "error  :  late\n");
}

// The hook's output lands on stdout after the message has gone to stderr, and the status is still
// 1.
TEST(FatalReporterDeathTest, HookRunsAfterTheMessageAndExitStillFollows)
{
    const ExitCapture r = runInChild([] {
        setFatalHook([] { std::fputs("hook\n", stdout); });
        fatalError("m");
    });
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "hook\n");
    EXPECT_EQ(r.err, "error  :  m\n");
}

}  // namespace
