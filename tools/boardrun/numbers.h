#ifndef BOARDRUN_NUMBERS_H
#define BOARDRUN_NUMBERS_H

/* Numbers in a script: decimal, 0x hex or 0 octal, with a sign, as strtoll reads them with base 0.
 */

#include <stdbool.h>
#include <stdint.h>

bool parse_integer(const char *text, long long *value, long long min, long long max);
/* A 32-bit value given signed or unsigned. */
bool parse_u32(const char *text, uint32_t *value);

#endif
