# The scenarios marked to hold on the real kernel as well, each run by the console itself on the
# board's real kernel (tolmsh --kernel real, one boot each) as a test of its own (realkernel/NAME),
# checked by the same CHECK lines. Off unless TOLM_REAL_SCENARIOS is on: every scenario boots a
# board of its own.
option(TOLM_REAL_SCENARIOS "Run the marked scenarios through tolmsh on the real kernel" OFF)

# add_real_kernel_scenarios(ROOT FILECHECK SCENARIO...): SCENARIOs are paths relative to ROOT.
function(add_real_kernel_scenarios root filecheck)
    if(NOT TOLM_REAL_SCENARIOS OR NOT TOLM_QEMU_SYSTEM_MIPS OR NOT EXISTS ${TOLM_BOARD_KERNEL}/vmlinux)
        return()
    endif()
    foreach(rel ${ARGN})
        file(STRINGS ${root}/${rel} runs_on REGEX "^# RUNS-ON:.*[ \t]board([ \t]|$)")
        if(NOT runs_on)
            continue()
        endif()
        string(REGEX REPLACE "\\.tsh$" "" name ${rel})
        add_test(NAME realkernel/${name}
                 COMMAND ${CMAKE_SOURCE_DIR}/cmake/run-real-scenario.sh ${filecheck} ${root}/${rel}
                         ${TOLM_BOARD_KERNEL} ${TOLM_RUN} $<TARGET_FILE:tolmsh>)
        set_tests_properties(realkernel/${name} PROPERTIES FIXTURES_REQUIRED real_kernel_modules
            ENVIRONMENT "TOLM_BOARD_AGENT=$<TARGET_FILE:board-agent>;TOLM_BOARD_MODULES=${CMAKE_BINARY_DIR}/real-kernel-modules/board:${CMAKE_BINARY_DIR}/real-kernel-modules/test")
    endforeach()
endfunction()
