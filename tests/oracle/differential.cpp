/*
 * Puts one expression through the library and through the Xalan oracle from the same context
 * handle, and turns any difference into text. ThroughLibrary calls the array export and then the
 * single-node export with the same expression, resolves each returned handle to its Xerces node
 * through the handle registry, cross-checks the two exports and closes the handles they handed
 * out. ThroughOracle resolves the same handle, a session or a node, and runs the oracle from it.
 * Disagreement compares the two Answers by status and node identity, and Describe renders nodes as
 * paths for its message.
 */
#include "tests/oracle/differential.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/TransService.hpp>

#include "dazirazi.h"
#include "hostwrap.h"
#include "qxrt.h"
#include "registry/handleregistry.h"
#include "registry/session.h"
#include "tests/oracle/xalanoracle.h"

namespace differential {

namespace {

using xercesc::DOMNode;

// A null text gives an empty string; otherwise the UTF-16 text is transcoded to UTF-8 bytes with
// its exact length.
std::string Utf8(const XMLCh *text) {
  if (text == nullptr) return std::string();
  xercesc::TranscodeToStr bytes(text, "UTF-8");
  return std::string(reinterpret_cast<const char *>(bytes.str()), bytes.length());
}

// Any handle whose lookup is not of kind Node gives null, which ThroughLibrary then reports as a
// handle that names no node.
const DOMNode *NodeOf(uint64_t handle) {
  dz::Resolved r = dz::Registry().Lookup(handle);
  return r.kind == dz::Kind::Node ? static_cast<const DOMNode *>(r.object) : nullptr;
}

std::string Step(const DOMNode *node) {
  switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE: return Utf8(node->getNodeName());
    case DOMNode::TEXT_NODE: return "text()";
    case DOMNode::CDATA_SECTION_NODE: return "cdata()";
    case DOMNode::COMMENT_NODE: return "comment()";
    case DOMNode::PROCESSING_INSTRUCTION_NODE: return "pi(" + Utf8(node->getNodeName()) + ")";
    case DOMNode::ENTITY_REFERENCE_NODE: return "&" + Utf8(node->getNodeName()) + ";";
    case DOMNode::DOCUMENT_TYPE_NODE: return "doctype()";
    // Kinds not listed print "type" followed by their numeric DOM node type.
    default: return "type" + std::to_string(node->getNodeType());
  }
}

}  // namespace

// Recurses up the parents, and the place is the count of previous siblings plus one, so for
// <r><a/><b/></r> the b element is "/r#1/b#2". Attributes have no parent, so they hang from their
// owner element. A node without a parent is prefixed with "(detached)".
std::string Describe(const DOMNode *node) {
  if (node == nullptr) return "(null)";
  if (node->getNodeType() == DOMNode::DOCUMENT_NODE) return "/";
  if (node->getNodeType() == DOMNode::ATTRIBUTE_NODE) {
    const xercesc::DOMElement *owner = static_cast<const xercesc::DOMAttr *>(node)->getOwnerElement();
    const std::string attribute = "@" + Utf8(node->getNodeName());
    return owner != nullptr ? Describe(owner) + "/" + attribute : attribute;
  }
  const DOMNode *parent = node->getParentNode();
  int place = 1;
  for (const DOMNode *at = node->getPreviousSibling(); at != nullptr; at = at->getPreviousSibling()) ++place;
  const std::string step = Step(node) + "#" + std::to_string(place);
  if (parent == nullptr) return "(detached)/" + step;
  const std::string above = Describe(parent);
  // A document-node parent describes itself as "/", which is dropped here so the path does not
  // start with "//".
  return (above == "/" ? "" : above) + "/" + step;
}

std::string Describe(const Answer &answer) {
  if (answer.status != 0) return "status " + std::to_string(answer.status) + " (" + answer.message + ")";
  std::string text = std::to_string(answer.nodes.size()) + " node(s)";
  for (const DOMNode *node : answer.nodes) text += "\n    " + Describe(node);
  return text;
}

// Every handle is resolved to its node before any handle is closed at the end, so the nodes are
// read while the handles are still open.
Answer ThroughLibrary(uint64_t context, const std::string &expression, std::string *trouble) {
  Answer answer;
  hostwrap::Str text(expression), error, firstError;
  hostwrap::Arr nodes;
  answer.status = XPathEvaluateContextToNodeArray(context, &text, &nodes, &error);
  const std::vector<uint64_t> handles = nodes.items();
  for (uint64_t handle : handles) answer.nodes.push_back(NodeOf(handle));
  answer.message = error.text();

  // found starts at -1, neither 0 nor 1, so an export that leaves it unwritten fails the
  // found-flag check below.
  uint64_t first = 0;
  int32_t found = -1;
  const int32_t firstStatus = XPathEvaluateContextToNode(context, &text, &first, &found, &firstError);
  std::string problems;
  if (firstStatus != answer.status)
    problems += "the node export says " + std::to_string(firstStatus) + ", the array export " +
                std::to_string(answer.status) + "; ";
  if (answer.status == 0) {
    if (firstStatus == 0) {
      const DOMNode *expected = answer.nodes.empty() ? nullptr : answer.nodes.front();
      if (found != (expected != nullptr ? 1 : 0)) problems += "found flag " + std::to_string(found) + "; ";
      if (found == 1 && NodeOf(first) != expected) problems += "the node export gives another first node; ";
      // With nothing found, the node output must hold all bits set, not 0 or a leftover value.
      if (found == 0 && first != ~uint64_t{0}) problems += "no node found, but a node output; ";
    }
    if (error.get() != nullptr) problems += "error text after a success; ";
    for (const DOMNode *node : answer.nodes)
      if (node == nullptr) problems += "a handle that names no node; ";
  } else {
    if (!handles.empty()) problems += "array not emptied on failure; ";
    // Only these statuses must come with error text; other failure statuses are not checked for
    // it.
    const bool texted = answer.status == DZ_XPATH_ERROR || answer.status == DZ_XPATH_SYNTAX ||
                        answer.status == DZ_XPATH_NOT_NODES;
    if (texted && error.get() == nullptr) problems += "no error text; ";
  }
  // The single-node export's handle is closed only when one was handed out. The array's handles
  // are closed after every check that resolved them.
  if (firstStatus == 0 && found == 1) ZEPNodeClose(first);
  for (uint64_t handle : handles) ZEPNodeClose(handle);
  if (trouble != nullptr) *trouble = problems;
  return answer;
}

// A session evaluates from its document, where the oracle starts at the document element. Any
// other handle kind yields DZ_XPATH_BAD_CONTEXT with no nodes and no message.
Answer ThroughOracle(uint64_t context, const std::string &expression) {
  dz::Resolved r = dz::Registry().Lookup(context);
  oracle::Outcome outcome;
  if (r.kind == dz::Kind::Session)
    outcome = oracle::EvaluateFromDocument(static_cast<dz::Session *>(r.object)->Document(), expression);
  else if (r.kind == dz::Kind::Node)
    outcome = oracle::Evaluate(static_cast<const DOMNode *>(r.object), expression);
  else
    outcome.status = DZ_XPATH_BAD_CONTEXT;
  return Answer{outcome.status, std::move(outcome.nodes), std::move(outcome.message)};
}

// Does nothing when the session has no document type (handle 0) or that lookup fails. The document
// handle is closed whenever one was obtained. The type handle is closed here when its parent is
// not found or the removal fails.
void DropDocumentType(uint64_t session) {
  uint64_t type = 0, document = 0;
  if (ZEPGetDocType(session, 0, &type) != 0 || type == 0) return;
  if (ZEPGetParentNode(type, 0, &document) == 0 && document != 0) {
    if (ZEPRemoveChild(document, type) != 0) ZEPNodeClose(type);
    ZEPNodeClose(document);
  } else {
    ZEPNodeClose(type);
  }
}

std::string Disagreement(const Answer &library, const Answer &oracle) {
  // Two failures agree on status alone, whatever their messages. Two successes also need the same
  // node pointers in the same order, so the same nodes in another order count as a disagreement.
  if (library.status == oracle.status && (library.status != 0 || library.nodes == oracle.nodes)) return std::string();
  return "  library: " + Describe(library) + "\n  oracle:  " + Describe(oracle);
}

}  // namespace differential
