/*
 * Evaluates XPath with Xalan-C over an existing Xerces DOM and reports the result as Xerces nodes
 * and library status codes. Each run first makes sure a process-wide Runtime has started Xerces
 * and Xalan's XPath support. Run then wraps the document through a XercesParserLiaison, maps the
 * context node into the wrapper, compiles the expression with QuietConstruction so that errors
 * arrive as exceptions, selects nodes and maps each one back to its Xerces node. Run catches every
 * exception and turns it into an Outcome status, and Evaluate and EvaluateFromDocument only choose
 * the document and context handed to it.
 */
#include "tests/oracle/xalanoracle.h"

#include <memory>

#include <xalanc/DOMSupport/XalanDocumentPrefixResolver.hpp>
#include <xalanc/Include/XalanMemoryManagement.hpp>
#include <xalanc/PlatformSupport/XSLException.hpp>
#include <xalanc/XPath/NodeRefList.hpp>
#include <xalanc/XPath/XObject.hpp>
#include <xalanc/XPath/XPath.hpp>
#include <xalanc/XPath/XPathConstructionContextDefault.hpp>
#include <xalanc/XPath/XPathEvaluator.hpp>
#include <xalanc/XPath/XPathInit.hpp>
#include <xalanc/XPath/XPathParserException.hpp>
#include <xalanc/XPath/XPathProcessorImpl.hpp>
#include <xalanc/XercesParserLiaison/XercesDOMSupport.hpp>
#include <xalanc/XercesParserLiaison/XercesDocumentWrapper.hpp>
#include <xalanc/XercesParserLiaison/XercesParserLiaison.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLString.hpp>

#include "dazirazi.h"

namespace oracle {

namespace {

using namespace xalanc;

// Every Xalan and Xerces object created here takes this same memory manager.
MemoryManager &Memory() { return XalanMemMgrs::getDefaultXercesMemMgr(); }

// Xalan's XPath support, started on first use and stopped at exit. XPathInit
// counts its users, so this holds whether or not something else in the
// process runs Xalan too.
class Runtime {
 public:
  // Xerces' platform must be up before XPathInit is built, and the destructor tears them down in
  // the reverse order.
  Runtime() {
    xercesc::XMLPlatformUtils::Initialize();
    init_ = std::make_unique<XPathInit>(Memory());
  }
  ~Runtime() {
    init_.reset();
    xercesc::XMLPlatformUtils::Terminate();
  }

 private:
  std::unique_ptr<XPathInit> init_;
};

// A function-local static is built once on the first call, even when several threads call at once,
// and destroyed at process exit.
void Start() { static Runtime runtime; }

// Compiles expressions and reports their errors only by throwing.
class QuietConstruction : public XPathConstructionContextDefault {
 public:
  QuietConstruction() : XPathConstructionContextDefault(Memory()) {}
  // Only errors throw; warnings and other messages from the compiler are dropped.
  void problem(eSource, eClassification kind, const XalanDOMString &message, const Locator *locator,
               const XalanNode *) override {
    if (kind == eError) throw XPathParserException(message, getMemoryManager(), locator);
  }
  void problem(eSource, eClassification kind, const XalanDOMString &message, const XalanNode *) override {
    if (kind == eError) throw XPathParserException(message, getMemoryManager(), nullptr);
  }
};

// Thrown inside Run for its own failures, then turned into an Outcome by the first handler below.
struct Failure {
  int32_t status;
  const char *message;
};

std::string Utf8(const XalanDOMString &text) {
  xercesc::TranscodeToStr bytes(text.c_str(), "UTF-8");
  return std::string(reinterpret_cast<const char *>(bytes.str()), bytes.length());
}

// `context` null: the document has no element; compile only.
Outcome Run(const xercesc::DOMDocument *document, const xercesc::DOMNode *context, const std::string &expression) {
  Outcome out;
  try {
    Start();
    xercesc::TranscodeFromStr wide(reinterpret_cast<const XMLByte *>(expression.data()), expression.size(), "UTF-8");
    const XalanDOMString text(wide.str(), Memory(), static_cast<XalanDOMString::size_type>(wide.length()));

    XercesParserLiaison liaison(Memory());
    XalanDocument *wrapped = liaison.createDocument(document, true, true, true);
    XercesDocumentWrapper *wrapper = liaison.mapDocumentToWrapper(wrapped);
    if (wrapper == nullptr) throw Failure{DZ_E_FAILURE, "no wrapper"};
    const XalanDocumentPrefixResolver prefixes(wrapped, XalanDOMString(Memory()), Memory());

    XalanNode *start = nullptr;
    if (context != nullptr) {
      // The document node maps to the wrapper itself, and any other node goes through the
      // wrapper's node map. A node the map does not hold is an XPath error.
      start = context == document ? wrapper : wrapper->mapNode(context);
      if (start == nullptr) throw Failure{DZ_XPATH_ERROR, "The context node is not part of its document's tree."};
    }

    QuietConstruction construction;
    XPath compiled(Memory());
    XPathProcessorImpl compiler(Memory());
    // Compiling comes before the early return, so a document without an element still reports
    // syntax errors.
    compiler.initXPath(compiled, construction, text, prefixes);
    // Without a context, the Outcome stays at status 0 with no nodes.
    if (start == nullptr) return out;

    XercesDOMSupport support(liaison);
    XPathEvaluator evaluator(Memory());
    NodeRefList list(Memory());
    evaluator.selectNodeList(list, support, start, compiled, prefixes);
    // Nodes are appended in the order Xalan's list holds them.
    for (NodeRefList::size_type i = 0; i < list.getLength(); ++i) out.nodes.push_back(wrapper->mapNode(list.item(i)));
  } catch (const Failure &f) {
    out = Outcome{f.status, {}, f.message};
  } catch (const XPathParserException &e) {
    out = Outcome{DZ_XPATH_SYNTAX, {}, Utf8(e.getMessage())};
  } catch (const XObject::XObjectInvalidConversionException &e) {
    out = Outcome{DZ_XPATH_NOT_NODES, {}, Utf8(e.getMessage())};
  } catch (const XSLException &e) {
    out = Outcome{DZ_XPATH_ERROR, {}, Utf8(e.getMessage())};
  } catch (...) {
    out = Outcome{DZ_E_FAILURE, {}, "unexpected exception"};
  }
  return out;
}

}  // namespace

Outcome Evaluate(const xercesc::DOMNode *context, const std::string &expression) {
  const xercesc::DOMNode *owner = context;
  // Any node but a document node is taken to its owner document. A null context, or an owner that
  // is not a DOMDocument, gives an XPath error without starting Xalan.
  if (owner != nullptr && owner->getNodeType() != xercesc::DOMNode::DOCUMENT_NODE) owner = owner->getOwnerDocument();
  const auto *document = dynamic_cast<const xercesc::DOMDocument *>(owner);
  if (document == nullptr) return Outcome{DZ_XPATH_ERROR, {}, "The context node belongs to no document."};
  return Run(document, context, expression);
}

// `document` must not be null, since it is dereferenced here. A null document element makes Run
// compile only.
Outcome EvaluateFromDocument(const xercesc::DOMDocument *document, const std::string &expression) {
  return Run(document, document->getDocumentElement(), expression);
}

}  // namespace oracle
