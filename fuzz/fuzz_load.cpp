// XML text through ZEPLoadString, with parser options taken from the first
// two bytes, then the resulting document (whatever it is) serialized plain and
// pretty-printed: the whole document, in an encoding the third byte chooses,
// and each of its top-level nodes.
//
// Input: flags byte, validation-scheme byte, encoding byte, then the XML text.
//   flags: bit 0 preserve whitespace, 1 namespaces, 2 schema, 3 full schema
//   checking, 4 load external DTD.
#include <fuzzer/FuzzedDataProvider.h>

#include <iterator>

#include "fuzzhost.h"

namespace {

using namespace fz;

const char *const kEncodings[] = {"UTF-8", "UTF-16", "ISO-8859-1", "US-ASCII", "UCS-4", "no-such-encoding"};

// Sets a flag option and reads it back.
using FlagOption = int32_t (*)(uint64_t, int32_t, uint8_t *);
void SetFlag(uint64_t session, FlagOption set, FlagOption get, uint8_t value, const char *name) {
  if (set(session, 0, &value) != 0) Fail("setting an option failed:", name);
  uint8_t now = 0xAA;
  if (get(session, 0, &now) != 0 || now != (value != 0 ? 1 : 0)) Fail("an option did not read back:", name);
}

void Serialize(uint64_t node) {
  Block plain, pretty;
  CheckStatus(ZEPGetXML(node, &plain), "ZEPGetXML");
  CheckStringOut(plain, "ZEPGetXML");
  CheckStatus(ZEPGetXMLPP(node, &pretty), "ZEPGetXMLPP");
  CheckStringOut(pretty, "ZEPGetXMLPP");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const uint8_t flags = in.ConsumeIntegral<uint8_t>();
  int32_t scheme = in.ConsumeIntegral<int8_t>();
  const uint8_t encoding = in.ConsumeIntegral<uint8_t>();
  const std::string xml = in.ConsumeRemainingBytesAsString();

  const Baseline baseline;
  {
    uint64_t session = 0;
    if (ZEPDocumentOpen(0, &session) != 0 || session == 0) Fail("ZEPDocumentOpen");

    SetFlag(session, ZEPSetPreserveWhitespace, ZEPGetPreserveWhitespace, flags & 1, "preserve whitespace");
    SetFlag(session, ZEPSetDoNamespaces, ZEPGetDoNamespaces, flags & 2, "namespaces");
    SetFlag(session, ZEPSetDoSchema, ZEPGetDoSchema, flags & 4, "schema");
    SetFlag(session, ZEPSetValidationSchemaFullChecking, ZEPGetValidationSchemaFullChecking, flags & 8,
            "full checking");
    SetFlag(session, ZEPSetLoadExternalDTD, ZEPGetLoadExternalDTD, flags & 16, "external DTD");
    const int32_t expected = scheme == 0 ? 0 : scheme == 1 ? 1 : 2;
    int32_t now = -1;
    if (ZEPSetValidateOnLoad(session, 0, &scheme) != 0 || ZEPGetValidateOnLoad(session, 0, &now) != 0 ||
        now != expected)
      Fail("the validation scheme did not read back");

    Block text(xml), errors, exception;
    const int32_t status = ZEPLoadString(session, &text, &errors, &exception);
    CheckStatus(status, "ZEPLoadString");
    CheckStringOut(errors, "ZEPLoadString");
    CheckStringOut(exception, "ZEPLoadString");
    if (status == 0 && errors.get() != nullptr) Fail("parse errors left behind by a successful load");
    if (status == DZ_E_PARSE && errors.get() == nullptr && exception.get() == nullptr)
      Fail("a parse error without message or exception text");
    if (status != 0 && status != DZ_E_PARSE)
      Fail("unexpected status from ZEPLoadString:", std::to_string(status));

    if (encoding < 2 * std::size(kEncodings)) {
      Block name(kEncodings[encoding % std::size(kEncodings)]), readBack;
      CheckStatus(ZEPSetEncoding(session, 0, &name), "ZEPSetEncoding");
      CheckStatus(ZEPGetEncoding(session, 0, &readBack), "ZEPGetEncoding");
      CheckStringOut(readBack, "ZEPGetEncoding");
    }

    Serialize(session);
    // Each top-level node (document type, comments, processing instructions,
    // the document element) on its own.
    uint64_t child = 0;
    int32_t step = ZEPGetFirstChild(session, 0, &child);
    CheckStatus(step, "ZEPGetFirstChild");
    while (child != 0) {
      Serialize(child);
      uint64_t next = 0;
      CheckStatus(ZEPGetNextSibling(child, 0, &next), "ZEPGetNextSibling");
      ZEPNodeClose(child);
      child = next;
    }
    ZEPDocumentClose(session);
  }
  baseline.Check();
  return 0;
}
