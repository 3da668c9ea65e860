# The board's two real-kernel kits, and what a run on one of them needs: the plain kernel and the
# same kernel with the kernel's debug checks on (lockdep, slab and object debugging, hung-task
# detection). Each has vmlinux, booted under qemu-system-mips, and build/, which modules for that
# kernel are built against: a kernel refuses the other kit's modules.
include_guard(GLOBAL)

set(TOLM_BOARD_KERNEL ${CMAKE_SOURCE_DIR}/../shared/board-linux-2.6.32 CACHE PATH
    "The board's Linux 2.6.32 tree: vmlinux and build/ for external modules")
set(TOLM_BOARD_DEBUG_KERNEL ${CMAKE_SOURCE_DIR}/../shared/board-linux-2.6.32-debug CACHE PATH
    "The board's Linux 2.6.32 with the kernel's debug checks: vmlinux and build/")
find_program(TOLM_QEMU_SYSTEM_MIPS qemu-system-mips)
find_program(TOLM_CPIO cpio)

# board_kit_missing(KERNEL VAR): VAR says what a run on the kit KERNEL lacks, empty when nothing.
function(board_kit_missing kernel var)
    set(missing "")
    if(NOT EXISTS ${kernel}/vmlinux OR NOT EXISTS ${kernel}/build/Makefile)
        string(APPEND missing " the board's kernel tree (${kernel})")
    endif()
    if(NOT TOLM_QEMU_SYSTEM_MIPS)
        string(APPEND missing " qemu-system-mips")
    endif()
    if(NOT TOLM_CPIO)
        string(APPEND missing " cpio")
    endif()
    set(${var} "${missing}" PARENT_SCOPE)
endfunction()

# add_skipped_board_test(NAME MISSING): a test that says what is missing and is skipped.
function(add_skipped_board_test name missing)
    add_test(NAME ${name} COMMAND sh -c "echo 'the runs on the real kernel need:${missing}'; exit 77")
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

# real_kernel_scenarios(VAR ROOT SCENARIO...): VAR lists the SCENARIOs (relative to ROOT) marked to
# hold on the real kernel too ("# KERNELS: emulated real"). The mark is read here: a change to
# it reconfigures.
function(real_kernel_scenarios var root)
    set(marked "")
    foreach(rel ${ARGN})
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${root}/${rel})
        file(STRINGS ${root}/${rel} kernels REGEX "^# KERNELS:.*[ \t]real([ \t]|$)")
        if(kernels)
            list(APPEND marked ${rel})
        endif()
    endforeach()
    set(${var} "${marked}" PARENT_SCOPE)
endfunction()
