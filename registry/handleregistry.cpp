/*
 * Maps DOM objects, sessions and the DOM implementation to reference-counted 64-bit handle numbers
 * under the host mutex. Entries live in a vector indexed by handle number, and HandleIndex maps
 * each live entry's key back to its number. Each entry with a document sits in that document's
 * doubly linked chain, and each list or map handle sits in its owner's dependents, so burying a
 * document or subtree reaches its entries directly. Register adds a reference or issues a number,
 * Release drops one and retires the number at zero, and Bury turns an entry into a tombstone that
 * keeps its count until released.
 */
#include "registry/handleregistry.h"

#include <algorithm>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "hostbind/hostruntime.h"

namespace dz {

using host::HostLock;

const DOMNode *DocumentOf(const DOMNode *node) {
  if (node == nullptr) return nullptr;
  // A document node answers itself here because DOM gives a document no owner document.
  if (node->getNodeType() == DOMNode::DOCUMENT_NODE) return node;
  return node->getOwnerDocument();
}

uintptr_t HandleRegistry::Key(const void *object, Kind kind) {
  // Objects of different kinds live at different addresses, but the kind is
  // part of the key anyway so that a list can never be taken for a node.
  uintptr_t tag = 0;
  switch (kind) {
    case Kind::NodeList: tag = 1; break;
    case Kind::NamedNodeMap: tag = 2; break;
    case Kind::Implementation: tag = 3; break;
    default: break;
  }
  // The tag sits in the top four bits. A node list at 0x1000 gets key 0x1000000000001000. Nodes
  // and sessions keep the bare address.
  return reinterpret_cast<uintptr_t>(object) ^ (tag << 60);
}

// Every other operation locks mutex_, so this must run first.
void HandleRegistry::Create() { host::SyLockMake(&mutex_, "PtrSessMap Mutex"); }

void HandleRegistry::Destroy() {
  host::SyLockDrop(mutex_);
  mutex_ = 0;
  // Slot 0 is kept so that handle 0 never names an entry.
  std::vector<Entry>(1).swap(entries_);
  std::vector<uint64_t>().swap(freeList_);
  byObject_.Clear();
  std::unordered_map<const DOMNode *, uint64_t>().swap(documentChains_);
  lastChainDocument_ = nullptr;
  lastChainHead_ = nullptr;
  std::unordered_multimap<const DOMNode *, uint64_t>().swap(dependents_);
}

uint64_t &HandleRegistry::ChainHead(const DOMNode *document) {
  if (document != lastChainDocument_) {
    // try_emplace gives a head of 0 when the document has no chain yet. Caching the address is
    // sound because unordered_map values stay in place across rehashing.
    lastChainHead_ = &documentChains_.try_emplace(document, 0).first->second;
    lastChainDocument_ = document;
  }
  return *lastChainHead_;
}

void HandleRegistry::DropChain(const DOMNode *document) {
  // The cache is cleared before the erase so it never points at a freed map value.
  if (document == lastChainDocument_) {
    lastChainDocument_ = nullptr;
    lastChainHead_ = nullptr;
  }
  documentChains_.erase(document);
}

void HandleRegistry::Link(uint64_t handle) {
  Entry &e = entries_[handle];
  if (e.document == nullptr) return;
  uint64_t &head = ChainHead(e.document);
  if (head != 0) {
    e.next = head;
    entries_[head].prev = handle;
  }
  // New entries go in at the head. Sessions and the implementation, which have no document, are in
  // no chain.
  head = handle;
}

void HandleRegistry::Unlink(uint64_t handle) {
  Entry &e = entries_[handle];
  if (e.document == nullptr) return;
  if (e.prev != 0) {
    entries_[e.prev].next = e.next;
  } else if (e.next != 0) {
    // The entry was the head: with chain 7, 4, 2, unlinking 7 makes 4 the head, and the next line
    // sets entries_[4].prev to 0.
    ChainHead(e.document) = e.next;
  } else {
    // The entry was the chain's only member, so the document loses its chain.
    DropChain(e.document);
  }
  if (e.next != 0) entries_[e.next].prev = e.prev;
  e.prev = e.next = 0;
  e.document = nullptr;
}

uint64_t HandleRegistry::RegisterLocked(const void *object, Kind kind, const DOMNode *document, const DOMNode *owner) {
  const uintptr_t key = Key(object, kind);
  if (uint64_t registered = byObject_.Find(key)) {
    ++entries_[registered].count;
    return registered;
  }
  // The number is only peeked from the free list here and popped further down. If a later
  // allocation throws, freeList_ and lastIssued_ are unchanged.
  uint64_t handle = !freeList_.empty() ? freeList_.back() : lastIssued_ + 1;
  // Allocating steps first, so that running out of memory changes nothing.
  bool dependent = (kind == Kind::NodeList || kind == Kind::NamedNodeMap) && owner != nullptr;
  if (entries_.size() <= handle) {
    // Half again as much room, not twice: the table stays within a third of
    // its use.
    if (entries_.capacity() <= handle) entries_.reserve(std::max<size_t>(handle + 1, entries_.capacity() * 3 / 2));
    entries_.resize(handle + 1);
  }
  byObject_.Insert(key, handle);
  if (dependent) {
    try {
      dependents_.emplace(owner, handle);
    } catch (...) {
      // The index insert is undone so a failed registration leaves no key pointing at an unset
      // entry.
      byObject_.Erase(key);
      throw;
    }
  }
  // A back of the free list equal to handle means the number came from there; otherwise it is a
  // fresh one.
  if (!freeList_.empty() && freeList_.back() == handle)
    freeList_.pop_back();
  else
    lastIssued_ = handle;
  Entry &e = entries_[handle];
  e = Entry{};
  e.object = object;
  e.kind = kind;
  e.count = 1;
  e.owner = dependent ? owner : nullptr;
  e.document = document;
  Link(handle);
  return handle;
}

uint64_t HandleRegistry::Register(const void *object, Kind kind, const DOMNode *document, const DOMNode *owner) {
  if (object == nullptr) return 0;
  HostLock lock(mutex_);
  return RegisterLocked(object, kind, document, owner);
}

void HandleRegistry::RegisterNodes(DOMNode *const *nodes, uint64_t *handles, size_t count) {
  HostLock lock(mutex_);
  for (size_t i = 0; i < count; ++i)
    handles[i] = nodes[i] != nullptr ? RegisterLocked(nodes[i], Kind::Node, DocumentOf(nodes[i]), nullptr) : 0;
}

Resolved HandleRegistry::Lookup(uint64_t handle) {
  if (handle == 0) return {};
  HostLock lock(mutex_);
  if (handle >= entries_.size()) return {};
  const Entry &e = entries_[handle];
  // A count of 0 means the number is retired; a tombstone keeps its count but resolves to nothing.
  if (e.count == 0 || e.kind == Kind::Tombstone) return {};
  return {const_cast<void *>(e.object), e.kind};
}

uint64_t HandleRegistry::FindHandle(const void *object, Kind kind) {
  if (object == nullptr) return 0;
  HostLock lock(mutex_);
  return byObject_.Find(Key(object, kind));
}

void HandleRegistry::Retire(uint64_t handle) {
  Entry &e = entries_[handle];
  if (e.kind == Kind::Tombstone) {
    // A tombstone was already detached when it was buried, so only the counter changes.
    --tombstones_;
  } else {
    Detach(handle);
  }
  e = Entry{};
  // Retired numbers are reused last-retired-first.
  freeList_.push_back(handle);
}

bool HandleRegistry::Release(uint64_t handle) {
  if (handle == 0) return false;
  HostLock lock(mutex_);
  // This rejects numbers that are out of range or already retired, so a second release of a
  // retired number returns false.
  if (handle >= entries_.size() || entries_[handle].count == 0) return false;
  if (--entries_[handle].count != 0) return false;
  Retire(handle);
  return true;
}

bool HandleRegistry::ReleaseObject(const void *object, Kind kind) {
  if (object == nullptr) return false;
  HostLock lock(mutex_);
  // Tombstones are not in the index, so only live entries are found by object.
  uint64_t handle = byObject_.Find(Key(object, kind));
  if (handle == 0) return false;
  if (--entries_[handle].count != 0) return false;
  Retire(handle);
  return true;
}

void HandleRegistry::Rebind(uint64_t handle, const void *object, Kind kind, const DOMNode *document) {
  HostLock lock(mutex_);
  if (handle == 0 || handle >= entries_.size()) return;
  Entry &e = entries_[handle];
  if (e.count == 0 || e.kind == Kind::Tombstone) return;
  // The insert runs before the old key is erased, so if it throws, the handle still names the old
  // object.
  if (byObject_.Find(Key(object, kind)) == 0) byObject_.Insert(Key(object, kind), handle);
  byObject_.Erase(Key(e.object, e.kind));
  Unlink(handle);
  e.object = object;
  e.kind = kind;
  e.document = document;
  Link(handle);
}

void HandleRegistry::Rehome(const DOMNode *node, const DOMNode *document) {
  HostLock lock(mutex_);
  auto move = [&](uint64_t handle) {
    Unlink(handle);
    entries_[handle].document = document;
    Link(handle);
  };
  if (uint64_t handle = byObject_.Find(Key(node, Kind::Node))) move(handle);
  // The lists and maps that belong to the node go with it.
  auto range = dependents_.equal_range(node);
  // Only live dependents are found here, because burying a list or map removes it from
  // dependents_.
  for (auto d = range.first; d != range.second; ++d) move(d->second);
}

void HandleRegistry::Detach(uint64_t handle) {
  Entry &e = entries_[handle];
  byObject_.Erase(Key(e.object, e.kind));
  Unlink(handle);
  if (e.owner == nullptr) return;
  auto range = dependents_.equal_range(e.owner);
  // An owner can have several lists and maps, so only the pair holding this handle is erased.
  for (auto it = range.first; it != range.second; ++it)
    if (it->second == handle) {
      dependents_.erase(it);
      break;
    }
}

void HandleRegistry::Bury(uint64_t handle) {
  Entry &e = entries_[handle];
  // Retired and already-buried entries are left alone. The count is kept so the host's later
  // releases retire the number.
  if (e.count == 0 || e.kind == Kind::Tombstone) return;
  Detach(handle);
  e.object = nullptr;
  e.owner = nullptr;
  e.kind = Kind::Tombstone;
  ++tombstones_;
}

void HandleRegistry::BuryObject(const void *object, Kind kind) {
  if (uint64_t handle = byObject_.Find(Key(object, kind))) Bury(handle);
}

void HandleRegistry::BuryDependents(const DOMNode *node) {
  auto range = dependents_.equal_range(node);
  if (range.first == range.second) return;
  std::vector<uint64_t> handles;
  // The handles are copied first because Bury erases these very pairs from dependents_, which
  // would invalidate the range.
  for (auto it = range.first; it != range.second; ++it) handles.push_back(it->second);
  for (uint64_t h : handles) Bury(h);
}

void HandleRegistry::TombstoneDocument(const DOMNode *document) {
  if (document == nullptr) return;
  HostLock lock(mutex_);
  auto it = documentChains_.find(document);
  if (it == documentChains_.end()) return;
  uint64_t handle = it->second;
  while (handle != 0) {
    // next is read before Bury, because Unlink clears the entry's links.
    uint64_t next = entries_[handle].next;
    Bury(handle);
    handle = next;
  }
  // The last Bury normally drops the chain already. Erasing a missing key does nothing.
  DropChain(document);
}

void HandleRegistry::TombstoneSubtree(const DOMNode *root) {
  if (root == nullptr) return;
  HostLock lock(mutex_);
  // Nothing of the subtree's document is registered: nothing to do. A node
  // of no document (a document type not yet used) is walked all the same.
  const DOMNode *document = DocumentOf(root);
  if (document != nullptr && documentChains_.find(document) == documentChains_.end()) return;
  // An explicit stack walks the subtree, so deep trees cannot overflow the call stack.
  std::vector<const DOMNode *> pending{root};
  auto pushMap = [&pending](const xercesc::DOMNamedNodeMap *map) {
    if (map == nullptr) return;
    for (XMLSize_t i = 0, n = map->getLength(); i < n; ++i) pending.push_back(map->item(i));
  };
  while (!pending.empty()) {
    const DOMNode *node = pending.back();
    pending.pop_back();
    BuryObject(node, Kind::Node);
    BuryDependents(node);
    for (const DOMNode *child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
      pending.push_back(child);
    switch (node->getNodeType()) {
      case DOMNode::ELEMENT_NODE: pushMap(node->getAttributes()); break;
      case DOMNode::DOCUMENT_TYPE_NODE: {
        auto *type = static_cast<const xercesc::DOMDocumentType *>(node);
        pushMap(type->getEntities());
        pushMap(type->getNotations());
        break;
      }
      default: break;
    }
  }
}

void HandleRegistry::TombstoneHandle(uint64_t handle) {
  HostLock lock(mutex_);
  // Bury ignores retired entries and tombstones, so a stale handle here is harmless.
  if (handle != 0 && handle < entries_.size()) Bury(handle);
}

size_t HandleRegistry::LiveCount() {
  HostLock lock(mutex_);
  // The index holds only live entries, so its size is the live count.
  return byObject_.size();
}

size_t HandleRegistry::RegisteredCount() {
  HostLock lock(mutex_);
  return byObject_.size() + tombstones_;
}

size_t HandleRegistry::TombstoneCount() {
  HostLock lock(mutex_);
  return tombstones_;
}

uint64_t HandOut(const DOMNode *node) { return Registry().Register(node, Kind::Node, DocumentOf(node)); }

uint64_t HandOut(const Session *session) { return Registry().Register(session, Kind::Session, nullptr); }

uint64_t HandOut(const xercesc::DOMNodeList *list, const DOMNode *owner) {
  // A list takes its owner's document, so burying that document reaches the list.
  return Registry().Register(list, Kind::NodeList, DocumentOf(owner), owner);
}

uint64_t HandOut(const xercesc::DOMNamedNodeMap *map, const DOMNode *owner) {
  return Registry().Register(map, Kind::NamedNodeMap, DocumentOf(owner), owner);
}

uint64_t HandOut(const xercesc::DOMImplementation *implementation) {
  // The implementation has no document, so no document or subtree burial reaches it; only
  // TombstoneHandle does.
  return Registry().Register(implementation, Kind::Implementation, nullptr);
}

}  // namespace dz
