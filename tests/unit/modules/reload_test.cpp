// Every load starts from the module file's pristine data, and an unload really unmaps the file.

#include <dlfcn.h>

#include <filesystem>

#include "module_fixture.h"

namespace modules_test
{
namespace
{

using ::testing::ElementsAre;

bool mapped(const std::string &path)
{
    void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

TEST_F(ModuleTest, EveryLoadStartsFromPristineDataAndUnloadUnmapsTheFile)
{
    const std::string path = emu::module_path("fresh_data");
    for (int load = 0; load < 3; ++load) {
        SCOPED_TRACE(load);
        ASSERT_EQ(insmod("fresh_data"), 0);
        EXPECT_TRUE(mapped(path));
        ASSERT_EQ(rmmod("fresh_data"), 0);
        EXPECT_FALSE(mapped(path));
        EXPECT_THAT(new_log(), ElementsAre("fresh_data: loads=1 data=pristine"));
    }
}

TEST_F(ModuleTest, AFailedLoadLeavesNothingMapped)
{
    // Refused after mapping (bad parameter) and after init (init failed).
    ASSERT_EQ(insmod("init_result", "result=x"), -board::einval);
    EXPECT_FALSE(mapped(emu::module_path("init_result")));
    ASSERT_EQ(insmod("init_result", "result=-5"), -board::eio);
    EXPECT_FALSE(mapped(emu::module_path("init_result")));
    EXPECT_FALSE(lsmod("init_result"));
}

// The dynamic linker never unmaps an object with a unique symbol: such a module is refused before
// it is mapped, since a reload would find its old data.
TEST_F(ModuleTest, AModuleThatWouldStayMappedIsRefused)
{
    EXPECT_EQ(insmod("unique_symbol"), -board::enoexec);
    EXPECT_THAT(new_log(), ElementsAre("unique_symbol: would stay mapped after unload (unique "
                                       "symbol _ZZ5loadsvE5count)"));
    EXPECT_FALSE(mapped(emu::module_path("unique_symbol")));
}

// dlopen would run a module's static constructors as it maps it, before its parameters are set;
// the board's kernel would not run them at all.
TEST_F(ModuleTest, AModuleWithStaticConstructorsIsRefused)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's own constructors hide those of the module";
#endif
    EXPECT_EQ(insmod("constructor"), -board::enoexec);
    EXPECT_THAT(new_log(), ElementsAre("constructor: has static constructors"));
    EXPECT_FALSE(mapped(emu::module_path("constructor")));
}

// A bare file name is a file of the working directory, as insmod reads it, never a library that
// the dynamic linker's search path would find.
TEST_F(ModuleTest, ABareFileNameIsAFileOfTheWorkingDirectory)
{
    const std::filesystem::path path = emu::module_path("fresh_data");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(path.parent_path());
    const long loaded = insmod_path("fresh_data.ko");
    std::filesystem::current_path(before);
    ASSERT_EQ(loaded, 0);
    EXPECT_TRUE(mapped(path));
    EXPECT_EQ(rmmod("fresh_data"), 0);
    EXPECT_FALSE(mapped(path));
}

} // namespace
} // namespace modules_test
