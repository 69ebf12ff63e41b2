// Replacing an element by the element parsed from XML text, keeping the
// host's handle on the new element.
#include <cstring>
#include <memory>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>

#include "docio/deepstack.h"
#include "docio/load.h"
#include "domapi/frame.h"
#include "registry/nodedommap.h"
#include "registry/release.h"

using namespace dz;
using namespace xercesc;

namespace {

const ParseTexts kSetXMLTexts{"SAXParseException caught while seting element XML.",
                              "Error occurred while seting element XML."};

// Puts the document element of `parsed` in the place of `old`. The handle
// `handle` moves to the new element; handles into the old element's subtree
// become tombstones before the subtree is released.
void Replace(uint64_t handle, DOMElement *old, DOMDocument *parsed) {
  DOMElement *root = parsed->getDocumentElement();
  if (root == nullptr) return;
  parsed->removeChild(root);
  DOMNode *parent = old->getParentNode();
  DOMDocument *document = old->getOwnerDocument();
  DOMNode *imported = RunWithDeepStack(root, [&] { return document->importNode(root, true); });
  try {
    parent->replaceChild(imported, old);
  } catch (...) {
    ReleaseDetachedNode(imported);
    throw;
  }
  // Rebound first, so that the handle is not among those buried with the
  // old subtree.
  Registry().Rebind(handle, imported, Kind::Node, DocumentOf(imported));
  ReleaseDetachedNode(old);
}

}  // namespace

// The text is parsed by the parser of the session that owns the element's
// document, with that session's options and message collection. The prolog
// of the text is parsed and dropped. Parse errors give -2628 with the message
// lines even when a replacement was made from what the parser built.
DZ_EXPORT int32_t ZEPElementSetXML(uint64_t h, HostString *xml, HostString *parseErrors, HostString *exceptionText) {
  if (parseErrors == nullptr || exceptionText == nullptr) return DZ_E_FAILURE;
  DOMElement *element = Resolve<DOMElement>(h);
  if (element == nullptr) return DZ_E_NOT_SESSION;
  std::unique_ptr<char[]> text;
  CXercesDOM *session = nullptr;
  try {
    text.reset(TextFromHostString(xml));
    session = HeldNodes().SessionOf(element);
  } catch (...) {
    return DZ_E_FAILURE;
  }
  // Without a session to parse with, or without a parent to hold the new
  // element, no replacement can be made.
  if (session == nullptr || element->getParentNode() == nullptr) {
    HostStringFromText(kSetXMLTexts.otherException, exceptionText);
    return DZ_E_FAILURE;
  }
  MarkChanged(element);
  return RunParse(
      *session,
      [&] {
        const size_t size = std::strlen(text.get());
        MemBufInputSource source(reinterpret_cast<const XMLByte *>(text.get()), size, "SetXMLString", false);
        session->Parser().BeginParse(size);
        session->Parser().parse(source);
        std::unique_ptr<DOMDocument, void (*)(DOMDocument *)> parsed(session->Parser().adoptDocument(),
                                                                     ReleaseDocument);
        if (parsed != nullptr) Replace(h, element, parsed.get());
      },
      kSetXMLTexts, parseErrors, exceptionText);
}
