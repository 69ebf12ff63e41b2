/*
 * Each constructor asks the runtime for a block or path and throws OutOfHostMemory on null. Free
 * gives a block back with MmFreeHdl and nulls the member, so a later Free or the destructor does
 * nothing.
 */
#include "hostwrap.h"

namespace hostwrap {

Str::Str(std::string_view text) : h_(QxStringMake(text.data(), static_cast<int32_t>(text.size()))) {
  if (h_ == nullptr) throw OutOfHostMemory();
}

void Str::Free() {
  if (h_ != nullptr) MmFreeHdl(h_);
  h_ = nullptr;
}

Arr::Arr(uint32_t count) : h_(QxArrayMake(count)) {
  if (h_ == nullptr) throw OutOfHostMemory();
}

std::vector<uint64_t> Arr::items() const {
  std::vector<uint64_t> items;
  // count() is asked of the runtime again on each pass.
  for (uint32_t i = 0; i < count(); ++i) items.push_back((*this)[i]);
  return items;
}

void Arr::Free() {
  if (h_ != nullptr) MmFreeHdl(h_);
  h_ = nullptr;
}

Path::Path(const std::string &text) : p_(QxPathMake(text.c_str())) {
  if (p_ == nullptr) throw OutOfHostMemory();
}

}  // namespace hostwrap
