/* The entry point of /init: the kernel starts it with argc, argv and the environment on the
 * stack, none of which the stress needs; the o32 convention wants 16 bytes of argument space
 * below a called function's frame. */

void stress_main(void) __attribute__((noreturn));

__asm__(".text\n"
        ".set push\n"
        ".set noreorder\n"
        ".globl __start\n"
        ".type __start, @function\n"
        "__start:\n"
        "    addiu $29, $29, -32\n"
        "    jal stress_main\n"
        "    nop\n"
        "1:  b 1b\n"
        "    nop\n"
        ".size __start, .-__start\n"
        ".set pop\n");
