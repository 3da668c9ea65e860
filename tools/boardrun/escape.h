#ifndef BOARDRUN_ESCAPE_H
#define BOARDRUN_ESCAPE_H

/* Data shown as strace shows it, data typed with C escapes, and the hex dump of a buffer. */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "text.h"

/* Bytes as a quoted C string the way strace prints them: printable ASCII as is, the usual escapes
 * (\n \t ...), anything else in octal. At most limit bytes are shown; "..." follows the closing
 * quote when the data was cut. */
void quote_bytes(struct text *out, const uint8_t *data, size_t len, size_t limit);
char *quoted(const char *s, size_t limit);

/* Decodes the escapes of echo -e and C strings: \n \t \r \a \b \f \v \e \\ \" \' \0NNN or \NNN
 * (octal), \xHH; any other backslash stays. False on a \x without a hex digit. */
bool unescape(const char *in, struct text *out);

/* One line per 16 bytes in strace's dump style:
 *  | 00000  68 65 6c 6c 6f 0a                                hello.           | */
void hex_dump(struct text *out, const uint8_t *data, size_t len);

#endif
