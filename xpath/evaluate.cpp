// XPath 1.0 evaluation from a context node to the first selected node or to
// all selected nodes.
//
// The context handle names a node, or a session, which stands for its
// document element. A document node evaluates from itself. A node that its
// document's tree does not reach (free-standing, inside a fragment, an unused
// document type) has no place in the XPath data model: the call reports
// DZ_XPATH_ERROR with a message, and nothing is evaluated.
//
// In a document without a document element (a new session, say) the
// expression is compiled, so that a syntax error is still reported, but
// nothing is selected: Xalan cannot take such a document as the root of a
// path and would fault.
//
// Every call builds its own evaluator and support objects over the view of
// the context's document (xpath/documentview.h), so evaluations on different
// documents may run on different threads at once.
#include <vector>

#include <xalanc/Include/XalanMemoryManagement.hpp>
#include <xalanc/PlatformSupport/XSLException.hpp>
#include <xalanc/XPath/NodeRefList.hpp>
#include <xalanc/XPath/XObject.hpp>
#include <xalanc/XPath/XPath.hpp>
#include <xalanc/XPath/XPathConstructionContextDefault.hpp>
#include <xalanc/XPath/XPathEvaluator.hpp>
#include <xalanc/XPath/XPathParserException.hpp>
#include <xalanc/XPath/XPathProcessorImpl.hpp>
#include <xalanc/XercesParserLiaison/XercesDOMSupport.hpp>
#include <xercesc/dom/DOMDocument.hpp>

#include "domapi/frame.h"
#include "xpath/documentview.h"
#include "xpath/engine.h"

using namespace dz;

namespace {

using xalanc::XalanNode;

// A failure the library itself detects, with its status and, for
// DZ_XPATH_ERROR, the text for the host.
struct XPathFailure {
  int32_t status;
  const char *message = nullptr;
};

xalanc::MemoryManager &Memory() { return xalanc::XalanMemMgrs::getDefaultXercesMemMgr(); }

// Compiles expressions and reports their errors only by throwing, never on
// the standard error stream of the host.
class QuietConstruction : public xalanc::XPathConstructionContextDefault {
 public:
  QuietConstruction() : XPathConstructionContextDefault(Memory()) {}
  void problem(eSource, eClassification kind, const xalanc::XalanDOMString &message, const xalanc::Locator *locator,
               const XalanNode *) override {
    if (kind == eError) throw xalanc::XPathParserException(message, getMemoryManager(), locator);
  }
  void problem(eSource, eClassification kind, const xalanc::XalanDOMString &message, const XalanNode *) override {
    if (kind == eError) throw xalanc::XPathParserException(message, getMemoryManager(), nullptr);
  }
};

// One evaluation: the view of the context's document, the wrapped context
// node, the compiled expression, and the evaluator with its support.
struct Query {
  const DocumentView &view;
  XalanNode *context;
  QuietConstruction construction;  // holds the strings the expression refers to
  xalanc::XPath expression;
  xalanc::XercesDOMSupport support;
  xalanc::XPathEvaluator evaluator;

  bool empty;  // the document has no element: nothing can be selected

  Query(const DocumentView &v, XalanNode *c, bool emptyDocument, const XMLCh *text)
      : view(v), context(c), expression(Memory()), support(v.Liaison()), evaluator(Memory()), empty(emptyDocument) {
    xalanc::XPathProcessorImpl compiler(Memory());
    compiler.initXPath(expression, construction, xalanc::XalanDOMString(text, Memory()), view.Prefixes());
  }
};

// The context DOM node named by a handle, with its document.
struct ContextNode {
  const xercesc::DOMDocument *document = nullptr;
  const DOMNode *node = nullptr;
};

ContextNode ResolveContext(uint64_t handle) {
  Resolved r = Registry().Lookup(handle);
  ContextNode c;
  if (r.kind == Kind::Session) {
    c.document = static_cast<CXercesDOM *>(r.object)->Document();
    c.node = c.document->getDocumentElement();
    if (c.node == nullptr) c.node = c.document;  // selects nothing, see above
  } else if (r.kind == Kind::Node) {
    c.node = static_cast<const DOMNode *>(r.object);
    c.document = dynamic_cast<const xercesc::DOMDocument *>(DocumentOf(c.node));
    if (c.document == nullptr) throw XPathFailure{DZ_XPATH_ERROR, "The context node belongs to no document."};
  } else {
    throw XPathFailure{DZ_XPATH_BAD_CONTEXT};
  }
  return c;
}

void StoreMessage(const char *text, HostString *out) {
  try {
    HostStringFromText(text, out);
  } catch (...) {
  }
}

void StoreMessage(const xalanc::XSLException &e, HostString *out) {
  try {
    char *text = XMLString::transcode(e.getMessage().c_str());
    HostStringFromText(text != nullptr ? text : "", out);
    XMLString::release(&text);
  } catch (...) {
  }
}

// Sets up a query for the context handle and expression and runs `use` on
// it. Returns 0, or the status of the failure, with Xalan's message (or the
// library's) stored in *errorText for DZ_XPATH_ERROR, DZ_XPATH_SYNTAX and
// DZ_XPATH_NOT_NODES.
template <class Use>
int32_t Evaluate(uint64_t handle, HostString *expression, HostString *errorText, Use use) noexcept {
  try {
    StartXPathEngine();
    ContextNode c = ResolveContext(handle);
    InText text(expression);
    std::shared_ptr<const DocumentView> view = ViewOf(c.document);
    XalanNode *context = view->Wrap(c.node);
    if (context == nullptr) throw XPathFailure{DZ_XPATH_ERROR, "The context node is not part of its document's tree."};
    Query query(*view, context, c.document->getDocumentElement() == nullptr, text.get());
    use(query);
    return 0;
  } catch (const XPathFailure &f) {
    if (f.message != nullptr) StoreMessage(f.message, errorText);
    return f.status;
  } catch (const xalanc::XPathParserException &e) {
    StoreMessage(e, errorText);
    return DZ_XPATH_SYNTAX;
  } catch (const xalanc::XObject::XObjectInvalidConversionException &e) {
    StoreMessage(e, errorText);
    return DZ_XPATH_NOT_NODES;
  } catch (const xalanc::XSLException &e) {
    StoreMessage(e, errorText);
    return DZ_XPATH_ERROR;
  } catch (...) {
    return DZ_E_FAILURE;
  }
}

}  // namespace

// node: the first selected node's handle, all bits set when nothing is
// selected, 0 on failure; found: 1 or 0, written only on success.
DZ_EXPORT int32_t XPathEvaluateContextToNode(uint64_t h, HostString *expression, uint64_t *node, int32_t *found,
                                             HostString *errorText) {
  if (node == nullptr || found == nullptr || errorText == nullptr) return DZ_E_FAILURE;
  *node = 0;
  DisposeHostOutput(errorText);
  uint64_t result = 0;
  int32_t status = Evaluate(h, expression, errorText, [&](Query &q) {
    XalanNode *first =
        q.empty ? nullptr : q.evaluator.selectSingleNode(q.support, q.context, q.expression, q.view.Prefixes());
    result = first != nullptr ? HandOut(q.view.Unwrap(first)) : ~uint64_t{0};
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
  int32_t status = Evaluate(h, expression, errorText, [&](Query &q) {
    xalanc::NodeRefList list(Memory());
    if (!q.empty) q.evaluator.selectNodeList(list, q.support, q.context, q.expression, q.view.Prefixes());
    const auto count = static_cast<uint32_t>(list.getLength());
    std::vector<DOMNode *> selected(count);
    for (uint32_t i = 0; i < count; ++i) selected[i] = const_cast<DOMNode *>(q.view.Unwrap(list.item(i)));
    std::vector<uint64_t> handles(count);
    HostHandle array = SizeHostArray(nodes, count);
    if (array == nullptr) throw XPathFailure{DZ_E_FAILURE};
    Registry().RegisterNodes(selected.data(), handles.data(), count);
    for (uint32_t i = 0; i < count; ++i) SetHostArrayItem(array, i, handles[i]);
  });
  if (status != 0) EmptyHostArray(nodes);
  return status;
}
