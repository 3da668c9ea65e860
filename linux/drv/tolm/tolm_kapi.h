#ifndef TOLM_KAPI_H
#define TOLM_KAPI_H

/*
 * The kernel as the driver's C++ part sees it: fixed-width types and one function per kernel
 * service, with no kernel header behind them. Valid C and C++.
 */

#ifdef __cplusplus
extern "C" {
#endif

typedef signed char tolm_s8;
typedef unsigned char tolm_u8;
typedef short tolm_s16;
typedef unsigned short tolm_u16;
typedef int tolm_s32;
typedef unsigned int tolm_u32;
typedef __SIZE_TYPE__ tolm_size_t;

void tolm_k_atomic_add(int i, tolm_s32 *counter); /* the kernel's atomic_add on the word */
void tolm_k_atomic_sub(int i, tolm_s32 *counter);
int tolm_k_atomic_read(const tolm_s32 *counter);
void *tolm_k_memcpy(void *dst, const void *src, tolm_size_t n);

#ifdef __cplusplus
}
#endif

#endif
