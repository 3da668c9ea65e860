#ifndef BOARDRUN_TESTS_PIECES_H
#define BOARDRUN_TESTS_PIECES_H

// The runner's C pieces as the tests see them.

extern "C" {
#include "escape.h"
#include "fail.h"
#include "flags.h"
#include "format.h"
#include "numbers.h"
#include "text.h"
#include "tolm_control.h"
#include "tolm_ioctl.h"
#include "words.h"
}

#endif
