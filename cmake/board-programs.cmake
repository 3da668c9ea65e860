# Board programs: C, static, against the board's C library through tools/board-cc, so that they
# run on the board's 2.6.32 kernel (tools/board-run.sh). For a program of your own:
#     cmake -S DIR -B BUILD -DCMAKE_TOOLCHAIN_FILE=.../cmake/board-programs.cmake
# qemu-mips runs what it builds on the host's kernel, for tests that need no board.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR mips)
set(CMAKE_C_COMPILER ${CMAKE_CURRENT_LIST_DIR}/../tools/board-cc)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-mips)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
