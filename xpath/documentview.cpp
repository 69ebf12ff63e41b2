#include "xpath/documentview.h"

#include <atomic>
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

// ---- The views kept between evaluations -------------------------------------------
//
// One view per document, kept from the evaluation that built it until the
// document changes (MarkChanged), is released (the release hook) or the
// engine stops. The table holds shared references: an evaluation keeps its
// own reference for as long as it runs, so dropping a view from the table
// never destroys a view in use, and the last reference destroys it. Views are
// built and destroyed outside the table's lock.

namespace {

using ViewTable = std::unordered_map<const xercesc::DOMNode *, std::shared_ptr<const DocumentView>>;

std::mutex gViewsLock;
// Made on first use, and freed by the engine at unload (DropAllViews), which
// may come after this file's static objects are gone. Guarded by gViewsLock.
ViewTable *gViews = nullptr;
ViewTable &Views() {
  if (gViews == nullptr) gViews = new ViewTable;
  return *gViews;
}
// The table's size, readable without the lock. A document is used by one host
// thread at a time, and the host's own synchronisation orders a view's
// insertion before any later change of its document on another thread, so a
// change that reads 0 here has no view to drop.
std::atomic<size_t> gViewCount{0};

// Takes the document's view out of the table (null when there is none).
std::shared_ptr<const DocumentView> TakeView(const xercesc::DOMNode *document) noexcept {
  if (document == nullptr || gViewCount.load(std::memory_order_acquire) == 0) return nullptr;
  try {
    std::lock_guard<std::mutex> lock(gViewsLock);
    auto it = Views().find(document);
    if (it == Views().end()) return nullptr;
    std::shared_ptr<const DocumentView> view = std::move(it->second);
    Views().erase(it);
    gViewCount.store(Views().size(), std::memory_order_release);
    return view;
  } catch (...) {
    return nullptr;
  }
}

void ForgetReleasedDocument(const xercesc::DOMDocument *document) { TakeView(document); }

struct Registration {
  Registration() { SetDocumentReleaseHook(ForgetReleasedDocument); }
} gRegistration;

}  // namespace

void MarkChanged(const xercesc::DOMNode *node) noexcept {
  if (node == nullptr || gViewCount.load(std::memory_order_acquire) == 0) return;
  TakeView(DocumentOf(node));  // the view, if any, goes here, outside the lock
}

std::shared_ptr<const DocumentView> ViewOf(const xercesc::DOMDocument *document) {
  const xercesc::DOMNode *key = document;
  {
    std::lock_guard<std::mutex> lock(gViewsLock);
    auto it = Views().find(key);
    if (it != Views().end()) return it->second;
  }
  auto view = std::make_shared<const DocumentView>(document);
  std::shared_ptr<const DocumentView> replaced;
  {
    std::lock_guard<std::mutex> lock(gViewsLock);
    auto [it, inserted] = Views().try_emplace(key, view);
    if (!inserted) {
      // Another evaluation of the same document built one meanwhile (the host
      // used the document from two threads at once): keep the newer one.
      replaced = std::move(it->second);
      it->second = view;
    }
    gViewCount.store(Views().size(), std::memory_order_release);
  }
  return view;
}

void DropAllViews() noexcept {
  std::unique_ptr<ViewTable> views;  // destroyed outside the lock
  {
    std::lock_guard<std::mutex> lock(gViewsLock);
    views.reset(gViews);
    gViews = nullptr;
    gViewCount.store(0, std::memory_order_release);
  }
}

size_t KeptViewCount() noexcept { return gViewCount.load(std::memory_order_acquire); }

}  // namespace dz
