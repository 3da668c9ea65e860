# The scenarios marked "# KERNELS: ... real" run on the board's real kernel too, on each of its two
# kits: the plain kernel (tests realboard/...) and the same kernel with the kernel's debug checks on
# (realboard-debug/...). For each kit one boot of qemu-system-mips runs all of them (the test
# PREFIX/boot), with the modules built against that kit, then each is checked as a test of its own
# (PREFIX/NAME) against the same CHECK lines. The plain kit also runs a scenario that stops the
# board (realboard/stopped-board), the debug kit a stress of its own (realboard-debug/stress,
# tools/boardstress/CMakeLists.txt). Needs the kits (the shared trees beside the
# repository unless TOLM_BOARD_KERNEL and TOLM_BOARD_DEBUG_KERNEL say where), qemu-system-mips and
# cpio (BoardKits.cmake); without them the tests say so and are skipped.

include(${CMAKE_CURRENT_LIST_DIR}/BoardKits.cmake)

# The SCENARIOs (relative to ROOT) on the kit KERNEL, as tests PREFIX/boot and PREFIX/NAME.
function(add_board_kit_scenarios prefix kernel root filecheck)
    board_kit_missing(${kernel} missing)
    if(missing)
        add_skipped_board_test(${prefix}/boot "${missing}")
        return()
    endif()
    set(out ${CMAKE_BINARY_DIR}/${prefix})
    add_test(NAME ${prefix}/boot
             COMMAND ${CMAKE_SOURCE_DIR}/tools/board-scenarios.sh run ${out}
                     $<TARGET_FILE:boardrun> ${root} ${ARGN})
    # The modules' build and a boot or two, each ended by the board when a scenario stops it.
    set_tests_properties(${prefix}/boot PROPERTIES FIXTURES_SETUP ${prefix} TIMEOUT 900
                         ENVIRONMENT "BOARD_KERNEL=${kernel}")
    foreach(rel ${ARGN})
        string(REGEX REPLACE "\\.tsh$" "" name ${rel})
        add_test(NAME ${prefix}/${name}
                 COMMAND ${CMAKE_SOURCE_DIR}/tools/board-scenarios.sh check ${filecheck} ${root}
                         ${rel} ${out})
        set_tests_properties(${prefix}/${name} PROPERTIES FIXTURES_REQUIRED ${prefix} TIMEOUT 60)
    endforeach()
endfunction()

# add_board_scenarios(ROOT FILECHECK SCENARIO...): SCENARIOs are paths relative to ROOT.
function(add_board_scenarios root filecheck)
    real_kernel_scenarios(marked ${root} ${ARGN})
    set(board_scenarios "")
    foreach(rel ${marked})
        # boardrun runs no board programs, and its own reading of the console's commands
        # differs from the console's (mkdir -p, rm -f, O_LARGEFILE, FIGETBSZ, the log at the
        # end): the console runs those scripts on the real kernel itself (realkernel/NAME).
        file(STRINGS ${root}/${rel} runs_programs REGEX "^run ")
        if(NOT runs_programs AND NOT rel STREQUAL "console/same-on-both.tsh")
            list(APPEND board_scenarios ${rel})
        endif()
    endforeach()
    if(NOT board_scenarios)
        return()
    endif()
    add_board_kit_scenarios(realboard ${TOLM_BOARD_KERNEL} ${root} ${filecheck} ${board_scenarios})
    add_board_kit_scenarios(realboard-debug ${TOLM_BOARD_DEBUG_KERNEL} ${root} ${filecheck}
                            ${board_scenarios})

    board_kit_missing(${TOLM_BOARD_KERNEL} missing)
    if(missing)
        return()
    endif()
    # A scenario that stops the board, in a run of its own after the others: its boot ends
    # within seconds, the scenario named with its call.
    add_test(NAME realboard/stopped-board
             COMMAND ${CMAKE_SOURCE_DIR}/tests/realboard/stopped-board.sh
                     ${CMAKE_BINARY_DIR}/realboard-stopped $<TARGET_FILE:boardrun>)
    set_tests_properties(realboard/stopped-board PROPERTIES FIXTURES_REQUIRED realboard TIMEOUT 300
                         ENVIRONMENT "BOARD_KERNEL=${TOLM_BOARD_KERNEL}")
    # The same through the console's batch: named with its line, the next boot runs the rest.
    add_test(NAME realboard/stopped-board-console
             COMMAND ${CMAKE_SOURCE_DIR}/tests/realboard/stopped-board-console.sh
                     ${CMAKE_BINARY_DIR}/realboard-stopped-console ${TOLM_RUN} $<TARGET_FILE:tolmsh>)
    set_tests_properties(realboard/stopped-board-console PROPERTIES
        FIXTURES_REQUIRED real_kernel_modules TIMEOUT 300
        ENVIRONMENT "TOLM_BOARD_AGENT=$<TARGET_FILE:board-agent>;TOLM_BOARD_MODULES=${CMAKE_BINARY_DIR}/real-kernel-modules/board:${CMAKE_BINARY_DIR}/real-kernel-modules/test")
endfunction()
