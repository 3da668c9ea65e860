// The module a code address belongs to, from the loader's table of where modules are mapped: the
// module and the offset into its function, for code and data, among several modules, and nothing
// for the kernel's own code or for a module once it is unloaded.

#include <cstdint>

#include "board_fixture.h"
#include "host/shared_objects.h"
#include "kernel/kallsyms.h"
#include "module/caller_module.h"
#include "module/module_record.h"

namespace
{

class CallerModuleTest : public board_test::BoardTest
{
  protected:
    // The address of a symbol of a loaded module, and the module's record.
    static const char *address_in(const char *module, const char *symbol,
                                  const struct kernel::module **mod)
    {
        kernel::ModuleRecord *m = kernel::find_module(module);
        if (!m)
            return nullptr;
        *mod = m->mod;
        return static_cast<const char *>(kernel::host::object_symbol(m->handle, symbol));
    }
};

TEST_F(CallerModuleTest, NamesTheModuleAndTheOffsetIntoItsFunction)
{
    ASSERT_EQ(insmod("exporter"), 0);
    ASSERT_EQ(insmod("importer"), 0);
    const struct kernel::module *exporter = nullptr, *importer = nullptr;
    const char *value = address_in("exporter", "exporter_value", &exporter);
    const char *init = address_in("importer", "init_module", &importer);
    ASSERT_TRUE(value && init);

    EXPECT_EQ(kernel::module_of_code(value), exporter);
    EXPECT_EQ(kernel::module_of_code(value + 4), exporter);
    EXPECT_EQ(kernel::module_of_code(init), importer);
    // Its data too: the module's own record lies inside the module.
    EXPECT_EQ(kernel::module_of_code(exporter), exporter);

    const kernel::CodeSymbol at = kernel::symbol_of(value + 4);
    EXPECT_EQ(at.module, "exporter");
    EXPECT_EQ(at.function, "exporter_value");
    EXPECT_EQ(at.offset, 4u);
    EXPECT_EQ(kernel::symbol_of(init).module, "importer");
}

TEST_F(CallerModuleTest, KernelAndHostCodeBelongToNoModule)
{
    ASSERT_EQ(insmod("exporter"), 0);
    EXPECT_EQ(kernel::module_of_code(reinterpret_cast<const void *>(&kernel::module_of_code)),
              nullptr);
    EXPECT_EQ(kernel::symbol_of(reinterpret_cast<const void *>(&kernel::module_of_code)).module,
              "vmlinux");
    int on_stack = 0;
    EXPECT_EQ(kernel::module_of_code(&on_stack), nullptr);
    EXPECT_EQ(kernel::module_of_code(nullptr), nullptr);
}

TEST_F(CallerModuleTest, AnUnloadedModuleOwnsNothing)
{
    ASSERT_EQ(insmod("exporter"), 0);
    const struct kernel::module *exporter = nullptr;
    const char *value = address_in("exporter", "exporter_value", &exporter);
    ASSERT_TRUE(value);
    ASSERT_EQ(rmmod("exporter"), 0);
    EXPECT_EQ(kernel::module_of_code(value), nullptr);

    // A load anew is found again, wherever it is mapped this time.
    ASSERT_EQ(insmod("exporter"), 0);
    value = address_in("exporter", "exporter_value", &exporter);
    ASSERT_TRUE(value);
    EXPECT_EQ(kernel::module_of_code(value), exporter);
}

} // namespace
