#include "xpath/documentview.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <xalanc/Include/XalanMemoryManagement.hpp>

#include "registry/ptrsessmap.h"
#include "registry/release.h"
#include "xpath/changes.h"

namespace dz {

using namespace xalanc;

DocumentView::DocumentView(const xercesc::DOMDocument *document)
    : liaison_(std::make_unique<XercesParserLiaison>(XalanMemMgrs::getDefaultXercesMemMgr())) {
  // Thread-safe and fully built, with the map from Xerces nodes to wrapper
  // nodes, so that the view is never changed by reading it.
  XalanDocument *wrapped = liaison_->createDocument(document, true, true, true);
  wrapper_ = liaison_->mapDocumentToWrapper(wrapped);
  if (wrapper_ == nullptr) throw std::bad_alloc();
  prefixes_ = std::make_unique<XalanDocumentPrefixResolver>(
      wrapped, XalanDOMString(XalanMemMgrs::getDefaultXercesMemMgr()), XalanMemMgrs::getDefaultXercesMemMgr());
}

DocumentView::~DocumentView() = default;

// The wrapper maps every node of the tree but the document node itself.
XalanNode *DocumentView::Wrap(const xercesc::DOMNode *node) const {
  if (node == wrapper_->getXercesDocument()) return wrapper_;
  return wrapper_->mapNode(node);
}

const xercesc::DOMNode *DocumentView::Unwrap(XalanNode *node) const { return wrapper_->mapNode(node); }

// ---- What is kept per document -----------------------------------------------------
//
// Per document: its view, kept from the evaluation that built it, and the
// measures of its tree taken so far (KeptMeasure), until the document changes
// (MarkChanged), is released (the release hook) or the engine stops. The table
// holds shared references to views: an evaluation keeps its own reference for
// as long as it runs, so dropping a view from the table never destroys a view
// in use, and the last reference destroys it. Views are built and destroyed,
// and measures taken, outside the table's lock.

namespace {

constexpr size_t kUnknown = static_cast<size_t>(-1);
constexpr size_t kMeasures = 2;

struct Kept {
  std::shared_ptr<const DocumentView> view;
  size_t measures[kMeasures] = {kUnknown, kUnknown};
};
using KeptTable = std::unordered_map<const xercesc::DOMNode *, Kept>;

std::mutex gKeptLock;
// Made on first use, and freed by the engine at unload (DropAllViews), which
// may come after this file's static objects are gone. Guarded by gKeptLock.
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
std::atomic<size_t> gViewCount{0};  // entries that hold a view (for tests)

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

// Takes the document's entry out of the table; its view, if any, is returned
// so that the caller destroys it outside the lock.
std::shared_ptr<const DocumentView> TakeKept(const xercesc::DOMNode *document) noexcept {
  if (document == nullptr || gEntryCount.load(std::memory_order_acquire) == 0) return nullptr;
  if (tNothingKept.document == document && tNothingKept.stores == gStores.load(std::memory_order_acquire))
    return nullptr;
  try {
    std::lock_guard<std::mutex> lock(gKeptLock);
    tNothingKept = {document, gStores.load(std::memory_order_relaxed)};
    auto it = Table().find(document);
    if (it == Table().end()) return nullptr;
    std::shared_ptr<const DocumentView> view = std::move(it->second.view);
    Table().erase(it);
    gEntryCount.store(Table().size(), std::memory_order_release);
    if (view != nullptr) gViewCount.fetch_sub(1, std::memory_order_relaxed);
    return view;
  } catch (...) {
    return nullptr;
  }
}

void ForgetReleasedDocument(const xercesc::DOMDocument *document) { TakeKept(document); }

struct Registration {
  Registration() { SetDocumentReleaseHook(ForgetReleasedDocument); }
} gRegistration;

}  // namespace

void MarkChanged(const xercesc::DOMNode *node) noexcept {
  if (node == nullptr || gEntryCount.load(std::memory_order_acquire) == 0) return;
  TakeKept(DocumentOf(node));  // the view, if any, goes here, outside the lock
}

std::shared_ptr<const DocumentView> ViewOf(const xercesc::DOMDocument *document) {
  const xercesc::DOMNode *key = document;
  {
    std::lock_guard<std::mutex> lock(gKeptLock);
    auto it = Table().find(key);
    if (it != Table().end() && it->second.view != nullptr) return it->second.view;
  }
  auto view = std::make_shared<const DocumentView>(document);
  std::shared_ptr<const DocumentView> replaced;
  {
    std::lock_guard<std::mutex> lock(gKeptLock);
    Kept &kept = StoreInto(key);
    // Another evaluation of the same document may have built one meanwhile
    // (the host used the document from two threads at once): keep the newer.
    replaced = std::move(kept.view);
    if (replaced == nullptr) gViewCount.fetch_add(1, std::memory_order_relaxed);
    kept.view = view;
  }
  return view;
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

void DropAllViews() noexcept {
  std::unique_ptr<KeptTable> kept;  // destroyed outside the lock
  {
    std::lock_guard<std::mutex> lock(gKeptLock);
    kept.reset(gKept);
    gKept = nullptr;
    gEntryCount.store(0, std::memory_order_release);
    gViewCount.store(0, std::memory_order_relaxed);
  }
}

size_t KeptViewCount() noexcept { return gViewCount.load(std::memory_order_acquire); }

}  // namespace dz
