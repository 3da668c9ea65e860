/*
 * Reads two fields of an open file for callers that hold just its handle.
 */
#include <linux/fs.h>

#include "tolm_khandle.h"

void *tolm_k_file_private(const struct tolm_k_file *file)
{
    return ((const struct file *)file)->private_data;
}

unsigned int tolm_k_file_flags(const struct tolm_k_file *file)
{
    return ((const struct file *)file)->f_flags;
}
