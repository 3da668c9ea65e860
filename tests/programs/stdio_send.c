/*
 * stdio_send: sends each argument as a message through the board's message file with the C
 * library's streams, one fopen, fputs and fclose a message, and says what it sent.
 */
#include <errno.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    int i;
    for (i = 1; i < argc; i++) {
        FILE *f = fopen("/proc/board/msg", "w");
        if (!f) {
            fprintf(stderr, "stdio_send: /proc/board/msg: %s\n", strerror(errno));
            return 1;
        }
        fputs(argv[i], f);
        if (fclose(f) != 0) {
            fprintf(stderr, "stdio_send: %s: %s\n", argv[i], strerror(errno));
            return 1;
        }
        printf("sent %s\n", argv[i]);
    }
    return 0;
}
