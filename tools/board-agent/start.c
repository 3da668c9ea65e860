/* The entry point of an /init without a C library (the agent's, the stress's): the kernel starts
 * it with the stack holding argc, argv and the environment, none of which they need; the o32
 * convention wants 16 bytes of argument space below a called function's frame. init_main is the
 * program's own. */

void init_main(void) __attribute__((noreturn));

__asm__(".text\n"
        ".set push\n"
        ".set noreorder\n"
        ".globl __start\n"
        ".type __start, @function\n"
        "__start:\n"
        "    addiu $29, $29, -32\n"
        "    jal init_main\n"
        "    nop\n"
        "1:  b 1b\n"
        "    nop\n"
        ".size __start, .-__start\n"
        ".set pop\n");
