/*
 * Keeps two indexes of held nodes under one host mutex: owners_ maps each node to its session,
 * bySession_ maps each session to its set of nodes, and every change updates both together.
 * freeStanding_ counts the entries that are not documents; it changes under the mutex but
 * HoldsFreeStanding reads it without the mutex. Create must run before any other call, and Destroy
 * after the last one.
 */
#include "registry/heldnodes.h"

#include "hostbind/hostruntime.h"
#include "registry/handleregistry.h"

namespace dz {

using host::HostLock;

namespace {
// Entries are live nodes: the record drops a node before it is released.
bool IsDocument(const DOMNode *node) { return node->getNodeType() == DOMNode::DOCUMENT_NODE; }
}  // namespace

void HeldNodeRecord::Create() { host::SyLockMake(&mutex_, "NodeDomMap Mutex"); }

void HeldNodeRecord::Destroy() {
  host::SyLockDrop(mutex_);
  mutex_ = 0;
  std::unordered_map<const DOMNode *, Session *>().swap(owners_);
  std::unordered_map<Session *, std::unordered_set<const DOMNode *>>().swap(bySession_);
  freeStanding_.store(0, std::memory_order_relaxed);
}

Session *HeldNodeRecord::Find(const DOMNode *node) {
  if (node == nullptr) return nullptr;
  HostLock lock(mutex_);
  auto it = owners_.find(node);
  return it == owners_.end() ? nullptr : it->second;
}

void HeldNodeRecord::Add(const DOMNode *node, Session *session) {
  if (node == nullptr || session == nullptr) return;
  HostLock lock(mutex_);
  // A node already recorded keeps its first session, and the counter is not counted a second time.
  auto [it, inserted] = owners_.emplace(node, session);
  if (!inserted) return;
  try {
    bySession_[session].insert(node);
  } catch (...) {
    owners_.erase(it);
    throw;
  }
  if (!IsDocument(node)) freeStanding_.fetch_add(1, std::memory_order_release);
}

bool HeldNodeRecord::Remove(const DOMNode *node) {
  if (node == nullptr) return false;
  HostLock lock(mutex_);
  auto it = owners_.find(node);
  if (it == owners_.end()) return false;
  auto held = bySession_.find(it->second);
  if (held != bySession_.end()) {
    held->second.erase(node);
    // Erasing an emptied set makes a session without entries absent, so RemoveSession then returns
    // false for it.
    if (held->second.empty()) bySession_.erase(held);
  }
  owners_.erase(it);
  if (!IsDocument(node)) freeStanding_.fetch_sub(1, std::memory_order_release);
  return true;
}

bool HeldNodeRecord::RemoveSession(Session *session) {
  HostLock lock(mutex_);
  auto held = bySession_.find(session);
  if (held == bySession_.end()) return false;
  for (const DOMNode *node : held->second) {
    owners_.erase(node);
    if (!IsDocument(node)) freeStanding_.fetch_sub(1, std::memory_order_release);
  }
  bySession_.erase(held);
  return true;
}

Session *HeldNodeRecord::SessionOf(const DOMNode *node) {
  if (node == nullptr) return nullptr;
  return Find(DocumentOf(node));
}

}  // namespace dz
