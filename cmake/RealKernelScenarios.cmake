# The scenarios marked "# KERNELS: ... real" run through the console itself on the board's real
# kernel, on each kit: the plain kernel (tests realkernel/NAME) and the one with the kernel's debug
# checks (realkernel-debug/NAME), with modules built for that kit. The scenarios go in
# TOLM_REAL_SCENARIO_BATCHES batches, each one boot of its own (`tolmsh --kernel real=KIT --batch`:
# PREFIX/batch-N), run side by side; then each scenario is checked as a test of its own against
# its CHECK and BOARD lines. Any target's console runs them (the board's own under qemu-mips, or
# the host's), with the board programs (board-programs/build) in the initramfs's /bin; the agent is
# a board program, so a target other than the board's takes the board target's build of it
# (cmake --build --preset board) and builds the board programs itself. On by default in the
# board target's suite; another target's with TOLM_REAL_SCENARIOS=ON.
include(${CMAKE_CURRENT_LIST_DIR}/BoardKits.cmake)

if(TOLM_BOARD)
    set(real_scenarios_default ON)
else()
    set(real_scenarios_default OFF)
endif()
option(TOLM_REAL_SCENARIOS "Run the marked scenarios through tolmsh on the real kernel"
       ${real_scenarios_default})
# A scenario takes about a second there, mostly waiting on the board's clock: eight boots a kit
# keep a run of both kits within a minute where the cores are there for them.
set(TOLM_REAL_SCENARIO_BATCHES 8 CACHE STRING "Boots side by side for the real kernel's scenarios")

# The SCENARIOs (relative to ROOT) on the kit KERNEL, as tests PREFIX/modules, PREFIX/batch-N and
# PREFIX/NAME.
function(add_real_kernel_kit prefix kernel root filecheck)
    board_kit_missing(${kernel} missing)
    if(missing)
        add_skipped_board_test(${prefix}/modules "${missing}")
        return()
    endif()
    set(dir ${CMAKE_BINARY_DIR}/${prefix})
    if(TARGET board-agent)
        set(agent $<TARGET_FILE:board-agent>)
    else()
        set(agent ${CMAKE_SOURCE_DIR}/build/board/tools/board-agent/board-agent)
    endif()
    add_test(NAME ${prefix}/modules
             COMMAND sh -c "'${CMAKE_SOURCE_DIR}/tools/board-modules.sh' '${dir}/modules/board' >/dev/null && '${CMAKE_SOURCE_DIR}/tools/board-test-modules.sh' '${dir}/modules/test' '${dir}/modules/board' >/dev/null")
    set_tests_properties(${prefix}/modules PROPERTIES FIXTURES_SETUP ${prefix}-modules
                         ENVIRONMENT "BOARD_KERNEL=${kernel}")
    # Scenario i goes in batch i mod N: neighbours in the list, often alike in weight, are
    # spread over the boots.
    list(LENGTH ARGN count)
    set(batches ${TOLM_REAL_SCENARIO_BATCHES})
    if(count LESS batches)
        set(batches ${count})
    endif()
    math(EXPR last "${batches} - 1")
    foreach(n RANGE ${last})
        set(batch "")
        foreach(i RANGE ${n} ${count} ${batches})
            if(i LESS count)
                list(GET ARGN ${i} rel)
                list(APPEND batch ${rel})
            endif()
        endforeach()
        math(EXPR number "${n} + 1")
        add_test(NAME ${prefix}/batch-${number}
                 COMMAND ${TOLM_RUN} $<TARGET_FILE:tolmsh> --kernel real=${kernel}
                         --batch ${dir}/out ${batch}
                 WORKING_DIRECTORY ${root})
        set_tests_properties(${prefix}/batch-${number} PROPERTIES
            FIXTURES_REQUIRED "${prefix}-modules;board_programs" FIXTURES_SETUP ${prefix}
            TIMEOUT 600
            ENVIRONMENT "TOLM_BOARD_AGENT=${agent};TOLM_BOARD_MODULES=${dir}/modules/board:${dir}/modules/test;TOLM_BOARD_PROGRAMS=${CMAKE_BINARY_DIR}/board-programs/programs")
    endforeach()
    foreach(rel ${ARGN})
        string(REGEX REPLACE "\\.tsh$" "" name ${rel})
        add_test(NAME ${prefix}/${name}
                 COMMAND ${CMAKE_SOURCE_DIR}/cmake/check-real-scenario.sh ${filecheck} ${root}
                         ${rel} ${dir}/out)
        set_tests_properties(${prefix}/${name} PROPERTIES FIXTURES_REQUIRED ${prefix} TIMEOUT 60)
    endforeach()
endfunction()

# add_real_kernel_scenarios(ROOT FILECHECK SCENARIO...): SCENARIOs are paths relative to ROOT.
function(add_real_kernel_scenarios root filecheck)
    if(NOT TOLM_REAL_SCENARIOS)
        return()
    endif()
    if(NOT TARGET board-agent AND NOT TEST realkernel/programs)
        add_test(NAME realkernel/programs
                 COMMAND ${CMAKE_SOURCE_DIR}/tests/board-programs/build.sh
                         ${CMAKE_BINARY_DIR}/board-programs)
        set_tests_properties(realkernel/programs PROPERTIES FIXTURES_SETUP board_programs
                             ENVIRONMENT "BOARD_KERNEL=${TOLM_BOARD_KERNEL}")
    endif()
    real_kernel_scenarios(marked ${root} ${ARGN})
    if(marked)
        add_real_kernel_kit(realkernel ${TOLM_BOARD_KERNEL} ${root} ${filecheck} ${marked})
        add_real_kernel_kit(realkernel-debug ${TOLM_BOARD_DEBUG_KERNEL} ${root} ${filecheck}
                            ${marked})
    endif()
endfunction()
