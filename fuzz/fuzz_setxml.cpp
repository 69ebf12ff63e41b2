// XML text through ZEPElementSetXML into a loaded document, on a node the
// second byte chooses, with parser options from the first byte; then every
// handle the target held (some of them now stale) is used again and the
// document is serialized.
//
// Input: flags byte (bit 0 preserve whitespace, 1 namespaces, 2 schema,
// 3 full checking, 4 external DTD, 5-6 validation scheme), target byte, text.
#include <fuzzer/FuzzedDataProvider.h>

#include "fuzzhost.h"

namespace {

using namespace fz;

const char kDocument[] =
    "<?xml version='1.0'?>\n"
    "<!DOCTYPE r [\n"
    "<!ENTITY e '<em>entity</em> text'>\n"
    "<!ATTLIST item id ID #IMPLIED kind CDATA 'plain'>\n"
    "]>\n"
    "<r xmlns='urn:default' xmlns:p='urn:p'>\n"
    " <a p:x='1'>text<b/>&e;</a>\n"
    " <p:c><item id='i1'><d>more<![CDATA[cdata]]></d></item><!--note--><?pi data?></p:c>\n"
    " <e/>\n"
    "</r>\n";

uint64_t Open() {
  uint64_t session = 0;
  if (ZEPDocumentOpen(0, &session) != 0 || session == 0) Fail("ZEPDocumentOpen");
  Block text(kDocument), errors, exception;
  if (ZEPLoadString(session, &text, &errors, &exception) != 0) Fail("the fixed document did not load:", errors.text());
  return session;
}

void SetOptions(uint64_t session, uint8_t flags) {
  uint8_t value = flags & 1;
  ZEPSetPreserveWhitespace(session, 0, &value);
  value = flags & 2;
  ZEPSetDoNamespaces(session, 0, &value);
  value = flags & 4;
  ZEPSetDoSchema(session, 0, &value);
  value = flags & 8;
  ZEPSetValidationSchemaFullChecking(session, 0, &value);
  value = flags & 16;
  ZEPSetLoadExternalDTD(session, 0, &value);
  int32_t scheme = (flags >> 5) & 3;
  ZEPSetValidateOnLoad(session, 0, &scheme);
}

// Every node of the document, attributes included: one hand-out each.
std::vector<uint64_t> AllNodes(uint64_t session) {
  Block expression("//node() | //@*"), nodes, error;
  if (XPathEvaluateContextToNodeArray(session, &expression, &nodes, &error) != 0)
    Fail("listing the nodes failed:", error.text());
  return ArrayItems(nodes.get());
}

// A handle, live or stale, must give a status and well-formed outputs.
void Use(uint64_t handle) {
  Block name, xml;
  int32_t type = 0;
  CheckStatus(ZEPGetNodeType(handle, 0, &type), "ZEPGetNodeType");
  CheckStatus(ZEPGetNodeName(handle, 0, &name), "ZEPGetNodeName");
  CheckStringOut(name, "ZEPGetNodeName");
  CheckStatus(ZEPGetXML(handle, &xml), "ZEPGetXML");
  CheckStringOut(xml, "ZEPGetXML");
  uint64_t parent = 0;
  CheckStatus(ZEPGetParentNode(handle, 0, &parent), "ZEPGetParentNode");
  ZEPNodeClose(parent);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  const uint8_t choice = in.ConsumeIntegral<uint8_t>();
  const std::string xml = in.ConsumeRemainingBytesAsString();

  const Baseline baseline;
  {
    const uint64_t session = Open();
    SetOptions(session, flags);
    std::vector<uint64_t> held = AllNodes(session);

    // The target: a node of the document (not always an element), the
    // session, an element in no tree, or no handle at all.
    uint64_t target = 0;
    const size_t pick = choice % (held.size() + 3);
    if (pick < held.size()) {
      target = held[pick];
    } else if (pick == held.size()) {
      target = session;
    } else if (pick == held.size() + 1) {
      Block name("loose");
      if (ZEPCreateElement(session, &name, &target) != 0) Fail("ZEPCreateElement");
      held.push_back(target);
    }

    Block text(xml), errors, exception;
    const int32_t status = ZEPElementSetXML(target, &text, &errors, &exception);
    CheckStatus(status, "ZEPElementSetXML");
    CheckStringOut(errors, "ZEPElementSetXML");
    CheckStringOut(exception, "ZEPElementSetXML");
    if (status != 0 && status != DZ_E_NOT_SESSION && status != DZ_E_PARSE && status != DZ_E_FAILURE)
      Fail("unexpected status from ZEPElementSetXML:", std::to_string(status));
    if (status == 0) {
      // The handle names the new element.
      int32_t type = 0;
      if (ZEPGetNodeType(target, 0, &type) != 0 || type != 1) Fail("the replaced handle is not an element");
    }

    for (uint64_t handle : held) Use(handle);
    Use(session);
    for (uint64_t handle : held) ZEPNodeClose(handle);
    ZEPDocumentClose(session);
  }
  baseline.Check();
  return 0;
}
