// XPath expressions through both XPath exports against one fixed document
// with namespaces (loaded once per process), from a context the first byte
// chooses among every node of the document, the session, nodes in no tree,
// handles of other kinds, a stale handle and 0. The two exports must agree.
//
// Input: context byte, then the expression.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <iterator>

#include "fuzzhost.h"

namespace {

using namespace fz;

// The fixed document covers an ID attribute, an entity with markup, default and prefixed
// namespaces, a prefix rebound to another URI on p:summary, an element that drops the default
// namespace, a comment, CDATA and a processing instruction.
const char kDocument[] =
    "<?xml version='1.0'?>\n"
    "<!DOCTYPE catalog [\n"
    "<!ATTLIST book id ID #IMPLIED>\n"
    "<!ENTITY pub 'Example <i>Press</i>'>\n"
    "]>\n"
    "<catalog xmlns='urn:books' xmlns:p='urn:price' xmlns:x='urn:extra' xml:lang='en'>\n"
    "  <book id='b1' p:currency='EUR'><title>First</title><p:price>10</p:price><!--c1--></book>\n"
    "  <book id='b2'><title lang='de'>Zweite &pub;</title><p:price p:tax='yes'>20.5</p:price>"
    "<x:note><![CDATA[<raw>]]></x:note></book>\n"
    "  <?render mode='full'?>\n"
    "  <p:summary xmlns:p='urn:price2' count='2'/>\n"
    "  <empty xmlns=''/>\n"
    "</catalog>\n";

// A second document where the prefix p binds a different URI, so contexts from another session can
// be offered.
const char kOther[] = "<other xmlns:p='urn:other'><p:x>1</p:x></other>";

// Returns a loaded session; any open or load failure ends the run through Fail.
uint64_t Load(const char *xml) {
  uint64_t session = 0;
  if (ZEPDocumentOpen(0, &session) != 0) Fail("ZEPDocumentOpen");
  Block text(xml), errors, exception;
  if (ZEPLoadString(session, &text, &errors, &exception) != 0) Fail("a fixed document did not load:", errors.text());
  return session;
}

// Turns a status and an output handle into the handle, failing unless both the status is 0 and the
// handle is nonzero.
uint64_t Out(int32_t status, uint64_t handle, const char *what) {
  if (status != 0 || handle == 0) Fail("setting up the contexts:", what);
  return handle;
}

// The contexts, made once and kept for the life of the process.
const std::vector<uint64_t> &Contexts() {
  // A function-local static, so the lambda runs on the first input only and every later input
  // reuses the same handles.
  static const std::vector<uint64_t> contexts = [] {
    std::vector<uint64_t> all;
    const uint64_t session = Load(kDocument);
    all.push_back(session);
    Block expression("//node() | //@*"), nodes, error;
    if (XPathEvaluateContextToNodeArray(session, &expression, &nodes, &error) != 0) Fail("listing the nodes");
    // Starting at all[1], the nodes listed by the expression appear in array order, and all[1] is
    // reused below for its parent and its attribute map.
    for (uint64_t node : ArrayItems(nodes.get())) all.push_back(node);

    uint64_t handle = 0;
    all.push_back(Out(ZEPGetDocType(session, 0, &handle), handle, "document type"));
    all.push_back(Out(ZEPGetParentNode(all[1], 0, &handle), handle, "document node"));
    Block name("loose"), attrName("p:loose"), uri("urn:price");
    all.push_back(Out(ZEPCreateElement(session, &name, &handle), handle, "element"));
    const uint64_t loose = handle;
    all.push_back(Out(ZEPCreateAttributeNS(session, &uri, &attrName, &handle), handle, "attribute"));
    all.push_back(Out(ZEPCreateDocumentFragment(session, &handle), handle, "fragment"));
    const uint64_t fragment = handle;
    Block inner("inner");
    all.push_back(Out(ZEPCreateElement(session, &inner, &handle), handle, "element"));
    // Both appends must succeed: the inner element goes into the fragment, then, still being
    // all.back(), under the loose element.
    if (ZEPAppendChild(fragment, handle) != 0 || ZEPAppendChild(loose, all.back()) != 0) Fail("building a subtree");
    // The list, map and implementation are handles that are not nodes.
    all.push_back(Out(ZEPGetChildNodeList(session, 0, &handle), handle, "node list"));
    all.push_back(Out(ZEPGetAttributes(all[1], 0, &handle), handle, "map"));
    all.push_back(Out(ZEPGetImplementation(session, 0, &handle), handle, "implementation"));
    const uint64_t other = Load(kOther);
    all.push_back(other);
    all.push_back(Out(ZEPGetDocumentElement(other, 0, &handle), handle, "other element"));
    uint64_t empty = 0;
    // A session with no document loaded.
    all.push_back(Out(ZEPDocumentOpen(0, &empty), empty, "empty session"));
    // A session closed again: a retired number that nothing reuses while
    // every other handle stays registered.
    uint64_t closed = 0;
    ZEPDocumentOpen(0, &closed);
    ZEPDocumentClose(closed);
    // Everything is closed at exit, as a host would, sessions last.
    static std::vector<uint64_t> held(all.begin(), all.end());
    static const uint64_t sessions[] = {session, other, empty};
    std::atexit([] {
      for (uint64_t handle : held)
        if (std::find(std::begin(sessions), std::end(sessions), handle) == std::end(sessions)) ZEPNodeClose(handle);
      for (uint64_t handle : sessions) ZEPDocumentClose(handle);
    });
    // The closed session, 0 and the all-ones value are added only after the copy into held, so the
    // exit handler never closes them.
    all.push_back(closed);
    all.push_back(0);
    // The all-ones value is also what XPathEvaluateContextToNode writes when it finds nothing (see
    // the check on found == 0).
    all.push_back(~uint64_t{0});
    return all;
  }();
  return contexts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::vector<uint64_t> &contexts = Contexts();
  FuzzedDataProvider in(data, size);
  // For example, with 30 contexts a byte of 45 picks index 15.
  const uint64_t context = contexts[in.ConsumeIntegral<uint8_t>() % contexts.size()];
  const std::string text = in.ConsumeRemainingBytesAsString();

  // The baseline is checked only after the block ends, once this input's node and array handles
  // have been closed.
  const Baseline baseline;
  {
    Block expression(text), error1, error2, nodes;
    uint64_t node = 0;
    // Both outputs start at values a success never leaves together (node 0, found -1), so the
    // failure branch can detect any write.
    int32_t found = -1;
    const int32_t one = XPathEvaluateContextToNode(context, &expression, &node, &found, &error1);
    CheckStatus(one, "XPathEvaluateContextToNode");
    CheckStringOut(error1, "XPathEvaluateContextToNode");
    const int32_t all = XPathEvaluateContextToNodeArray(context, &expression, &nodes, &error2);
    CheckStatus(all, "XPathEvaluateContextToNodeArray");
    CheckStringOut(error2, "XPathEvaluateContextToNodeArray");
    const std::vector<uint64_t> items = ArrayItems(nodes.get());

    if (one != all) Fail("the two exports disagree:", std::to_string(one) + " " + std::to_string(all));
    // On success, found is 1 exactly when the array is non-empty, and the single node must be the
    // array's first.
    if (one == 0) {
      if (error1.get() != nullptr || error2.get() != nullptr) Fail("error text after a success");
      if (found != (items.empty() ? 0 : 1)) Fail("found does not match the array");
      if (found == 1 && node != items.front()) Fail("the first node is not the array's first");
      if (found == 0 && node != ~uint64_t{0}) Fail("nothing found, but a node output");
    } else {
      if (node != 0 || found != -1) Fail("outputs written on failure");
      if (!items.empty()) Fail("array not emptied on failure");
      // Only these three statuses carry error text, and then both exports must give it; any other
      // failure must leave both error blocks empty.
      const bool texted = one == DZ_XPATH_ERROR || one == DZ_XPATH_SYNTAX || one == DZ_XPATH_NOT_NODES;
      if (texted != (error1.get() != nullptr) || texted != (error2.get() != nullptr))
        Fail("error text does not match the status", std::to_string(one));
    }
    // When nothing is found, node holds the all-ones value, which is not a handle, so it is closed
    // only when found is 1.
    if (found == 1) ZEPNodeClose(node);
    for (uint64_t item : items) ZEPNodeClose(item);
  }
  baseline.Check();
  return 0;
}
