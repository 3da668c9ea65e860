# The scenarios marked to hold on the real kernel as well, each run by the console itself on the
# board's real kernel (tolmsh --kernel real, one boot each) as a test of its own (realkernel/NAME),
# checked by the same CHECK lines. Off unless TOLM_REAL_SCENARIOS is on: every scenario boots a
# board of its own.
#
# Any target's console drives the board: the host's x86-64 one as well as the board's own under
# qemu-mips. The agent is a board program, so a target other than the board's takes the board
# target's (cmake --build --preset board) and builds the modules and the board programs for the
# real kernel itself.
option(TOLM_REAL_SCENARIOS "Run the marked scenarios through tolmsh on the real kernel" OFF)
include(${CMAKE_CURRENT_LIST_DIR}/BoardKits.cmake)

# add_real_kernel_scenarios(ROOT FILECHECK SCENARIO...): SCENARIOs are paths relative to ROOT.
function(add_real_kernel_scenarios root filecheck)
    if(NOT TOLM_REAL_SCENARIOS OR NOT TOLM_QEMU_SYSTEM_MIPS OR NOT EXISTS ${TOLM_BOARD_KERNEL}/vmlinux)
        return()
    endif()
    set(modules ${CMAKE_BINARY_DIR}/real-kernel-modules)
    if(TARGET board-agent)
        set(agent $<TARGET_FILE:board-agent>)
    else()
        set(agent ${CMAKE_SOURCE_DIR}/build/board/tools/board-agent/board-agent)
        add_test(NAME realkernel/modules
                 COMMAND sh -c "'${CMAKE_SOURCE_DIR}/tools/board-modules.sh' '${modules}/board' >/dev/null && '${CMAKE_SOURCE_DIR}/tools/board-test-modules.sh' '${modules}/test' '${modules}/board' >/dev/null")
        set_tests_properties(realkernel/modules PROPERTIES FIXTURES_SETUP real_kernel_modules
                             ENVIRONMENT "BOARD_KERNEL=${TOLM_BOARD_KERNEL}")
        add_test(NAME realkernel/programs
                 COMMAND ${CMAKE_SOURCE_DIR}/tests/board-programs/build.sh
                         ${CMAKE_BINARY_DIR}/board-programs)
        set_tests_properties(realkernel/programs PROPERTIES FIXTURES_SETUP board_programs
                             ENVIRONMENT "BOARD_KERNEL=${TOLM_BOARD_KERNEL}")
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
        # The board programs (board-programs/build) go in the initramfs's /bin.
        set_tests_properties(realkernel/${name} PROPERTIES
            FIXTURES_REQUIRED "real_kernel_modules;board_programs"
            ENVIRONMENT "TOLM_BOARD_AGENT=${agent};TOLM_BOARD_MODULES=${modules}/board:${modules}/test;TOLM_BOARD_PROGRAMS=${CMAKE_BINARY_DIR}/board-programs/programs")
    endforeach()
endfunction()
