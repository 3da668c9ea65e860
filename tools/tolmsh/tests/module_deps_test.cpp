#include <gtest/gtest.h>

#include "commands/module_deps.h"

namespace tolmsh
{
namespace
{

using Names = std::vector<std::string>;

ModuleSymbols symbols(Names exports, Names imports)
{
    return ModuleSymbols{std::move(exports), std::move(imports)};
}

// A board of modules: events at the bottom, tolm on it, two of tolm's users, a second exporter of
// tolm's send entry, and modules that need what nobody or a cycle offers.
ModuleDeps board()
{
    return ModuleDeps({
        {"events", symbols({"cub", "cub_sema"}, {})},
        {"tolm", symbols({"snd", "dtmf"}, {"cub", "cub_sema"})},
        {"msg", symbols({}, {"snd"})},
        {"voice", symbols({}, {"dtmf"})},
        {"both", symbols({}, {"snd", "dtmf"})},
        {"tolm_snd", symbols({"snd"}, {})},
        {"lost", symbols({}, {"nowhere", "snd"})},
        {"ping", symbols({"p"}, {"q"})},
        {"pong", symbols({"q"}, {"p"})},
    });
}

struct LoadCase {
    const char *what;
    std::string name;
    std::set<std::string> loaded;
    Names order;
};

TEST(ModuleDeps, LoadOrderPutsExportersFirst)
{
    const LoadCase cases[] = {
        {"no imports", "events", {}, {"events"}},
        {"a chain, the bottom first", "msg", {}, {"events", "tolm", "msg"}},
        {"an exporter of everything wins over one of a part",
         "both",
         {},
         {"events", "tolm", "both"}},
        {"equals: the first by name; loaded ones left out", "msg", {"events"}, {"tolm", "msg"}},
        {"a loaded exporter serves", "msg", {"tolm_snd"}, {"msg"}},
        {"a loaded exporter is not listed", "voice", {"tolm"}, {"voice"}},
        {"what nobody exports is the loader's to refuse", "lost", {}, {"events", "tolm", "lost"}},
        {"a cycle ends", "ping", {}, {"pong", "ping"}},
    };
    const ModuleDeps deps = board();
    for (const LoadCase &c : cases)
        EXPECT_EQ(deps.load_order(c.name, c.loaded), c.order) << c.what;
    EXPECT_TRUE(deps.known("tolm"));
    EXPECT_FALSE(deps.known("nosuch"));
}

LoadedModule loaded(std::string name, Names users)
{
    LoadedModule m{};
    m.name = std::move(name);
    m.users = std::move(users);
    return m;
}

TEST(ModuleDeps, UnloadOrderPutsUsersFirst)
{
    // msg and voice use tolm, tolm uses events; other is apart.
    const std::vector<LoadedModule> mods = {
        loaded("msg", {}),          loaded("voice", {}), loaded("tolm", {"voice", "msg"}),
        loaded("events", {"tolm"}), loaded("other", {}),
    };
    EXPECT_EQ(unload_order("msg", mods), (Names{"msg", "tolm", "events"}));
    EXPECT_EQ(unload_order("tolm", mods), (Names{"tolm", "events"}));
    EXPECT_EQ(unload_order("other", mods), (Names{"other"}));
    // Used both directly and through another: after every user in the list.
    const std::vector<LoadedModule> diamond = {
        loaded("top", {}),
        loaded("mid", {"top"}),
        loaded("base", {"mid", "top"}),
    };
    EXPECT_EQ(unload_order("top", diamond), (Names{"top", "mid", "base"}));
}

} // namespace
} // namespace tolmsh
