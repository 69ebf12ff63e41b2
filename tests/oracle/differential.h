// One XPath expression evaluated twice from the same context handle: through
// the library's two exports, as a host calls them, and through the Xalan
// oracle (tests/oracle/xalanoracle.h) on the very nodes the handle names, so
// that the two answers compare node for node.
//
// Programs using this link the library's objects (for the handle registry),
// the stand-in host runtime and the oracle.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <xercesc/dom/DOMNode.hpp>

namespace differential {

struct Answer {
  int32_t status = 0;
  std::vector<const xercesc::DOMNode *> nodes;  // on success, in the order given
  std::string message;                          // the error text, on failure
};

// Through XPathEvaluateContextToNodeArray and XPathEvaluateContextToNode.
// Whatever the two exports disagree on, or get wrong about their outputs
// (first node, found flag, error text, emptied array), is described in
// *trouble; the handles handed out are closed again.
Answer ThroughLibrary(uint64_t context, const std::string &expression, std::string *trouble);

// Through the oracle, from the node or session the handle names (its
// document element); any other handle is DZ_XPATH_BAD_CONTEXT.
Answer ThroughOracle(uint64_t context, const std::string &expression);

// Removes the document type node of the session's document, if any. Xalan
// counts it among the document node's children, where XPath has no node for
// it; documents compared with Xalan go without it. The IDs it declared stay
// IDs.
void DropDocumentType(uint64_t session);

// Empty when both answers have the same status and, on success, the same
// nodes in the same order; otherwise both answers in words.
std::string Disagreement(const Answer &library, const Answer &oracle);

// A node in words: its path from the document node, one step per level with
// the node's name (or kind) and its 1-based place among its parent's
// children, attributes as @name; e.g. /catalog#2/book#4/@id.
std::string Describe(const xercesc::DOMNode *node);
std::string Describe(const Answer &answer);

}  // namespace differential
