// Replacing an element by the element parsed from XML text, keeping the
// host's handle on the new element.
#include <cstring>
#include <memory>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>

#include "docio/deepstack.h"
#include "docio/keptmeasures.h"
#include "docio/load.h"
#include "docio/setxml.h"
#include "hostbind/hostdata.h"
#include "registry/handleregistry.h"
#include "registry/ownership.h"

namespace dz {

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
    ReleaseUnheld(imported);
    throw;
  }
  ReplaceBehindHandle(handle, imported, old);
}

}  // namespace

int32_t ReplaceElementFromText(Session *session, uint64_t handle, DOMElement *element, const char *text,
                               HostString *parseErrors, HostString *exceptionText) {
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
        const size_t size = std::strlen(text);
        MemBufInputSource source(reinterpret_cast<const XMLByte *>(text), size, "SetXMLString", false);
        session->Parser().BeginParse(size);
        session->Parser().parse(source);
        std::unique_ptr<DOMDocument, void (*)(DOMDocument *)> parsed(session->Parser().adoptDocument(),
                                                                     ReleaseDocument);
        if (parsed != nullptr) Replace(handle, element, parsed.get());
      },
      kSetXMLTexts, parseErrors, exceptionText);
}

}  // namespace dz
