// HeldNodeRecord: the record of nodes the library holds outside any tree, and
// on behalf of which session: each session's current document, and each
// free-standing node (created or detached, handed to the host, not yet put
// into a tree). What holding means, and the steps that change the record:
// registry/ownership.h.
// Owns nothing. Each operation takes the "NodeDomMap Mutex" for itself.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include <xercesc/dom/DOMNode.hpp>

namespace dz {

using xercesc::DOMNode;
class Session;

class HeldNodeRecord {
 public:
  void Create();
  void Destroy();

  Session *Find(const DOMNode *node);
  void Add(const DOMNode *node, Session *session);  // keeps an existing entry
  bool Remove(const DOMNode *node);
  bool RemoveSession(Session *session);  // erases all the session's entries

  // The session that owns the document `node` belongs to (through the entry of
  // that document), or null.
  Session *SessionOf(const DOMNode *node);

  // Whether any free-standing node (an entry that is not a document) is held,
  // read without the mutex. A node can only become or stop being held through
  // a call on its own document, which the host never makes from two threads
  // at once: a caller asking about a node of its document sees an answer that
  // holds for that node.
  bool HoldsFreeStanding() const { return freeStanding_.load(std::memory_order_acquire) != 0; }

 private:
  uint64_t mutex_ = 0;
  std::atomic<size_t> freeStanding_{0};
  std::unordered_map<const DOMNode *, Session *> owners_;
  std::unordered_map<Session *, std::unordered_set<const DOMNode *>> bySession_;
};

HeldNodeRecord &HeldNodes();

}  // namespace dz
