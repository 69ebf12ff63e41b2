/*
 * Runs an XPath expression against a Xerces document and returns the selected nodes. A given
 * context node is checked first; the expression is then compiled through the cache and its
 * prefixes are resolved against the document's declarations. Evaluation must produce a node-set,
 * which is sorted into document order before it is returned.
 */
#include "xpath/select.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "xpath/cache.h"
#include "xpath/error.h"
#include "xpath/evaluator.h"
#include "xpath/prefixes.h"

namespace dz::xpath {

namespace {

void CheckContext(const xercesc::DOMNode *document, const xercesc::DOMNode *context) {
  if (document == nullptr || document->getNodeType() != xercesc::DOMNode::DOCUMENT_NODE)
    Fail(DZ_XPATH_ERROR, "The context node belongs to no document.");
  // A node removed from its tree, or not yet inserted, still has an owner document but is refused
  // here.
  if (!InDocumentTree(context)) Fail(DZ_XPATH_ERROR, "The context node is not part of its document's tree.");
  if (KindOf(context) == NodeKind::None) Fail(DZ_XPATH_ERROR, "The context node is of a type XPath has no node for.");
}

}  // namespace

std::vector<Node> Select(const xercesc::DOMNode *document, const xercesc::DOMNode *context, const XMLCh *expression) {
  if (context != nullptr) CheckContext(document, context);
  const auto *element = static_cast<const xercesc::DOMDocument *>(document)->getDocumentElement();
  // With no context node given, evaluation starts at the document element.
  if (context == nullptr) context = element;
  std::shared_ptr<const Expression> compiled = CompiledExpression(expression);
  // Prefixes are resolved before the empty-document check, so an undeclared prefix still throws
  // for a document without an element.
  std::vector<std::u16string> uris = ResolvePrefixes(compiled->prefixes, document);
  // A document with no element selects nothing.
  if (element == nullptr) return {};
  Evaluator evaluator(*compiled, std::move(uris), document);
  Value result = evaluator.Run(context);
  if (result.type != Value::Nodes)
    Fail(DZ_XPATH_NOT_NODES, std::string("The expression evaluates to ") + TypeName(result.type) + ", not to a node-set.");
  // The node-set is put into document order before its nodes are moved out to the caller.
  result.set.Sort();
  return std::move(result.set.nodes);
}

}  // namespace dz::xpath
