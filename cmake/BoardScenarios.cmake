# The scenarios marked "# RUNS-ON: ... board" run on the board's real kernel too: one boot of
# qemu-system-mips runs all of them (the test realboard/boot), then each is checked as a test of its
# own (realboard/NAME) against the same CHECK lines. Needs the board's kernel tree (the shared
# tree beside the repository unless TOLM_BOARD_KERNEL says where), qemu-system-mips and cpio;
# without them the tests say so and are skipped.

set(TOLM_BOARD_KERNEL ${CMAKE_SOURCE_DIR}/../shared/board-linux-2.6.32 CACHE PATH
    "The board's Linux 2.6.32 tree: vmlinux and build/ for external modules")
find_program(TOLM_QEMU_SYSTEM_MIPS qemu-system-mips)
find_program(TOLM_CPIO cpio)

# add_board_scenarios(ROOT FILECHECK SCENARIO...): SCENARIOs are paths relative to ROOT.
function(add_board_scenarios root filecheck)
    set(board_scenarios "")
    foreach(rel ${ARGN})
        # The mark is read here: a change to it reconfigures.
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${root}/${rel})
        file(STRINGS ${root}/${rel} runs_on REGEX "^# RUNS-ON:.*[ \t]board([ \t]|$)")
        if(runs_on)
            list(APPEND board_scenarios ${rel})
        endif()
    endforeach()
    if(NOT board_scenarios)
        return()
    endif()

    set(missing "")
    if(NOT EXISTS ${TOLM_BOARD_KERNEL}/vmlinux OR NOT EXISTS ${TOLM_BOARD_KERNEL}/build/Makefile)
        string(APPEND missing " the board's kernel tree (${TOLM_BOARD_KERNEL})")
    endif()
    if(NOT TOLM_QEMU_SYSTEM_MIPS)
        string(APPEND missing " qemu-system-mips")
    endif()
    if(NOT TOLM_CPIO)
        string(APPEND missing " cpio")
    endif()
    if(missing)
        add_test(NAME realboard/boot
                 COMMAND sh -c "echo 'the scenarios on the real kernel need:${missing}'; exit 77")
        set_tests_properties(realboard/boot PROPERTIES SKIP_RETURN_CODE 77)
        return()
    endif()

    set(out ${CMAKE_BINARY_DIR}/realboard)
    add_test(NAME realboard/boot
             COMMAND ${CMAKE_SOURCE_DIR}/tools/board-scenarios.sh run ${out}
                     $<TARGET_FILE:boardrun> ${root} ${board_scenarios})
    # The modules' build and a boot or two, each ended by the board when a scenario stops it.
    # Whatever else builds the board's modules into build/board-modules waits (board_modules).
    set_tests_properties(realboard/boot PROPERTIES FIXTURES_SETUP realboard TIMEOUT 900
                         RESOURCE_LOCK board_modules
                         ENVIRONMENT "BOARD_KERNEL=${TOLM_BOARD_KERNEL}")
    # A scenario that stops the board, in a run of its own after the others (the modules' build is
    # shared): its boot ends within seconds, the scenario named with its call.
    add_test(NAME realboard/stopped-board
             COMMAND ${CMAKE_SOURCE_DIR}/tests/realboard/stopped-board.sh
                     ${CMAKE_BINARY_DIR}/realboard-stopped $<TARGET_FILE:boardrun>)
    set_tests_properties(realboard/stopped-board PROPERTIES FIXTURES_REQUIRED realboard TIMEOUT 300
                         RESOURCE_LOCK board_modules
                         ENVIRONMENT "BOARD_KERNEL=${TOLM_BOARD_KERNEL}")
    foreach(rel ${board_scenarios})
        string(REGEX REPLACE "\\.tsh$" "" name ${rel})
        add_test(NAME realboard/${name}
                 COMMAND ${CMAKE_SOURCE_DIR}/tools/board-scenarios.sh check ${filecheck} ${root}
                         ${rel} ${out})
        set_tests_properties(realboard/${name} PROPERTIES FIXTURES_REQUIRED realboard TIMEOUT 60)
    endforeach()
endfunction()
