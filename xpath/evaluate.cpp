// XPath 1.0 evaluation from a context node to the first selected node or to
// all selected nodes.
//
// The context handle names a node, or a session, which stands for its
// document element. A document node evaluates from itself. A node that its
// document's tree does not reach (free-standing, inside a fragment, an unused
// document type), and a node the XPath data model has no place for (an entity
// reference, a document type), cannot be a context: the call reports
// DZ_XPATH_ERROR with a message, and nothing is evaluated.
//
// In a document without a document element (a new session, say) the
// expression is compiled and its prefixes resolved, so that a syntax error
// is still reported, but nothing is selected.
//
// Evaluation reads the tree and keeps nothing of it between calls, so
// evaluations on different documents may run on different threads at once.
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>

#include "domapi/frame.h"
#include "xpath/cache.h"
#include "xpath/error.h"
#include "xpath/evaluator.h"
#include "xpath/prefixes.h"

using namespace dz;

namespace {

// A failure the library itself detects, with its status and, for
// DZ_XPATH_ERROR, the text for the host.
struct ContextFailure {
  int32_t status;
  const char *message = nullptr;
};

// The context DOM node named by a handle, with its document.
struct ContextNode {
  const DOMNode *document = nullptr;
  const DOMNode *node = nullptr;
  bool empty = false;  // the document has no element: nothing can be selected
};

ContextNode ResolveContext(uint64_t handle) {
  Resolved r = Registry().Lookup(handle);
  ContextNode c;
  if (r.kind == Kind::Session) {
    const xercesc::DOMDocument *document = static_cast<CXercesDOM *>(r.object)->Document();
    c.document = document;
    c.node = document->getDocumentElement();
  } else if (r.kind == Kind::Node) {
    c.node = static_cast<const DOMNode *>(r.object);
    c.document = DocumentOf(c.node);
    if (c.document == nullptr || c.document->getNodeType() != DOMNode::DOCUMENT_NODE)
      throw ContextFailure{DZ_XPATH_ERROR, "The context node belongs to no document."};
    if (!xpath::InDocumentTree(c.node))
      throw ContextFailure{DZ_XPATH_ERROR, "The context node is not part of its document's tree."};
    if (xpath::KindOf(c.node) == xpath::NodeKind::None)
      throw ContextFailure{DZ_XPATH_ERROR, "The context node is of a type XPath has no node for."};
  } else {
    throw ContextFailure{DZ_XPATH_BAD_CONTEXT};
  }
  if (c.node == nullptr || static_cast<const xercesc::DOMDocument *>(c.document)->getDocumentElement() == nullptr) {
    c.empty = true;
  }
  return c;
}

void StoreMessage(const std::string &utf8, HostString *out) {
  try {
    OutText(out, xpath::Utf16(utf8).c_str());
  } catch (...) {
  }
}

// Evaluates the expression from the context handle and passes the selected
// nodes, in document order, to `use`. Returns 0, or the status of the
// failure, with its text stored in *errorText for DZ_XPATH_ERROR,
// DZ_XPATH_SYNTAX and DZ_XPATH_NOT_NODES.
template <class Use>
int32_t Evaluate(uint64_t handle, HostString *expression, HostString *errorText, Use use) noexcept {
  try {
    ContextNode c = ResolveContext(handle);
    std::shared_ptr<const xpath::Expression> compiled = xpath::CompiledExpression(InText(expression).get());
    std::vector<std::u16string> uris = xpath::ResolvePrefixes(compiled->prefixes, c.document);
    if (c.empty) {
      use(std::vector<xpath::Node>());
      return 0;
    }
    xpath::Evaluator evaluator(*compiled, std::move(uris), c.document);
    xpath::Value result = evaluator.Run(c.node);
    if (result.type != xpath::Value::Nodes)
      xpath::Fail(DZ_XPATH_NOT_NODES, std::string("The expression evaluates to ") + xpath::TypeName(result.type) +
                                          ", not to a node-set.");
    result.set.Sort();
    use(result.set.nodes);
    return 0;
  } catch (const ContextFailure &f) {
    if (f.message != nullptr) StoreMessage(f.message, errorText);
    return f.status;
  } catch (const xpath::Error &e) {
    StoreMessage(e.message, errorText);
    return e.status;
  } catch (...) {
    return DZ_E_FAILURE;
  }
}

struct HostFailure {};

}  // namespace

// node: the first selected node's handle, all bits set when nothing is
// selected, 0 on failure; found: 1 or 0, written only on success.
DZ_EXPORT int32_t XPathEvaluateContextToNode(uint64_t h, HostString *expression, uint64_t *node, int32_t *found,
                                             HostString *errorText) {
  if (node == nullptr || found == nullptr || errorText == nullptr) return DZ_E_FAILURE;
  *node = 0;
  DisposeHostOutput(errorText);
  uint64_t result = 0;
  int32_t status = Evaluate(h, expression, errorText, [&](const std::vector<xpath::Node> &selected) {
    result = selected.empty() ? ~uint64_t{0} : HandOut(selected.front());
  });
  if (status != 0) return status;
  *node = result;
  *found = result != ~uint64_t{0} ? 1 : 0;
  return 0;
}

// nodes: one new handle per selected node, in document order; emptied (not
// freed) on failure.
DZ_EXPORT int32_t XPathEvaluateContextToNodeArray(uint64_t h, HostString *expression, HostArray *nodes,
                                                  HostString *errorText) {
  if (nodes == nullptr || errorText == nullptr) return DZ_E_FAILURE;
  DisposeHostOutput(errorText);
  int32_t status = Evaluate(h, expression, errorText, [&](const std::vector<xpath::Node> &selected) {
    if (OutNodes(nodes, selected) != 0) throw HostFailure{};
  });
  if (status != 0) EmptyHostArray(nodes);
  return status;
}
