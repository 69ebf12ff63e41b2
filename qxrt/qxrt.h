/*
 * qxrt.h - the stand-in host runtime (libqxrt.so).
 *
 * libqxrt.so exports the seventeen host runtime functions that libdazirazi.so
 * looks up by name, plus a helper interface for hosts and tests: making and
 * reading host strings, arrays and paths, live-object counters, misuse
 * reporting and failure injection.
 *
 * The runtime is strict on purpose:
 *  - every resize moves the block (new block, copy, old block overwritten
 *    with garbage and freed), so a block address kept across a resize breaks;
 *  - freeing or resizing a handle that is not live is a misuse, never a crash;
 *    a master pointer is never handed out twice, so double frees are caught;
 *  - mutexes are error-checking ids in a table, never pointers;
 *  - each misuse bumps a counter, is remembered as its last message and is
 *    printed as one line "qxrt: misuse: ..." on standard error.
 *
 * Every function is thread-safe and may be called before the runtime's own
 * static constructors have run and after static destruction has begun.
 *
 * Layouts (little-endian, offsets from the start of the block):
 *  host string: int32 length at 0, then the bytes (no NUL); block length + 4.
 *  host array:  uint32 count at 0, 4-byte gap, then count 64-bit items at 8;
 *               block count * 8 + 8.
 */
#ifndef QXRT_H
#define QXRT_H

#include <stddef.h>
#include <stdint.h>

#if defined(__GNUC__)
#define QXRT_EXPORT __attribute__((visibility("default")))
#else
#define QXRT_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Shared with the library's header; whichever header comes first defines them. */
#ifndef HOST_RUNTIME_TYPES_DEFINED
#define HOST_RUNTIME_TYPES_DEFINED
/* Points to a master pointer, which holds the current block address. */
typedef uint8_t **HostHandle;
/* Opaque path object; only values from QxPathMake/QxPathEmpty are valid. */
typedef void *HostPath;
#endif

/* Status results. */
#define QXRT_OK 0
#define QXRT_MISUSE 1    /* bad argument: unknown handle, mutex or path */
#define QXRT_NO_MEMORY 2 /* allocation or resize failed (or was injected) */

/* Value exported so that a host module can be recognised. */
QXRT_EXPORT extern int32_t gQXRTVersion;

/* ---- The seventeen host runtime functions ---------------------------- */

/* Zero-filled non-relocatable block; NULL on failure. Counted as a live ptr
 * block for the life of the process (there is no function to free it). */
QXRT_EXPORT void *MmAllocPtrZero(size_t size);
/* Frees a live handle and its block. QXRT_MISUSE for NULL, unknown or freed. */
QXRT_EXPORT int32_t MmFreeHdl(HostHandle h);
/* Acquires the mutex, waiting while another thread holds it. QXRT_MISUSE for
 * an unknown or dropped mutex, or one the calling thread already holds. */
QXRT_EXPORT int32_t SyLockEnter(uint64_t mutex);
/* Moves the block to a new one of `size` bytes; bytes gained are zero.
 * QXRT_NO_MEMORY leaves the block as it was; QXRT_MISUSE for a bad handle. */
QXRT_EXPORT int32_t MmGrowHdlZero(HostHandle h, size_t size);
/* Releases a mutex the calling thread holds; QXRT_MISUSE otherwise. */
QXRT_EXPORT int32_t SyLockLeave(uint64_t mutex);
/* Non-zero when the path is blank (also for a value that is not a path). */
QXRT_EXPORT int32_t PtBlank(HostPath p);
/* New handle whose block is the path's text plus a NUL. NULL for a value
 * that is not a path (a misuse) or on allocation failure. */
QXRT_EXPORT HostHandle PtAsNative(HostPath p);
/* Non-zero when p is a live path object of this runtime. Never dereferences p. */
QXRT_EXPORT int32_t PtValid(HostPath p);
/* New handle with a zero-filled block; NULL on failure. */
QXRT_EXPORT HostHandle MmAllocHdlZero(size_t size);
/* Moves the block to a new one of `size` bytes keeping min(old, new) bytes;
 * bytes gained hold garbage. Same failure rules as MmGrowHdlZero. */
QXRT_EXPORT int32_t MmResizeHdl(HostHandle h, size_t size);
/* New handle whose block is filled with the garbage byte 0xCD; NULL on failure. */
QXRT_EXPORT HostHandle MmAllocHdl(size_t size);
/* strlen; 0 (and a misuse) for NULL. */
QXRT_EXPORT int32_t TxCountBytes(const char *text);
/* Block size of a live handle; 0 (and a misuse) otherwise. */
QXRT_EXPORT size_t MmHdlBytes(HostHandle h);
/* Makes *var a host string holding exactly `count` bytes (block count + 4):
 * a new handle when *var is NULL, else the existing handle's block is moved
 * and overwritten. `bytes` may point into the old block. On failure *var and
 * its block are unchanged. */
QXRT_EXPORT int32_t TxFillCounted(HostHandle *var, int32_t count, const char *bytes);
/* memmove(dst, src, size); 0. */
QXRT_EXPORT int32_t MmCopyBytes(const void *src, void *dst, size_t size);
#ifndef QXRT_OMIT_SYLOCKMAKE
/* Creates a named error-checking mutex and stores its id into *var. */
QXRT_EXPORT int32_t SyLockMake(uint64_t *var, const char *name);
#endif
/* Destroys a mutex. QXRT_MISUSE when unknown or held by any thread. */
QXRT_EXPORT int32_t SyLockDrop(uint64_t mutex);

/* ---- Helper interface for hosts and tests ---------------------------- */

/* New host string with these bytes; len < 0 means strlen(bytes). NULL bytes
 * with len <= 0 give an empty string. NULL on allocation failure. Not subject
 * to failure injection and not counted by QxAllocCount. */
QXRT_EXPORT HostHandle QxStringMake(const char *bytes, int32_t len);
/* Length field of a host string; 0 for NULL; -1 (and a misuse) when the
 * handle is not live or the field does not fit the block. */
QXRT_EXPORT int32_t QxStringLength(HostHandle s);
/* The text bytes inside the block (not NUL-terminated), valid until the next
 * resize or free of s; NULL for NULL or a handle that is not live. */
QXRT_EXPORT const char *QxStringBytes(HostHandle s);
/* New host array of `count` zero items with its count field set. Not subject
 * to failure injection. */
QXRT_EXPORT HostHandle QxArrayMake(uint32_t count);
/* Count field of a host array; 0 for NULL, and 0 (and a misuse) when the
 * handle is not live or the block is too small for the count. */
QXRT_EXPORT uint32_t QxArrayCount(HostHandle a);
/* Item i of a host array; 0 (and a misuse) when i is out of range. */
QXRT_EXPORT uint64_t QxArrayItem(HostHandle a, uint32_t i);
/* 1 if h is a live handle of this runtime, else 0. */
QXRT_EXPORT int QxHandleLive(HostHandle h);

/* Valid path object naming `text` ("" gives a valid, blank path). */
QXRT_EXPORT HostPath QxPathMake(const char *text);
/* Valid, blank path object. */
QXRT_EXPORT HostPath QxPathEmpty(void);
/* A value that PtValid rejects. */
QXRT_EXPORT HostPath QxPathInvalid(void);
/* Frees a path object; NULL is a no-op, any other non-path is a misuse. */
QXRT_EXPORT void QxPathFree(HostPath p);

/* Live object counters. */
QXRT_EXPORT int64_t QxLiveHandles(void);
QXRT_EXPORT int64_t QxLiveMutexes(void);
QXRT_EXPORT int64_t QxLivePaths(void);
QXRT_EXPORT int64_t QxLivePtrBlocks(void);

/* Number of misuses since the last reset, and the last message ("" if none).
 * The returned text stays readable until the next misuse or reset. */
QXRT_EXPORT int64_t QxMisuseCount(void);
QXRT_EXPORT const char *QxLastMisuse(void);
QXRT_EXPORT void QxResetMisuse(void);

/* Makes the n-th allocation-or-resize call from now fail (1 = the next one);
 * 0 disables. Counted calls: MmAllocHdl, MmAllocHdlZero, MmAllocPtrZero,
 * MmResizeHdl, MmGrowHdlZero, TxFillCounted, PtAsNative (calls rejected as
 * misuse are not counted). The injection fires once. */
QXRT_EXPORT void QxFailAfter(int64_t n);
/* Number of counted allocation-or-resize calls made so far. */
QXRT_EXPORT int64_t QxAllocCount(void);

/* 1 if the calling thread holds the mutex, else 0. */
QXRT_EXPORT int QxMutexHeldByMe(uint64_t mutex);
/* Id of the most recently made live mutex with that name; 0 if none. */
QXRT_EXPORT uint64_t QxMutexByName(const char *name);

#ifdef __cplusplus
} /* extern "C" */

#include <string>

/* The text of a host string ("" for NULL). */
inline std::string QxStringText(HostHandle s) {
  const int32_t length = QxStringLength(s);
  if (length <= 0) return std::string();
  return std::string(QxStringBytes(s), static_cast<size_t>(length));
}

/* Frees *var when it holds a handle and sets it to NULL. */
inline void QxDispose(HostHandle *var) {
  if (var && *var) {
    MmFreeHdl(*var);
    *var = nullptr;
  }
}
#endif

#endif /* QXRT_H */
