// HandleRegistry: the one process-wide registry of handles.
//
// Who owns what
//  - The registry owns nothing. It maps 64-bit handle numbers to objects (nodes,
//    sessions, node lists, named node maps, the DOM implementation) and counts
//    how often each handle was handed to the host.
//  - Numbers start at 1; a number retired (count 0) goes on a free list and is
//    reused last-retired-first.
//  - When the library releases an object (a node subtree, a whole document, a
//    session), every entry naming it or anything inside it becomes a tombstone:
//    it keeps its number and count but resolves to nothing, so a stale handle
//    is detected and never dereferenced. Closing a tombstone drops a reference
//    and retires the number at 0, exactly as for a live handle.
//  - Each entry records the document it belongs to, and node lists and named
//    node maps record the node they belong to, so that releasing a document or
//    a subtree costs time proportional to what is released.
//
// Every operation takes the registry's host mutex ("PtrSessMap Mutex") itself
// for its own duration; none calls into the DOM in a way that could release
// nodes, so the mutex is never re-entered. Only reads of the tree happen under
// the mutex (burying a subtree, and the navigation steps below). How this
// mutex orders with the library's other locks: docs/design.md.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "hostbind/hostruntime.h"
#include "registry/handleindex.h"

namespace dz {

using xercesc::DOMNode;
class Session;

// The document node a node belongs to (itself for a document node); entries
// are grouped by it.
const DOMNode *DocumentOf(const DOMNode *node);

enum class Kind : uint8_t { Tombstone, Node, Session, NodeList, NamedNodeMap, Implementation };

struct Resolved {
  void *object = nullptr;  // null when the handle names nothing usable
  Kind kind = Kind::Tombstone;
};

class HandleRegistry {
 public:
  void Create();   // makes the host mutex; called at library load
  void Destroy();  // drops the mutex and frees the maps; objects are left alone

  // Registers `object` (adds one reference), or returns 0 for null. `document`
  // is the document node the object belongs to (null for sessions and the
  // implementation); `owner` is the node a list or map belongs to.
  uint64_t Register(const void *object, Kind kind, const DOMNode *document, const DOMNode *owner = nullptr);

  // Registers a batch of nodes under one lock; handles[i] receives the handle
  // of nodes[i] (0 for null).
  void RegisterNodes(DOMNode *const *nodes, uint64_t *handles, size_t count);

  Resolved Lookup(uint64_t handle);
  uint64_t FindHandle(const void *object, Kind kind);

  // Navigation in one critical section instead of two: looks the handle up,
  // passes what it names to `follow`, and registers the node `follow` returns
  // (one more reference; handle 0 for null). `follow` only reads the tree:
  // it must not change it or call back into the registry.
  template <class Follow>
  uint64_t LookupAndRegister(uint64_t handle, Follow follow) {
    host::HostLock lock(mutex_);
    Resolved r;
    if (handle != 0 && handle < entries_.size()) {
      const Entry &e = entries_[handle];
      if (e.count != 0 && e.kind != Kind::Tombstone) r = {const_cast<void *>(e.object), e.kind};
    }
    const DOMNode *node = follow(r);
    return node != nullptr ? RegisterLocked(node, Kind::Node, DocumentOf(node), nullptr) : 0;
  }

  // Drops one reference of a live node handle when `keep` says, for the node
  // it names, that releasing the handle releases nothing else; one critical
  // section. False, and nothing done, otherwise. `keep` only reads the tree.
  template <class Keep>
  bool ReleaseNodeIf(uint64_t handle, Keep keep) {
    if (handle == 0) return false;
    host::HostLock lock(mutex_);
    if (handle >= entries_.size()) return false;
    Entry &e = entries_[handle];
    if (e.count == 0 || e.kind != Kind::Node || !keep(static_cast<const DOMNode *>(e.object))) return false;
    if (--e.count == 0) Retire(handle);
    return true;
  }

  // Drops one reference; true when this call retired the handle. A tombstone
  // counts as registered here.
  bool Release(uint64_t handle);
  bool ReleaseObject(const void *object, Kind kind);

  // The handle now names `object` (which has no handle yet); number and count
  // are unchanged. No effect when the handle is not live.
  void Rebind(uint64_t handle, const void *object, Kind kind, const DOMNode *document);

  // Moves the entries of `node` (a node that changed documents), and those of
  // the lists and maps that belong to it, to `document`.
  void Rehome(const DOMNode *node, const DOMNode *document);

  // Turns into tombstones: every entry of a document; every entry of a node
  // subtree (the node, its attributes, children and descendants, and the lists
  // and maps that belong to any of them); one handle.
  void TombstoneDocument(const DOMNode *document);
  void TombstoneSubtree(const DOMNode *root);
  void TombstoneHandle(uint64_t handle);

  // Counters for tests and benchmarks.
  size_t LiveCount();       // registered handles that resolve
  size_t RegisteredCount(); // live handles and tombstones
  size_t TombstoneCount();

 private:
  struct Entry {
    const void *object = nullptr;
    const DOMNode *document = nullptr;
    const DOMNode *owner = nullptr;
    uint64_t prev = 0, next = 0;  // neighbours in the document's chain of entries
    int32_t count = 0;            // 0 means not registered
    Kind kind = Kind::Tombstone;
  };

  static uintptr_t Key(const void *object, Kind kind);
  uint64_t RegisterLocked(const void *object, Kind kind, const DOMNode *document, const DOMNode *owner);
  void Link(uint64_t handle);
  void Unlink(uint64_t handle);
  // The first handle of `document`'s chain (0 in a chain made by asking).
  uint64_t &ChainHead(const DOMNode *document);
  void DropChain(const DOMNode *document);
  // Takes a live entry out of the object index, its document's chain and its
  // owner's dependents.
  void Detach(uint64_t handle);
  void Bury(uint64_t handle);  // turns a live entry into a tombstone
  void BuryObject(const void *object, Kind kind);
  void BuryDependents(const DOMNode *node);
  void Retire(uint64_t handle);

  uint64_t mutex_ = 0;
  uint64_t lastIssued_ = 0;
  std::vector<Entry> entries_{1};  // indexed by handle number; slot 0 unused
  std::vector<uint64_t> freeList_;
  HandleIndex byObject_;  // Key(object, kind) -> handle of each live entry
  std::unordered_map<const DOMNode *, uint64_t> documentChains_;  // document -> first handle
  // The chain head last asked for: handles come and go in one document at a
  // time, and a map's values stay in place until erased.
  const DOMNode *lastChainDocument_ = nullptr;
  uint64_t *lastChainHead_ = nullptr;
  std::unordered_multimap<const DOMNode *, uint64_t> dependents_; // owner node -> list/map handles
  size_t tombstones_ = 0;
};

HandleRegistry &Registry();

// Registers an object for the host (one more reference) and returns its
// handle; 0 for null. Lists and maps belong to `owner`, the node they were
// asked of, and go with it.
uint64_t HandOut(const DOMNode *node);
uint64_t HandOut(const Session *session);
uint64_t HandOut(const xercesc::DOMNodeList *list, const DOMNode *owner);
uint64_t HandOut(const xercesc::DOMNamedNodeMap *map, const DOMNode *owner);
uint64_t HandOut(const xercesc::DOMImplementation *implementation);

}  // namespace dz
