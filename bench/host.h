// What every job of the host benchmark shares: the generated documents (kept
// in memory and written to files once), the host-side classes of hostwrap.h,
// and a session as a host opens one.
#pragma once

#include <benchmark/benchmark.h>
#include <pthread.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "dazirazi.h"
#include "docgen.h"
#include "hostwrap.h"
#include "qxrt.h"

namespace bench {

// ---- Documents ----------------------------------------------------------------

inline constexpr size_t k50KB = 50 * 1000;
inline constexpr size_t k5MB = 5 * 1000 * 1000;
inline constexpr size_t k50MB = 50 * 1000 * 1000;

struct TestDocument {
  std::string text;
  std::string path;
};

// Where the documents are written; set by main before any job runs.
inline std::string gTempDir;

inline const TestDocument &DocumentOf(size_t bytes) {
  static std::mutex lock;
  static std::map<size_t, std::unique_ptr<TestDocument>> documents;
  std::lock_guard<std::mutex> guard(lock);
  auto &slot = documents[bytes];
  if (!slot) {
    slot = std::make_unique<TestDocument>();
    slot->text = MakeDocument(bytes);
    slot->path = gTempDir + "/catalog-" + SizeName(bytes) + ".xml";
    std::ofstream(slot->path, std::ios::binary) << slot->text;
  }
  return *slot;
}

// ---- Host side ------------------------------------------------------------------

// Host strings and arrays, freed at the end of their scope.
using hostwrap::Arr;
using hostwrap::Str;

// The count and the items of an array the library filled, read from the block
// as a host reads its own memory: without the runtime's checks, so that a
// timing measures the library and not the test instrument.
inline uint32_t CountOf(const Arr &a) {
  return a.null() ? 0 : *reinterpret_cast<const uint32_t *>(*a.get());
}
inline uint64_t ItemOf(const Arr &a, uint32_t i) { return reinterpret_cast<const uint64_t *>(*a.get() + 8)[i]; }

// With --discovery=tls every host thread keeps the runtime in its slot.
inline pthread_key_t gRuntimeSlot;
inline void *gRuntimeForSlot = nullptr;
inline void EnterHostThread() {
  if (gRuntimeForSlot != nullptr && pthread_getspecific(gRuntimeSlot) == nullptr)
    pthread_setspecific(gRuntimeSlot, gRuntimeForSlot);
}

inline void Check(benchmark::State &state, bool ok, const char *what) {
  if (!ok) state.SkipWithError(what);
}

// Sets up the calling thread as a host thread before anything else is done.
struct HostThread {
  HostThread() { EnterHostThread(); }
};

// A session with namespace processing on (as XPath needs), opened on a host
// thread and closed at the end.
struct Session : private HostThread, public hostwrap::Session {
  Session() {
    if (openStatus() != 0) std::abort();
    uint8_t on = 1;
    ZEPSetDoNamespaces(*this, 0, &on);
  }
  bool Load(const std::string &text) { return hostwrap::Session::Load(text) == 0; }
};

// ---- The job families ---------------------------------------------------------

// XPath through the exports against libxml2 (bench/xpath_bench.cpp). The
// documents its jobs keep loaded are released by ReleaseXPathDocuments,
// which main calls before it returns.
void RegisterXPathJobs(bool quick);
void ReleaseXPathDocuments();

}  // namespace bench
