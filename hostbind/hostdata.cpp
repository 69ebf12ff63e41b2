/*
 * Converts between NUL-terminated text and the host's string and array blocks. The length or count
 * sits at the start of each block and is read and written with memcpy. Blocks are made, resized,
 * filled and freed only through the host runtime, and the block address is read through the handle
 * again after each resize.
 */
#include "hostbind/hostdata.h"

#include <cstring>

#include "hostbind/hostruntime.h"

namespace dz {
namespace {

int32_t ReadLength(HostHandle h) {
  int32_t length;
  std::memcpy(&length, *h, sizeof length);
  return length;
}

void WriteLength(HostHandle h, int32_t length) { std::memcpy(*h, &length, sizeof length); }

}  // namespace

int32_t HostStringFromBytes(const char *bytes, int32_t count, HostString *out) {
  int32_t status = host::TxFillCounted(out, count, bytes);
  // A block left in the variable after a failed fill is freed, so a failure leaves the variable
  // null.
  if (status != 0 && out != nullptr && *out != nullptr) {
    host::MmFreeHdl(*out);
    *out = nullptr;
  }
  return status;
}

int32_t HostStringFromText(const char *text, HostString *out) {
  if (text == nullptr) return DisposeHostOutput(out);
  return HostStringFromBytes(text, host::TxCountBytes(text), out);
}

char *TextFromHostString(const HostString *in) {
  HostHandle h = in != nullptr ? *in : nullptr;
  int32_t length = h != nullptr ? ReadLength(h) : 0;
  // A negative stored length reads as empty rather than sizing the buffer from it.
  if (length < 0) length = 0;
  char *text = new char[static_cast<size_t>(length) + 1];
  // The bytes follow the 4-byte length: a length of 3 copies block bytes 4 to 6, and text[3] gets
  // the NUL.
  if (length > 0) std::memcpy(text, *h + 4, static_cast<size_t>(length));
  text[length] = '\0';
  return text;
}

int32_t AppendTextToHostString(HostString *var, const char *text) {
  if (text == nullptr) return 0;
  int32_t added = host::TxCountBytes(text);
  int32_t old = 0;
  // A null variable gets a new block of added + 4 bytes with length 0, so old stays 0 and the copy
  // lands at offset 4.
  if (*var == nullptr) {
    HostHandle h = host::MmAllocHdl(static_cast<size_t>(added) + 4);
    if (h == nullptr) return 2;
    WriteLength(h, 0);
    *var = h;
  } else {
    old = ReadLength(*var);
    int32_t status = host::MmResizeHdl(*var, static_cast<size_t>(old) + static_cast<size_t>(added) + 4);
    if (status != 0) return status;
  }
  // The address is read only after the resize because the block may have moved: old 5 and added 3
  // copy to offset 9 and store length 8.
  host::MmCopyBytes(text, **var + 4 + old, static_cast<size_t>(added));
  WriteLength(*var, old + added);
  return 0;
}

int32_t CopyHostString(HostString src, HostString *out) {
  if (out == nullptr) return 1;
  int32_t n = src != nullptr ? ReadLength(src) : 0;
  if (*out == nullptr) {
    // A null destination with an empty source stays null; no block is allocated.
    if (n == 0) return 0;
    HostHandle h = host::MmAllocHdl(static_cast<size_t>(n) + 4);
    if (h == nullptr) return 2;
    *out = h;
  } else if (ReadLength(*out) != n) {
    int32_t status = host::MmResizeHdl(*out, static_cast<size_t>(n) + 4);
    if (status != 0) return status;
  }
  // The length word and the bytes are copied together, n + 4 bytes.
  if (src != nullptr)
    host::MmCopyBytes(*src, **out, static_cast<size_t>(n) + 4);
  else
    WriteLength(*out, 0);
  return 0;
}

int32_t DisposeHostOutput(HostHandle *var) {
  if (var == nullptr || *var == nullptr) return 0;
  int32_t status = host::MmFreeHdl(*var);
  *var = nullptr;
  return status;
}

HostHandle SizeHostArray(HostArray *var, uint32_t count) {
  // An 8-byte header (count and gap) plus 8 bytes per handle: a count of 3 gives 32 bytes.
  size_t size = static_cast<size_t>(count) * 8 + 8;
  if (*var != nullptr) {
    if (host::MmGrowHdlZero(*var, size) != 0) return nullptr;
  } else {
    *var = host::MmAllocHdlZero(size);
    if (*var == nullptr) return nullptr;
  }
  std::memcpy(**var, &count, sizeof count);
  return *var;
}

int32_t EmptyHostArray(HostArray *var) {
  if (var == nullptr || *var == nullptr) return 0;
  // Shrinks the block to the 8-byte header, with no items.
  int32_t status = host::MmGrowHdlZero(*var, 8);
  if (status != 0) return status;
  uint32_t zero = 0;
  std::memcpy(**var, &zero, sizeof zero);
  return 0;
}

}  // namespace dz
