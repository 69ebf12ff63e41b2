// What every job of the host benchmark shares: the generated documents (kept
// in memory and written to files once), host strings and arrays freed at the
// end of their scope, and a session as a host opens one.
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

// A host string variable, freed at the end of its scope.
struct HStr {
  HostString h = nullptr;
  HStr() = default;
  explicit HStr(const std::string &s) : h(QxStringMake(s.data(), static_cast<int32_t>(s.size()))) {}
  ~HStr() { Free(); }
  HStr(const HStr &) = delete;
  HStr &operator=(const HStr &) = delete;
  HStr(HStr &&o) noexcept : h(o.h) { o.h = nullptr; }
  void Free() {
    if (h != nullptr) MmFreeHdl(h);
    h = nullptr;
  }
  HostString *operator&() { return &h; }
};

// A host array variable, freed at the end of its scope.
struct HArr {
  HostArray h = nullptr;
  HArr() = default;
  HArr(const HArr &) = delete;
  HArr &operator=(const HArr &) = delete;
  ~HArr() {
    if (h != nullptr) MmFreeHdl(h);
  }
  HostArray *operator&() { return &h; }
  uint32_t Count() const { return h != nullptr ? *reinterpret_cast<const uint32_t *>(*h) : 0; }
  uint64_t Item(uint32_t i) const { return reinterpret_cast<const uint64_t *>(*h + 8)[i]; }
};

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

// A session with namespace processing on (as XPath needs), closed at the end.
struct Session {
  uint64_t h = 0;
  Session() {
    EnterHostThread();
    if (ZEPDocumentOpen(0, &h) != 0) std::abort();
    uint8_t on = 1;
    ZEPSetDoNamespaces(h, 0, &on);
  }
  ~Session() { ZEPDocumentClose(h); }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  bool Load(const std::string &text) {
    HStr xml(text), errors, exc;
    return ZEPLoadString(h, &xml, &errors, &exc) == 0;
  }
};

// ---- The job families ---------------------------------------------------------

// XPath through the exports against libxml2 (bench/xpath_bench.cpp). The
// documents its jobs keep loaded are released by ReleaseXPathDocuments,
// which main calls before it returns.
void RegisterXPathJobs(bool quick);
void ReleaseXPathDocuments();

}  // namespace bench
