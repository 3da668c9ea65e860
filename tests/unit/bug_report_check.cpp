#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <emu/log.h>

// Linked into every unit-test program: fails each test that left a kernel bug report it did not
// take itself (see emu::take_bug_reports), shutdown's reports included, as a report nobody
// expected is a fault of the code under test.

namespace
{

class BugReportCheck : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo &) override { emu::take_bug_reports(); }

    void OnTestEnd(const testing::TestInfo &) override
    {
        for (const std::string &report : emu::take_bug_reports())
            ADD_FAILURE() << "kernel bug report: " << report;
    }
};

// Ahead of the result printer, so that the failure shows in the test's own result line.
const bool installed = [] {
    testing::TestEventListeners &listeners = testing::UnitTest::GetInstance()->listeners();
    testing::TestEventListener *printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new BugReportCheck);
    if (printer)
        listeners.Append(printer);
    return true;
}();

} // namespace
