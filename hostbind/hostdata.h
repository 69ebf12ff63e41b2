// Host layouts and the conversions between them and the library's own text.
//   HostString: int32 length, then the bytes (no NUL).
//   HostArray:  uint32 count, a 4-byte gap, then count 64-bit handles.
// A block may move whenever it is resized, so its address is read through the
// handle again after every allocation or resize.
#pragma once

#include <cstdint>

#include "dazirazi.h"

namespace dz {

// Stores `text` (NUL-terminated, may be null) into the host string variable.
// Null text frees the variable's block and leaves null. Returns 0 or the host's
// non-zero status, in which case the variable is freed and null.
int32_t HostStringFromText(const char *text, HostString *out);

// Same, for `count` bytes that need not be NUL-terminated.
int32_t HostStringFromBytes(const char *bytes, int32_t count, HostString *out);

// A new NUL-terminated copy of the host string's bytes (delete[] it). A null
// variable pointer or handle reads as "".
char *TextFromHostString(const HostString *in);

// Appends text to the host string, creating it when the variable holds null.
// Returns 0, 2 when no block could be allocated, or the host's resize status.
int32_t AppendTextToHostString(HostString *var, const char *text);

// Makes *out a copy of src (null src: empty). Returns 0, 1 for a null out
// pointer, 2 when no block could be allocated, or the host's resize status.
int32_t CopyHostString(HostString src, HostString *out);

// Frees the block the variable holds and sets it to null. Returns the host's
// status, or 0 when there was nothing to free.
int32_t DisposeHostOutput(HostHandle *var);

// Sizes the array variable for `count` handles (allocating or resizing), writes
// the count and returns the handle, or null when the host could not supply the
// block; a failed resize leaves the old block untouched.
HostHandle SizeHostArray(HostArray *var, uint32_t count);

// Writes element i of an array sized by SizeHostArray.
inline void SetHostArrayItem(HostHandle array, uint32_t i, uint64_t handle) {
  reinterpret_cast<uint64_t *>(*array + 8)[i] = handle;
}

// Resizes an existing array to 8 bytes with count 0; a null variable stays null.
// Returns 0, or the host's resize status (nothing is written then).
int32_t EmptyHostArray(HostArray *var);

}  // namespace dz
