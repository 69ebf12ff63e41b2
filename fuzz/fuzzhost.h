// What every fuzz target shares: a fuzz target acts as a host program, so it
// reaches the library only through its exports and owns the host strings and
// arrays the library fills. A check that fails prints one line and aborts, so
// that libFuzzer keeps the input as a crash.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "dazirazi.h"
#include "hostwrap.h"
#include "qxrt.h"

namespace fz {

[[noreturn]] inline void Fail(const char *what, const std::string &detail = std::string()) {
  std::fprintf(stderr, "fuzz check failed: %s %s\n", what, detail.c_str());
  std::abort();
}

// The strict runtime must never have seen the library (or the target) misuse
// a handle, a mutex or a path.
inline void CheckNoMisuse() {
  if (QxMisuseCount() != 0) Fail("host runtime misuse:", QxLastMisuse());
}

// Every status is 0 or one of the library's codes; a positive host status can
// only come from a failed allocation, which the targets never inject.
inline void CheckStatus(int32_t status, const char *function) {
  if (status != 0 && dz_status_name(status) == nullptr)
    Fail("unknown status from", std::string(function) + ": " + std::to_string(status));
}

// A host string or array variable owned by the target. Freeing it is checked
// by the runtime: a failed free is a misuse, which Baseline::Check reports at
// the end of the input.
using Block = hostwrap::Str;

// A string output must hold a well-formed host string after a call.
inline void CheckStringOut(const Block &out, const char *function) {
  if (out.get() != nullptr && QxStringLength(out.get()) < 0) Fail("malformed host string from", function);
}

// The handles in a host array filled by the library (checked for form).
inline std::vector<uint64_t> ArrayItems(HostArray array) {
  std::vector<uint64_t> items;
  if (array == nullptr) return items;
  const uint32_t count = QxArrayCount(array);
  CheckNoMisuse();
  for (uint32_t i = 0; i < count; ++i) items.push_back(QxArrayItem(array, i));
  return items;
}

// Host-side bookkeeping around one input: the runtime's live blocks, mutexes
// and paths must come back to what they were before it.
class Baseline {
 public:
  Baseline() : handles_(QxLiveHandles()), mutexes_(QxLiveMutexes()), paths_(QxLivePaths()) {}
  void Check() const {
    CheckNoMisuse();
    if (QxLiveHandles() != handles_)
      Fail("host blocks left behind:", std::to_string(QxLiveHandles() - handles_));
    if (QxLiveMutexes() != mutexes_) Fail("host mutexes changed:", std::to_string(QxLiveMutexes() - mutexes_));
    if (QxLivePaths() != paths_) Fail("host paths left behind");
  }

 private:
  int64_t handles_, mutexes_, paths_;
};

}  // namespace fz
