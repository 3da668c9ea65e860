#ifndef _EMU_ASM_SIGNAL_H
#define _EMU_ASM_SIGNAL_H

/* Signal numbers and flags of the board (MIPS); they replace any the host's headers brought. */
#undef SIGHUP
#define SIGHUP 1
#undef SIGINT
#define SIGINT 2
#undef SIGQUIT
#define SIGQUIT 3
#undef SIGILL
#define SIGILL 4
#undef SIGTRAP
#define SIGTRAP 5
#undef SIGABRT
#define SIGABRT 6
#undef SIGEMT
#define SIGEMT 7
#undef SIGFPE
#define SIGFPE 8
#undef SIGKILL
#define SIGKILL 9
#undef SIGBUS
#define SIGBUS 10
#undef SIGSEGV
#define SIGSEGV 11
#undef SIGSYS
#define SIGSYS 12
#undef SIGPIPE
#define SIGPIPE 13
#undef SIGALRM
#define SIGALRM 14
#undef SIGTERM
#define SIGTERM 15
#undef SIGUSR1
#define SIGUSR1 16
#undef SIGUSR2
#define SIGUSR2 17
#undef SIGCHLD
#define SIGCHLD 18
#undef SIGPWR
#define SIGPWR 19
#undef SIGWINCH
#define SIGWINCH 20
#undef SIGURG
#define SIGURG 21
#undef SIGIO
#define SIGIO 22
#undef SIGSTOP
#define SIGSTOP 23
#undef SIGTSTP
#define SIGTSTP 24
#undef SIGCONT
#define SIGCONT 25
#undef SIGTTIN
#define SIGTTIN 26
#undef SIGTTOU
#define SIGTTOU 27
#undef SIGVTALRM
#define SIGVTALRM 28
#undef SIGPROF
#define SIGPROF 29
#undef SIGXCPU
#define SIGXCPU 30
#undef SIGXFSZ
#define SIGXFSZ 31

#undef _NSIG
#define _NSIG 128

#undef SA_RESTART
#define SA_RESTART 0x10000000

#endif
