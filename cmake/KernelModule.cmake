# Loadable modules: shared objects named NAME.ko, compiled the way the kernel compiles its own code.
# They see only the emulated kernel's headers and the compiler's freestanding ones, have no C or C++
# runtime, and export nothing but what EXPORT_SYMBOL names (hidden visibility), so that dlclose really
# unloads them and every load starts from pristine data.

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE TOLM_COMPILER_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)

set(TOLM_KERNEL_INCLUDE ${CMAKE_SOURCE_DIR}/emu/include)
set(TOLM_MODULE_DIR ${CMAKE_BINARY_DIR}/modules)

# -fno-toplevel-reorder: the compiler emits a module's top-level objects in the order of its source
# at every optimisation level, so the tags of .modinfo, and what modinfo shows, keep that order.
set(TOLM_MODULE_FLAGS
    -nostdinc -isystem ${TOLM_COMPILER_INCLUDE} -I${TOLM_KERNEL_INCLUDE}
    -ffreestanding -fno-common -fno-toplevel-reorder -fvisibility=hidden -fPIC
    $<$<COMPILE_LANGUAGE:CXX>:-nostdinc++ -fno-exceptions -fno-rtti -fno-threadsafe-statics
                              -fno-use-cxa-atexit -fno-gnu-unique>
    -D__KERNEL__ -DMODULE)

# Everything that loads modules depends on this target, so the .ko files are always current.
add_custom_target(kernel_modules)

# add_kernel_module(NAME SOURCES src...): builds modules/NAME.ko. KBUILD_MODNAME is the module's name,
# and a generated NAME.mod.c gives the module its THIS_MODULE record, as modpost does.
function(add_kernel_module name)
    cmake_parse_arguments(KM "" "" "SOURCES" ${ARGN})
    set(modc ${CMAKE_CURRENT_BINARY_DIR}/${name}.mod.c)
    file(WRITE ${modc}.in
         "#include <linux/module.h>\n"
         "__attribute__((visibility(\"default\"))) struct module __this_module = {\n"
         "    .name = \"${name}\",\n"
         "};\n")
    configure_file(${modc}.in ${modc} COPYONLY)
    add_library(${name} MODULE ${KM_SOURCES} ${modc})
    target_compile_options(${name} PRIVATE ${TOLM_MODULE_FLAGS})
    target_compile_definitions(${name} PRIVATE KBUILD_MODNAME="${name}")
    # -Bsymbolic: a module's references to its own symbols (THIS_MODULE, its parameters) bind to its
    # own definitions, not to those of a module loaded before it into the global scope.
    target_link_options(${name} PRIVATE -nostdlib -Wl,-Bsymbolic)
    set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".ko"
                          LIBRARY_OUTPUT_DIRECTORY ${TOLM_MODULE_DIR}
                          C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden)
    add_dependencies(kernel_modules ${name})
endfunction()
