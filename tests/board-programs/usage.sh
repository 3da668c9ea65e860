#!/bin/sh
# usage.sh DIR [EMULATOR...]: the board tools of DIR as a user first meets them: --help, wrong
# command lines and a node that is not there. Each case: the command, the exit status, and a text
# that its output must hold.
set -u
dir=$1
shift
failed=0
check() {
    expected=$1 text=$2
    shift 2
    output=$("$@" 2>&1)
    status=$?
    if [ "$status" -ne "$expected" ]; then
        echo "FAIL: $* exited with $status, not $expected:"
        echo "$output"
        failed=1
    elif ! printf '%s\n' "$output" | grep -qF -- "$text"; then
        echo "FAIL: $* printed no '$text':"
        echo "$output"
        failed=1
    fi
}
for tool in tolmcat tolmwatch tolmctl; do
    check 0 "Usage: $tool " "$@" "$dir/$tool" --help
    check 1 "Usage: $tool " "$@" "$dir/$tool" -Q
done
check 1 "invalid number 'x' for -c" "$@" "$dir/tolmcat" -c x
check 1 "invalid number '-1' for -t" "$@" "$dir/tolmcat" -t -1
check 1 "Usage: tolmcat " "$@" "$dir/tolmcat" extra
check 1 "can't open '/nonexistent/tolm0': No such file or directory" \
    "$@" "$dir/tolmcat" -d /nonexistent/tolm0
check 1 "invalid number '7x' for -p" "$@" "$dir/tolmwatch" -p 7x
check 1 "can't open '/nonexistent/tolm1': No such file or directory" \
    "$@" "$dir/tolmwatch" -d /nonexistent/tolm1
check 1 "Usage: tolmctl " "$@" "$dir/tolmctl"
check 1 "unknown command 'stats'" "$@" "$dir/tolmctl" stats lo
check 1 "Usage: tolmctl " "$@" "$dir/tolmctl" netinfo
check 1 "Usage: tolmctl " "$@" "$dir/tolmctl" reset lo eth0
check 1 "invalid number 'soon' for PERIOD_MS" "$@" "$dir/tolmctl" poll soon
check 1 "invalid number '0' for IF_COUNT" "$@" "$dir/tolmctl" poll 100 0
check 1 "interface name over 16 bytes" "$@" "$dir/tolmctl" netinfo abcdefghijklmnopq
check 1 "can't open '/nonexistent/tolm2': No such file or directory" \
    "$@" "$dir/tolmctl" -d /nonexistent/tolm2 netinfo lo
[ "$failed" -eq 0 ] && echo "usage: all cases hold"
exit "$failed"
