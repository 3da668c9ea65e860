#include <algorithm>
#include <functional>
#include <utility>

#include "commands/module_deps.h"

#include "board/module_files.h"

namespace tolmsh
{

ModuleDeps::ModuleDeps(std::map<std::string, ModuleSymbols> modules) : modules_(std::move(modules))
{
    // The map's order is by name, so each symbol's exporters are too.
    for (const auto &[name, symbols] : modules_)
        for (const std::string &sym : symbols.exports)
            exporters_[sym].push_back(name);
}

ModuleDeps ModuleDeps::of_build()
{
    std::map<std::string, ModuleSymbols> modules;
    for (const std::string &name : build_module_names())
        if (auto symbols = module_symbols(build_module_file(name)))
            modules.emplace(name, std::move(*symbols));
    return ModuleDeps(std::move(modules));
}

void ModuleDeps::visit(const std::string &name, const std::set<std::string> &loaded,
                       std::set<std::string> &seen, std::vector<std::string> &order) const
{
    // Marked before its dependencies are visited, so that a cycle ends here.
    if (!seen.insert(name).second)
        return;
    auto it = modules_.find(name);
    if (it == modules_.end()) {
        order.push_back(name);
        return;
    }
    // The imports that some module exports and that no module loaded or already chosen offers.
    std::set<std::string> wanted;
    for (const std::string &sym : it->second.imports) {
        auto exp = exporters_.find(sym);
        if (exp == exporters_.end())
            continue;
        const std::vector<std::string> &from = exp->second;
        if (std::none_of(from.begin(), from.end(),
                         [&](const std::string &m) { return loaded.count(m) || seen.count(m); }))
            wanted.insert(sym);
    }
    // Each time the module that offers most of what is still wanted, the first by name of equals,
    // so that one module that has it all wins over several that have parts.
    while (!wanted.empty()) {
        std::map<std::string, int> offers;
        for (const std::string &sym : wanted)
            for (const std::string &m : exporters_.at(sym))
                offers[m]++;
        auto best =
            std::max_element(offers.begin(), offers.end(),
                             [](const auto &a, const auto &b) { return a.second < b.second; });
        const std::string chosen = best->first;
        for (const std::string &sym : modules_.at(chosen).exports)
            wanted.erase(sym);
        visit(chosen, loaded, seen, order);
    }
    order.push_back(name);
}

std::vector<std::string> ModuleDeps::load_order(const std::string &name,
                                                const std::set<std::string> &loaded) const
{
    std::set<std::string> seen;
    std::vector<std::string> order;
    visit(name, loaded, seen, order);
    return order;
}

std::vector<std::string> unload_order(const std::string &name,
                                      const std::vector<LoadedModule> &loaded)
{
    // uses[m]: the modules m uses, the reverse of the kernel's users lists.
    std::map<std::string, std::vector<std::string>> uses;
    for (const LoadedModule &m : loaded)
        for (const std::string &user : m.users)
            uses[user].push_back(m.name);
    std::set<std::string> seen;
    std::vector<std::string> order;
    std::function<void(const std::string &)> visit = [&](const std::string &m) {
        if (!seen.insert(m).second)
            return;
        for (const std::string &used : uses[m])
            visit(used);
        order.push_back(m);
    };
    visit(name);
    // Post-order puts every module after those it uses; unloading goes the other way.
    std::reverse(order.begin(), order.end());
    return order;
}

} // namespace tolmsh
