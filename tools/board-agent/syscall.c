/* The o32 system call: the number in $2, the first four arguments in $4-$7, the rest on the
 * stack from offset 16; the kernel returns the result in $2 and sets $7 when it is an error
 * number. board_syscall(nr, a1, ..., a7) moves its own arguments into place (its first four came
 * in $4-$7, the rest at 16($sp) on) and returns the result, or minus the error number.
 *
 * A call that a signal interrupts and the kernel restarts (SA_RESTART, or no handler) goes back
 * to the instruction before the syscall, which must load $2 with the number again: $2 then holds
 * the error code. The number waits in $16, which the kernel keeps, and the instruction just before
 * the syscall copies it. */

#include "sys.h"

__asm__(".text\n"
        ".set push\n"
        ".set noreorder\n"
        ".globl board_syscall\n"
        ".type board_syscall, @function\n"
        "board_syscall:\n"
        "    addiu $29, $29, -40\n"
        "    sw $16, 32($29)\n"
        "    move $16, $4\n"
        "    move $4, $5\n"
        "    move $5, $6\n"
        "    move $6, $7\n"
        "    lw $7, 56($29)\n"
        "    lw $8, 60($29)\n"
        "    lw $9, 64($29)\n"
        "    lw $10, 68($29)\n"
        "    sw $8, 16($29)\n"
        "    sw $9, 20($29)\n"
        "    sw $10, 24($29)\n"
        "    move $2, $16\n"
        "    syscall\n"
        "    lw $16, 32($29)\n"
        "    addiu $29, $29, 40\n"
        "    beqz $7, 1f\n"
        "    nop\n"
        "    subu $2, $0, $2\n"
        "1:  jr $31\n"
        "    nop\n"
        ".size board_syscall, .-board_syscall\n"
        ".set pop\n");
