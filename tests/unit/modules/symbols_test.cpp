// Binding a module's undefined symbols before it runs: to the kernel's exports and to those of
// loaded modules; GPL-only ones only for GPL-compatible licences; nothing else.

#include "module_fixture.h"

namespace modules_test
{
namespace
{

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

struct BindCase {
    // Also the suffix of the test's name, so it has to be unique and hold just letters, digits and
    // underscores.
    const char *what;
    // Loaded in this order before the module under test, which must use each of them if its load
    // succeeds: the test then expects a use count of 1.
    std::vector<std::string> loaded_first;
    const char *module;
    long result;
    // Log lines of the load, in order, besides the "Unknown symbol" reports.
    std::vector<std::string> log;
    // The "Unknown symbol" reports, in any order (the file's symbol order).
    std::vector<std::string> unknown;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure message instead of its raw bytes.
void PrintTo(const BindCase &c, std::ostream *os)
{
    *os << c.what;
}

class BindTest : public ModuleTest, public ::testing::WithParamInterface<BindCase>
{
};

// Loads what the case needs, then the module under test, and compares result, log, module list and
// use counts. A refused load must neither list the module nor raise a count.
TEST_P(BindTest, LoadsOnlyWhatItCanBind)
{
    const BindCase &c = GetParam();
    for (const std::string &m : c.loaded_first)
        ASSERT_EQ(insmod(m), 0) << m;
    // Drops the lines of the preparing loads, so that the next new_log() holds just those of the
    // load under test.
    new_log();

    EXPECT_EQ(insmod(c.module), c.result);

    std::vector<std::string> log, unknown;
    // The conditional picks the vector that takes the line, which lets the order count for log and
    // not for unknown.
    for (const std::string &line : new_log())
        (line.find(": Unknown symbol ") != std::string::npos ? unknown : log).push_back(line);
    EXPECT_THAT(log, ElementsAreArray(c.log));
    EXPECT_THAT(unknown, UnorderedElementsAreArray(c.unknown));
    EXPECT_EQ(lsmod(c.module).has_value(), c.result == 0);
    // A refused module holds no reference on the modules it would have used.
    for (const std::string &m : c.loaded_first) {
        auto used = lsmod(m);
        ASSERT_TRUE(used);
        EXPECT_EQ(used->use_count, c.result == 0 ? 1u : 0u) << m;
    }
}

// With exporter loaded, importer binds both of its symbols, while gpl_refused is turned away over
// the GPL-only ones; its licence taint is logged even though the load fails. A clash of exports
// gives -enoexec where a missing symbol gives -enoent, and the log names the owner, which is the
// kernel for strlen.
INSTANTIATE_TEST_SUITE_P(
    Modules, BindTest,
    ::testing::Values(
        BindCase{"exports_of_a_loaded_module",
                 {"exporter"},
                 "importer",
                 0,
                 {"importer: 41 42 importer"},
                 {}},
        BindCase{"exporter_not_loaded",
                 {},
                 "importer",
                 -board::enoent,
                 {},
                 {"importer: Unknown symbol exporter_value",
                  "importer: Unknown symbol exporter_gpl_value"}},
        BindCase{"nothing_exports_them",
                 {},
                 "unknown_symbol",
                 -board::enoent,
                 {},
                 {"unknown_symbol: Unknown symbol no_such_function",
                  "unknown_symbol: Unknown symbol no_such_data"}},
        BindCase{"gpl_only_exports_refused_to_a_proprietary_module",
                 {"exporter"},
                 "gpl_refused",
                 -board::enoent,
                 {"gpl_refused: module license 'Proprietary' taints kernel.",
                  "Disabling lock debugging due to kernel taint"},
                 {"gpl_refused: Unknown symbol ktime_get_ts",
                  "gpl_refused: Unknown symbol exporter_gpl_value"}},
        BindCase{"exports_for_all_bind_a_proprietary_module",
                 {"exporter"},
                 "proprietary_user",
                 0,
                 {"proprietary_user: module license 'Proprietary' taints kernel.",
                  "Disabling lock debugging due to kernel taint", "proprietary_user: 41"},
                 {}},
        BindCase{"an_export_someone_exports_already",
                 {"exporter"},
                 "duplicate_export",
                 -board::enoexec,
                 {"duplicate_export: exports duplicate symbol exporter_value (owned by exporter)"},
                 {}},
        // The kernel's sprintf is linked under a name of its own; the plain name is the C
        // library's, with other rules (%p), so it is not the kernel's export.
        BindCase{"a_kernel_routine_by_its_c_library_name",
                 {},
                 "unrenamed_call",
                 -board::enoent,
                 {},
                 {"unrenamed_call: Unknown symbol sprintf"}},
        BindCase{"an_export_of_a_kernel_name",
                 {},
                 "kernel_name_export",
                 -board::enoexec,
                 {"kernel_name_export: exports duplicate symbol strlen (owned by kernel)"},
                 {}}),
    [](const auto &info) { return std::string(info.param.what); });

// The kernel's taint outlives the module that caused it: the first load of proprietary_user logs
// it, so after an unload the second load logs just the module's own line. The (P) mark belongs to
// the module and is there again after the reload, while exporter stays unmarked.
TEST_F(ModuleTest, TaintIsReportedOnceAndShownInTheModuleList)
{
    ASSERT_EQ(insmod("exporter"), 0);
    ASSERT_EQ(insmod("proprietary_user"), 0);
    ASSERT_EQ(rmmod("proprietary_user"), 0);
    new_log();
    ASSERT_EQ(insmod("proprietary_user"), 0);
    EXPECT_THAT(new_log(), ElementsAre("proprietary_user: 41"));
    EXPECT_EQ(lsmod("proprietary_user")->taints, "(P)");
    EXPECT_EQ(lsmod("exporter")->taints, "");
}

// Each of the two users adds one to exporter's count and takes it off again when unloaded.
// Removing importer leaves proprietary_user as a user, so exporter is refused a second time and
// goes only at count 0.
TEST_F(ModuleTest, AUserHoldsAReferenceAndUnloadGoesInDependencyOrder)
{
    ASSERT_EQ(insmod("exporter"), 0);
    ASSERT_EQ(insmod("importer"), 0);
    ASSERT_EQ(insmod("proprietary_user"), 0);
    auto exporter = lsmod("exporter");
    ASSERT_TRUE(exporter);
    EXPECT_EQ(exporter->use_count, 2u);
    EXPECT_THAT(exporter->users, ElementsAre("proprietary_user", "importer"));

    EXPECT_EQ(rmmod("exporter"), -board::ewouldblock);
    EXPECT_EQ(rmmod("importer"), 0);
    EXPECT_EQ(rmmod("exporter"), -board::ewouldblock);
    EXPECT_EQ(rmmod("proprietary_user"), 0);
    exporter = lsmod("exporter");
    EXPECT_EQ(exporter->use_count, 0u);
    EXPECT_THAT(exporter->users, IsEmpty());
    EXPECT_EQ(rmmod("exporter"), 0);
    EXPECT_THAT(emu::loaded_modules(), IsEmpty());
}

// The second insmod must fail without adding an entry or displacing the first, so one module
// remains.
TEST_F(ModuleTest, ANameLoadedAlreadyIsRefused)
{
    ASSERT_EQ(insmod("exporter"), 0);
    EXPECT_EQ(insmod("exporter"), -board::eexist);
    EXPECT_EQ(emu::loaded_modules().size(), 1u);
}

} // namespace
} // namespace modules_test
