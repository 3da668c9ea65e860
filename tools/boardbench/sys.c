/* The entry point, the o32 system call and what a program without a C library needs. */

#include "sys.h"

void bench_main(void) __attribute__((noreturn));

/* The kernel starts /init with argc, argv and the environment on the stack, none of which is
 * needed; a called function wants 16 bytes of argument space below its frame. */
__asm__(".text\n"
        ".set push\n"
        ".set noreorder\n"
        ".globl __start\n"
        ".type __start, @function\n"
        "__start:\n"
        "    addiu $29, $29, -32\n"
        "    jal bench_main\n"
        "    nop\n"
        "1:  b 1b\n"
        "    nop\n"
        ".size __start, .-__start\n"
        ".set pop\n");

/* sys_call(nr, a1, ..., a5): the number in $2, a1-a4 in $4-$7 and a5 at 16($sp); the kernel sets
 * $7 when $2 holds an error number. nr came in $4, a4 and a5 at 16 and 20 of the caller's frame. */
__asm__(".text\n"
        ".set push\n"
        ".set noreorder\n"
        ".globl sys_call\n"
        ".type sys_call, @function\n"
        "sys_call:\n"
        "    addiu $29, $29, -32\n"
        "    move $2, $4\n"
        "    move $4, $5\n"
        "    move $5, $6\n"
        "    move $6, $7\n"
        "    lw $7, 48($29)\n"
        "    lw $8, 52($29)\n"
        "    sw $8, 16($29)\n"
        "    syscall\n"
        "    addiu $29, $29, 32\n"
        "    beqz $7, 1f\n"
        "    nop\n"
        "    subu $2, $0, $2\n"
        "1:  jr $31\n"
        "    nop\n"
        ".size sys_call, .-sys_call\n"
        ".set pop\n");

/* sys_pipe(fds): the read end comes back in $2, the write end in $3. */
__asm__(".text\n"
        ".set push\n"
        ".set noreorder\n"
        ".globl sys_pipe\n"
        ".type sys_pipe, @function\n"
        "sys_pipe:\n"
        "    addiu $29, $29, -32\n"
        "    sw $16, 24($29)\n"
        "    move $16, $4\n"
        "    li $2, 4042\n"
        "    syscall\n"
        "    bnez $7, 1f\n"
        "    nop\n"
        "    sw $2, 0($16)\n"
        "    sw $3, 4($16)\n"
        "    move $2, $0\n"
        "    b 2f\n"
        "    nop\n"
        "1:  subu $2, $0, $2\n"
        "2:  lw $16, 24($29)\n"
        "    jr $31\n"
        "    addiu $29, $29, 32\n"
        ".size sys_pipe, .-sys_pipe\n"
        ".set pop\n");

void *memcpy(void *dst, const void *src, size_t n)
{
    unsigned char *d = dst;
    const unsigned char *s = src;

    while (n--)
        *d++ = *s++;
    return dst;
}

void *memset(void *dst, int c, size_t n)
{
    unsigned char *d = dst;

    while (n--)
        *d++ = (unsigned char)c;
    return dst;
}

size_t strlen(const char *s)
{
    size_t n = 0;

    while (s[n])
        n++;
    return n;
}

u64 now_ns(void)
{
    long ts[2] = {0, 0};

    CALL2(SYS_clock_gettime, CLOCK_MONO, ts);
    return (u64)ts[0] * 1000000000u + (u64)ts[1];
}

void put(const char *s)
{
    CALL3(SYS_write, 1, s, strlen(s));
}

void put_u(unsigned long n)
{
    char text[24];
    int at = sizeof(text) - 1;

    text[at] = '\0';
    do {
        text[--at] = (char)('0' + n % 10);
        n /= 10;
    } while (n);
    put(text + at);
}

void put_hundredths(unsigned long hundredths)
{
    put_u(hundredths / 100);
    put(hundredths % 100 < 10 ? ".0" : ".");
    put_u(hundredths % 100);
}
