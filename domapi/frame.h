// The call frame shared by every exported DOM operation:
//   1. clear scalar outputs;
//   2. resolve each handle argument (one registry look-up under the registry
//      mutex per handle) and check its kind;
//   3. reject an unusable handle with the function's own code, disposing of
//      string and array outputs;
//   4. convert host strings to DOM text;
//   5. call the DOM inside Guard, which maps exceptions to statuses;
//   6. hand results out: register objects, store text, arrays and scalars.
// The shape helpers at the end cover the common function shapes; a family
// file is then a table of one-line exports. Functions that differ use the
// building blocks directly.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMCDATASection.hpp>
#include <xercesc/dom/DOMComment.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMDocumentFragment.hpp>
#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMEntity.hpp>
#include <xercesc/dom/DOMEntityReference.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/dom/DOMNotation.hpp>
#include <xercesc/dom/DOMProcessingInstruction.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLString.hpp>

#include "dazirazi.h"
#include "domapi/status.h"
#include "domapi/export.h"
#include "hostbind/hostdata.h"
#include "registry/handleregistry.h"
#include "registry/session.h"
#include "docio/keptmeasures.h"

namespace dz {

using xercesc::DOMElement;
using xercesc::DOMImplementation;
using xercesc::DOMNamedNodeMap;
using xercesc::DOMNodeList;
using xercesc::XMLString;

// ---- Resolving handles ------------------------------------------------------

// The node types whose nodes implement the DOM interface T, as a bit set over
// DOMNode::NodeType; 0 for an interface without such a list. Every node the
// DOM makes implements exactly the interface of its type, so a node of a type
// listed here is a T, and one of any other type is not.
template <class T>
inline constexpr uint32_t kTypesOf = 0;
template <>
inline constexpr uint32_t kTypesOf<DOMElement> = 1u << DOMNode::ELEMENT_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMAttr> = 1u << DOMNode::ATTRIBUTE_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMText> = 1u << DOMNode::TEXT_NODE | 1u << DOMNode::CDATA_SECTION_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMCDATASection> = 1u << DOMNode::CDATA_SECTION_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMComment> = 1u << DOMNode::COMMENT_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMCharacterData> =
    1u << DOMNode::TEXT_NODE | 1u << DOMNode::CDATA_SECTION_NODE | 1u << DOMNode::COMMENT_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMProcessingInstruction> = 1u << DOMNode::PROCESSING_INSTRUCTION_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMEntity> = 1u << DOMNode::ENTITY_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMEntityReference> = 1u << DOMNode::ENTITY_REFERENCE_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMNotation> = 1u << DOMNode::NOTATION_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMDocumentType> = 1u << DOMNode::DOCUMENT_TYPE_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMDocument> = 1u << DOMNode::DOCUMENT_NODE;
template <>
inline constexpr uint32_t kTypesOf<xercesc::DOMDocumentFragment> = 1u << DOMNode::DOCUMENT_FRAGMENT_NODE;

// A registered node as the DOM interface T, or null when it is not one.
template <class T>
T *NodeAs(DOMNode *node) {
  if constexpr (kTypesOf<T> != 0) {
    const auto type = static_cast<unsigned>(node->getNodeType());
    return type < 32 && (kTypesOf<T> >> type & 1u) != 0 ? static_cast<T *>(node) : nullptr;
  } else {
    return dynamic_cast<T *>(node);
  }
}

// The object behind a handle as T, or null when the handle is 0, unregistered,
// a tombstone, or of another kind. T is one of:
//   DOMNode            any node; a session stands for its current document
//   Session         a session
//   a DOM interface    a node of that interface (DOMElement, DOMAttr, ...),
//                      told by its node type; a session never qualifies
//   DOMNodeList, DOMNamedNodeMap, DOMImplementation
template <class T>
T *Resolve(uint64_t handle) {
  Resolved r = Registry().Lookup(handle);
  if (r.object == nullptr) return nullptr;
  if constexpr (std::is_same_v<T, Session>) {
    return r.kind == Kind::Session ? static_cast<Session *>(r.object) : nullptr;
  } else if constexpr (std::is_same_v<T, DOMNodeList>) {
    return r.kind == Kind::NodeList ? static_cast<DOMNodeList *>(r.object) : nullptr;
  } else if constexpr (std::is_same_v<T, DOMNamedNodeMap>) {
    return r.kind == Kind::NamedNodeMap ? static_cast<DOMNamedNodeMap *>(r.object) : nullptr;
  } else if constexpr (std::is_same_v<T, DOMImplementation>) {
    return r.kind == Kind::Implementation ? static_cast<DOMImplementation *>(r.object) : nullptr;
  } else if constexpr (std::is_same_v<T, DOMNode>) {
    if (r.kind == Kind::Session) return static_cast<Session *>(r.object)->DocumentNode();
    return r.kind == Kind::Node ? static_cast<DOMNode *>(r.object) : nullptr;
  } else {
    static_assert(std::is_base_of_v<DOMNode, T>, "Resolve<T>: T must be a DOM node interface");
    return r.kind == Kind::Node ? NodeAs<T>(static_cast<DOMNode *>(r.object)) : nullptr;
  }
}

// ---- Strings in -------------------------------------------------------------

// A host string as DOM text, for the duration of one call. A null variable or
// handle reads as ""; the text ends at the first NUL byte. Short ASCII text
// (the usual names and values) is widened in place, without allocating; it
// reads exactly as the code page conversion would read it.
class InText {
 public:
  explicit InText(HostString *in);
  ~InText();
  InText(const InText &) = delete;
  InText &operator=(const InText &) = delete;
  const XMLCh *get() const { return text_; }
  operator const XMLCh *() const { return text_; }

 private:
  static constexpr size_t kInline = 128;
  XMLCh *text_ = nullptr;  // inline_, or a block of the XML runtime
  XMLCh inline_[kInline];
};

// True when the host passed no string at all (a null handle).
inline bool IsNullString(HostString *in) { return in == nullptr || *in == nullptr; }

// ---- Read-only nodes --------------------------------------------------------

// Throws the DOM's NO_MODIFICATION_ALLOWED_ERR for a node the DOM keeps
// read-only (the content of entities and entity references), exactly as the
// DOM's own change would, so that a caller can make handles of what the change
// releases into tombstones only once the change will happen.
void RefuseReadOnly(const DOMNode *node);


// ---- Results out ------------------------------------------------------------

// Stores DOM text into a host string (absent text: freed and null). Returns 0
// or the host's status.
int32_t OutText(HostString *out, const XMLCh *text);

// Fills a host array with one new handle per item (a null list leaves the
// array as it was). Returns 0, or DZ_E_FAILURE when the host could not supply
// the block (nothing is registered then).
int32_t OutNodeList(HostArray *out, const DOMNodeList *list);
// The same for nodes in a vector, in its order.
int32_t OutNodes(HostArray *out, const std::vector<const DOMNode *> &nodes);
int32_t OutNodeMap(HostArray *out, const DOMNamedNodeMap *map);

// ---- Shapes -----------------------------------------------------------------

// handle -> string out. On rejection the string is disposed of. When the DOM
// call throws the string is disposed of and the mapped code (or DZ_E_FAILURE)
// returned.
template <class T, class Get>
int32_t StringResult(int32_t code, uint64_t handle, HostString *out, Get get, DomCodes codes = kUnguarded) {
  if (out == nullptr) return DZ_E_FAILURE;
  T *object = Resolve<T>(handle);
  if (object == nullptr) {
    DisposeHostOutput(out);
    return code;
  }
  int32_t status = Guard(codes, [&] { return OutText(out, get(object)); });
  if (status < 0) DisposeHostOutput(out);
  return status;
}

// What a call on a handle works on: a session stands for its document.
inline DOMDocument *Subject(Session *session) { return session->Document(); }
template <class T>
T *Subject(T *object) {
  return object;
}

// handle -> handle out (cleared first) of the live list or map that `get`
// returns for what the handle names (Subject); the collection belongs to
// that node, so releasing it makes the collection's handle a tombstone.
template <class T, class Get>
int32_t CollectionResult(int32_t code, uint64_t handle, uint64_t *out, Get get) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  T *object = Resolve<T>(handle);
  if (object == nullptr) return code;
  return Guard(kUnguarded, [&] {
    auto *subject = Subject(object);
    *out = HandOut(get(subject), subject);
    return 0;
  });
}

// handle -> a host array with one new handle per node of the list `search`
// returns (a null list leaves the array as it was). On rejection the array is
// disposed of.
template <class T, class Search>
int32_t NodeArrayResult(int32_t code, uint64_t handle, HostArray *out, Search search) {
  if (out == nullptr) return DZ_E_FAILURE;
  T *object = Resolve<T>(handle);
  if (object == nullptr) {
    DisposeHostOutput(out);
    return code;
  }
  return Guard(kUnguarded, [&] { return OutNodeList(out, search(object)); });
}

// handle -> handle out (cleared first). A null DOM result leaves 0 and returns
// `absent` (0, or the function's own code).
template <class T, class Get>
int32_t NodeResult(int32_t code, uint64_t handle, uint64_t *out, Get get, DomCodes codes = kUnguarded,
                   int32_t absent = 0) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  T *object = Resolve<T>(handle);
  if (object == nullptr) return code;
  return Guard(codes, [&] {
    const DOMNode *result = get(object);
    *out = HandOut(result);
    return result != nullptr ? 0 : absent;
  });
}

// node handle -> the node a step through the tree reaches (output cleared
// first), as NodeResult<DOMNode>, with the look-up and the registration in
// one critical section of the registry. `step` only reads the tree (parent,
// children, siblings). A null result leaves 0 and returns `absent`.
template <class Step>
int32_t StepResult(int32_t code, uint64_t handle, uint64_t *out, Step step, int32_t absent = 0) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  bool named = false;
  const DOMNode *reached = nullptr;
  int32_t status = Guard(kUnguarded, [&] {
    *out = Registry().LookupAndRegister(handle, [&](const Resolved &r) -> const DOMNode * {
      DOMNode *node = r.kind == Kind::Session ? static_cast<Session *>(r.object)->DocumentNode()
                      : r.kind == Kind::Node  ? static_cast<DOMNode *>(r.object)
                                              : nullptr;
      if (node == nullptr) return nullptr;
      named = true;
      reached = step(node);
      return reached;
    });
    return 0;
  });
  if (!named) return status != 0 ? status : code;
  if (status != 0) return status;
  return reached != nullptr ? 0 : absent;
}

// handle -> flag out (cleared first).
template <class T, class Get>
int32_t FlagResult(int32_t code, uint64_t handle, uint8_t *out, Get get) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  T *object = Resolve<T>(handle);
  if (object == nullptr) return code;
  return Guard(kUnguarded, [&] {
    *out = get(object) ? 1 : 0;
    return 0;
  });
}

// handle -> int out (cleared first); the value is narrowed to 32 bits.
template <class T, class Get>
int32_t IntResult(int32_t code, uint64_t handle, int32_t *out, Get get) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  T *object = Resolve<T>(handle);
  if (object == nullptr) return code;
  return Guard(kUnguarded, [&] {
    *out = static_cast<int32_t>(get(object));
    return 0;
  });
}

// handle -> an action with no output (strings are converted inside it).
// Actions change the node: its document is marked changed first.
template <class T, class Act>
int32_t Action(int32_t code, uint64_t handle, DomCodes codes, Act act) {
  T *object = Resolve<T>(handle);
  if (object == nullptr) return code;
  MarkChanged(object);
  return Guard(codes, [&] {
    act(object);
    return 0;
  });
}

// handle, string in -> an action with the DOM text (marks as Action does).
template <class T, class Act>
int32_t TextAction(int32_t code, uint64_t handle, HostString *in, DomCodes codes, Act act) {
  T *object = Resolve<T>(handle);
  if (object == nullptr) return code;
  MarkChanged(object);
  return Guard(codes, [&] {
    InText text(in);
    act(object, text.get());
    return 0;
  });
}

}  // namespace dz
