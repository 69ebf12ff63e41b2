#include "docio/keptmeasures.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "registry/lifecycle.h"
#include "registry/handleregistry.h"
#include "registry/ownership.h"

namespace dz {

// ---- What is kept per document -------------------------------------------------
//
// Per document: the measures of its tree taken so far (KeptMeasure), until
// the document changes (MarkChanged), is released (the release hook) or the
// library unloads. Measures are taken outside the table's lock.

namespace {

constexpr size_t kUnknown = static_cast<size_t>(-1);
constexpr size_t kMeasures = 2;

struct Kept {
  size_t measures[kMeasures] = {kUnknown, kUnknown};
};
using KeptTable = std::unordered_map<const xercesc::DOMNode *, Kept>;

std::mutex gKeptLock;
// Made on first use, and freed at unload (DropAll), which may come after
// this file's static objects are gone. Guarded by gKeptLock.
KeptTable *gKept = nullptr;
KeptTable &Table() {
  if (gKept == nullptr) gKept = new KeptTable;
  return *gKept;
}
// The table's size, readable without the lock. A document is used by one host
// thread at a time, and the host's own synchronisation orders an entry's
// insertion before any later change of its document on another thread, so a
// change that reads 0 here has nothing to drop.
std::atomic<size_t> gEntryCount{0};

// Counts every store into the table, so that what a thread learnt of the
// table (below) is known to be out of date once something was stored.
std::atomic<uint64_t> gStores{0};

// The document this thread last found without an entry, and gStores then.
// A host changes a document through many calls in a row; all but the first
// learn here, without the lock, that there is nothing to drop.
struct NothingKept {
  const xercesc::DOMNode *document = nullptr;
  uint64_t stores = 0;
};
thread_local NothingKept tNothingKept;

// Stores into the document's entry, made if needed. Caller holds gKeptLock.
Kept &StoreInto(const xercesc::DOMNode *document) {
  Kept &kept = Table()[document];
  gEntryCount.store(Table().size(), std::memory_order_release);
  gStores.fetch_add(1, std::memory_order_release);
  return kept;
}

// Drops the document's entry, if it has one.
void DropKept(const xercesc::DOMNode *document) noexcept {
  if (document == nullptr || gEntryCount.load(std::memory_order_acquire) == 0) return;
  if (tNothingKept.document == document && tNothingKept.stores == gStores.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(gKeptLock);
  tNothingKept = {document, gStores.load(std::memory_order_relaxed)};
  if (gKept == nullptr) return;
  gKept->erase(document);
  gEntryCount.store(gKept->size(), std::memory_order_release);
}

void ForgetReleasedDocument(const xercesc::DOMDocument *document) { DropKept(document); }

void DropAll() noexcept {
  std::unique_ptr<KeptTable> kept;  // freed outside the lock
  std::lock_guard<std::mutex> lock(gKeptLock);
  kept.reset(gKept);
  gKept = nullptr;
  gEntryCount.store(0, std::memory_order_release);
}

// Registered while the library loads (one thread).
struct Registration {
  Registration() {
    SetDocumentReleaseHook(ForgetReleasedDocument);
    AtShutdown(DropAll);
  }
} gRegistration;

}  // namespace

void MarkChanged(const xercesc::DOMNode *node) noexcept {
  if (node == nullptr || gEntryCount.load(std::memory_order_acquire) == 0) return;
  DropKept(DocumentOf(node));
}

size_t KeptMeasure(const xercesc::DOMNode *document, Measure which, const std::function<size_t()> &measure) {
  const auto slot = static_cast<size_t>(which);
  {
    std::lock_guard<std::mutex> lock(gKeptLock);
    auto it = Table().find(document);
    if (it != Table().end() && it->second.measures[slot] != kUnknown) return it->second.measures[slot];
  }
  const size_t value = measure();
  KeepMeasure(document, which, value);
  return value;
}

void KeepMeasure(const xercesc::DOMNode *document, Measure which, size_t value) noexcept {
  if (document == nullptr || value == kUnknown) return;
  try {
    std::lock_guard<std::mutex> lock(gKeptLock);
    StoreInto(document).measures[static_cast<size_t>(which)] = value;
  } catch (...) {
  }
}

}  // namespace dz
