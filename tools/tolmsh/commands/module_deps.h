#ifndef TOLMSH_MODULE_DEPS_H
#define TOLMSH_MODULE_DEPS_H

// What modprobe needs to know: which of the build's modules a module needs loaded first, worked
// out as depmod works out modules.dep (a module depends on the modules that export what it
// imports), and which loaded modules unloading one frees, from the kernel's record of who uses
// whom.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/module_files.h"

namespace tolmsh
{

class ModuleDeps
{
  public:
    // name -> the module file's symbols.
    explicit ModuleDeps(std::map<std::string, ModuleSymbols> modules);
    // Reads every module file of the build.
    static ModuleDeps of_build();

    bool known(const std::string &name) const { return modules_.count(name) != 0; }
    // The modules loading name takes, each after those it needs, name last. A symbol that several
    // modules export comes from one that is loaded or already taken, else from the module that
    // offers most of what is still needed (the first by name of equals); a symbol that none
    // exports is left to the loader to refuse.
    std::vector<std::string> load_order(const std::string &name,
                                        const std::set<std::string> &loaded) const;

  private:
    void visit(const std::string &name, const std::set<std::string> &loaded,
               std::set<std::string> &seen, std::vector<std::string> &order) const;

    std::map<std::string, ModuleSymbols> modules_;
    std::map<std::string, std::vector<std::string>> exporters_; // symbol -> modules, by name
};

// The loaded modules that unloading name may take along: name first, then every module it uses,
// directly or through others, each after the modules of the list that use it.
std::vector<std::string> unload_order(const std::string &name,
                                      const std::vector<LoadedModule> &loaded);

} // namespace tolmsh

#endif
