// Repeated XPath evaluation on a document that changes in between: every
// export that changes the document must make the next evaluation see the
// change, exactly as an evaluation on a freshly loaded copy sees it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace {


const char kDocument[] =
    "<r xmlns:p=\"urn:p\" xmlns:q=\"urn:q\">"
    "<a id=\"1\" k=\"x\" p:m=\"u\">one<b/>two</a><c>three</c><p:x/><?pi data?><!--note-->"
    "</r>";

// Reads one string property through a getter that takes a handle, a 0 argument and an output
// string. The getter's status is not checked here, so only the text it leaves in `s` counts.
std::string Text(int32_t (*get)(uint64_t, int32_t, HostString *), uint64_t h) {
  th::Str s;
  get(h, 0, &s);
  return s.text();
}

// A node as "type name [value] {text content}".
std::string Describe(uint64_t h) {
  // Type number, name, value and text content go into one string. A change to any one of them
  // makes the description differ, and so does the vector it ends up in.
  int32_t type = 0;
  ZEPGetNodeType(h, 0, &type);
  th::Str content;
  ZEPGetText(h, &content);
  return std::to_string(type) + " " + Text(ZEPGetNodeName, h) + " [" + Text(ZEPGetNodeValue, h) + "] {" +
         content.text() + "}";
}

// What both exports select from the session: every node described, then the
// first one ("-" for none). Handles received are closed again.
std::vector<std::string> Select(uint64_t session, const std::string &expression) {
  // Both exports feed one vector: the array export's nodes in order, then the single-node export's
  // answer. A stale result kept by either export alone still makes two vectors compare unequal.
  th::Str text(expression), error;
  th::Arr nodes;
  EXPECT_EQ(XPathEvaluateContextToNodeArray(session, &text, &nodes, &error), 0) << expression << ": " << error.text();
  std::vector<std::string> described;
  // Each handle is closed right after it is described, so repeated evaluations leave no extra
  // references behind.
  for (uint64_t h : nodes.items()) {
    described.push_back(Describe(h));
    ZEPNodeClose(h);
  }
  // `found` decides between describing `node` and writing "-". A handle is closed only when one
  // was actually returned.
  uint64_t node = 0;
  int32_t found = 0;
  EXPECT_EQ(XPathEvaluateContextToNode(session, &text, &node, &found, &error), 0) << expression;
  described.push_back(found != 0 ? Describe(node) : "-");
  if (found != 0) ZEPNodeClose(node);
  return described;
}

// The same, evaluated afresh: closing a normalized element made for the
// occasion changes nothing in the tree but marks the document changed, so
// that nothing the library may keep for it between calls is reused.
std::vector<std::string> SelectAfresh(uint64_t session, const std::string &expression) {
  // The element is created but never put into the tree. Normalizing it is the step that marks the
  // document changed.
  th::Str name("fresh");
  uint64_t element = 0;
  EXPECT_EQ(ZEPCreateElement(session, &name, &element), 0);
  EXPECT_EQ(ZEPNormalize(element), 0);
  ZEPNodeClose(element);
  // The evaluation runs only after the element is closed, so it is the first evaluation after that
  // marking.
  return Select(session, expression);
}

// One handle from an expression (closed by the test's end).
struct Doc {
  // Constructed before the body runs. The body then turns namespace processing on before loading,
  // so p:m, p:x and the q prefix parse as namespaced names for the expressions below.
  th::Session session;
  // Every handle a case takes or receives. The destructor closes each once; a case that gives up a
  // handle's ownership pops it from here.
  std::vector<uint64_t> handles;
  Doc() {
    uint8_t on = 1;
    ZEPSetDoNamespaces(session, 0, &on);
    session.Load(kDocument);
  }
  ~Doc() {
    for (uint64_t h : handles) ZEPNodeClose(h);
  }
  // Evaluates from the session, whose context is the document element, and expects exactly one
  // match. The handle is registered for closing, so callers never close it themselves.
  uint64_t Node(const std::string &expression) {
    th::Str text(expression), error;
    uint64_t node = 0;
    int32_t found = 0;
    EXPECT_EQ(XPathEvaluateContextToNode(session, &text, &node, &found, &error), 0) << error.text();
    EXPECT_EQ(found, 1) << expression;
    handles.push_back(node);
    return node;
  }
  // Registers a handle for closing at the end and returns it unchanged, so it can wrap a call's
  // result inline.
  uint64_t Keep(uint64_t h) {
    handles.push_back(h);
    return h;
  }
  // The element belongs to the session's document but is not inserted anywhere until a case's
  // change does so.
  uint64_t Element(const std::string &name) {
    th::Str text(name);
    uint64_t e = 0;
    EXPECT_EQ(ZEPCreateElement(session, &text, &e), 0);
    return Keep(e);
  }
  // A free-standing attribute with a value.
  uint64_t Attribute(const std::string &uri, const std::string &name) {
    // An empty `uri` picks the plain creator; any other value picks the namespaced one with `name`
    // as the qualified name. The value is always "v".
    th::Str u(uri), n(name), v("v");
    uint64_t attr = 0;
    if (uri.empty())
      EXPECT_EQ(ZEPCreateAttribute(session, &n, &attr), 0);
    else
      EXPECT_EQ(ZEPCreateAttributeNS(session, &u, &n, &attr), 0);
    EXPECT_EQ(ZEPSetAttrValue(attr, 0, &v), 0);
    return Keep(attr);
  }
};

// Feeds a string setter with the same handle, 0, output-string shape as the getters and returns
// its status.
int32_t SetString(int32_t (*set)(uint64_t, int32_t, HostString *), uint64_t h, const std::string &value) {
  th::Str s(value);
  return set(h, 0, &s);
}

// One export under test. `name` becomes the gtest name and `expression` is chosen so that its
// result differs before and after the change.
struct Case {
  const char *name;
  const char *expression;
  // Runs before the first evaluation and returns the change, which runs
  // between the two evaluations and gives the export's status.
  std::function<std::function<int32_t()>(Doc &)> prepare;
};

// Each prepare looks up its handles before the first evaluation. The lookups, which are
// evaluations themselves, then do not fall between the two compared evaluations.
const Case kCases[] = {
    {"AppendChild", "/r/*",
     [](Doc &d) {
       uint64_t root = d.Node("/r"), e = d.Element("n");
       return [=] { return ZEPAppendChild(root, e); };
     }},
    {"InsertBefore", "/r/*",
     [](Doc &d) {
       // Inserting `e` before c turns a, c, p:x into a, n, c, p:x.
       uint64_t root = d.Node("/r"), c = d.Node("/r/c"), e = d.Element("n");
       return [=] { return ZEPInsertBefore(root, c, e); };
     }},
    {"ReplaceChild", "/r/*",
     [](Doc &d) {
       // The arguments are parent, new child, old child, so n takes c's place: a, c, p:x becomes
       // a, n, p:x.
       uint64_t root = d.Node("/r"), c = d.Node("/r/c"), e = d.Element("n");
       return [=] { return ZEPReplaceChild(root, e, c); };
     }},
    {"RemoveChild", "/r/*",
     [](Doc &d) {
       uint64_t root = d.Node("/r"), c = d.Node("/r/c");
       d.handles.pop_back();  // the removal consumes the handle
       return [=] { return ZEPRemoveChild(root, c); };
     }},
    {"SetAttribute", "//*[@k='y']",
     [](Doc &d) {
       // a's k is "x" at load, so the expression selects nothing until the change sets it to "y".
       uint64_t a = d.Node("/r/a");
       return [=] {
         th::Str k("k"), y("y");
         return ZEPSetAttribute(a, &k, &y);
       };
     }},
    {"SetAttributeNS", "//@q:z",
     [](Doc &d) {
       // The q prefix in the expression resolves through the document element's declaration.
       // "//@q:z" is empty before the change and has one attribute after it.
       uint64_t a = d.Node("/r/a");
       return [=] {
         th::Str uri("urn:q"), name("q:z"), value("1");
         return ZEPSetAttributeNS(a, &uri, &name, &value);
       };
     }},
    {"RemoveAttribute", "//@k",
     [](Doc &d) {
       // a is the only element with a k attribute, so the result goes from one attribute to none.
       uint64_t a = d.Node("/r/a");
       return [=] {
         th::Str k("k");
         return ZEPRemoveAttribute(a, &k);
       };
     }},
    {"RemoveAttributeNS", "//@p:m",
     [](Doc &d) {
       // The attribute is named by namespace URI and local name, not by its prefixed name.
       uint64_t a = d.Node("/r/a");
       return [=] {
         th::Str uri("urn:p"), local("m");
         return ZEPRemoveAttributeNS(a, &uri, &local);
       };
     }},
    {"SetAttributeNode", "//@w",
     [](Doc &d) {
       // `attr` is free-standing, so "//@w" is empty before the change. `old` is nonzero only if a
       // already held a w; it is then registered for closing.
       uint64_t a = d.Node("/r/a"), attr = d.Attribute("", "w");
       return [=, &d] {
         uint64_t old = 0;
         int32_t status = ZEPSetAttributeNode(a, attr, &old);
         if (old != 0) d.Keep(old);
         return status;
       };
     }},
    {"SetAttributeNodeNS", "//@q:w",
     [](Doc &d) {
       // Same as SetAttributeNode, but attaching the namespaced q:w created from urn:q.
       uint64_t a = d.Node("/r/a"), attr = d.Attribute("urn:q", "q:w");
       return [=, &d] {
         uint64_t old = 0;
         int32_t status = ZEPSetAttributeNodeNS(a, attr, &old);
         if (old != 0) d.Keep(old);
         return status;
       };
     }},
    {"RemoveAttributeNode", "//@k",
     [](Doc &d) {
       // Removes k through the handle of the attribute node itself, which was found by an XPath
       // path.
       uint64_t a = d.Node("/r/a"), k = d.Node("/r/a/@k");
       return [=] { return ZEPRemoveAttributeNode(a, k); };
     }},
    {"SetNamedItem", "//@w",
     [](Doc &d) {
       // The attribute map is fetched during prepare. The change closes it after use, once the
       // export has returned.
       uint64_t a = d.Node("/r/a"), map = 0, attr = d.Attribute("", "w");
       EXPECT_EQ(ZEPGetAttributes(a, 0, &map), 0);
       return [=, &d] {
         uint64_t old = 0;
         int32_t status = ZEPSetNamedItem(map, attr, &old);
         if (old != 0) d.Keep(old);
         ZEPNamedNodeMapClose(map);
         return status;
       };
     }},
    {"SetNamedItemNS", "//@q:w",
     [](Doc &d) {
       uint64_t a = d.Node("/r/a"), map = 0, attr = d.Attribute("urn:q", "q:w");
       EXPECT_EQ(ZEPGetAttributes(a, 0, &map), 0);
       return [=, &d] {
         uint64_t old = 0;
         int32_t status = ZEPSetNamedItemNS(map, attr, &old);
         if (old != 0) d.Keep(old);
         ZEPNamedNodeMapClose(map);
         return status;
       };
     }},
    {"RemoveNamedItem", "//@k",
     [](Doc &d) {
       // The removed attribute's handle comes back through `removed` and is registered so the
       // destructor closes it.
       uint64_t a = d.Node("/r/a"), map = 0;
       EXPECT_EQ(ZEPGetAttributes(a, 0, &map), 0);
       return [=, &d] {
         th::Str k("k");
         uint64_t removed = 0;
         int32_t status = ZEPRemoveNamedItem(map, &k, &removed);
         d.Keep(removed);
         ZEPNamedNodeMapClose(map);
         return status;
       };
     }},
    {"RemoveNamedItemNS", "//@p:m",
     [](Doc &d) {
       uint64_t a = d.Node("/r/a"), map = 0;
       EXPECT_EQ(ZEPGetAttributes(a, 0, &map), 0);
       return [=, &d] {
         th::Str uri("urn:p"), local("m");
         uint64_t removed = 0;
         int32_t status = ZEPRemoveNamedItemNS(map, &uri, &local, &removed);
         d.Keep(removed);
         ZEPNamedNodeMapClose(map);
         return status;
       };
     }},
    {"SetAttrValue", "//@k[.='z']",
     [](Doc &d) {
       // Changes k from "x" to "z". The predicate compares the attribute's string value.
       uint64_t k = d.Node("/r/a/@k");
       return [=] { return SetString(ZEPSetAttrValue, k, "z"); };
     }},
    {"SetNodeValue", "//text()[.='uno']",
     [](Doc &d) {
       // text()[1] is "one", the text before <b/>. No text node reads "uno" until the change.
       uint64_t t = d.Node("/r/a/text()[1]");
       return [=] { return SetString(ZEPSetNodeValue, t, "uno"); };
     }},
    {"SetText", "//*[.='drei']",
     [](Doc &d) {
       // Replaces c's content "three" with "drei". The elements above c have longer string values,
       // so only c matches.
       uint64_t c = d.Node("/r/c");
       return [=] {
         th::Str text("drei");
         return ZEPSetText(c, &text);
       };
     }},
    {"SetPrefixName", "//*[name()='q:x']",
     [](Doc &d) {
       // Renames p:x to q:x. name() returns the prefixed name, so the predicate matches only after
       // the change.
       uint64_t x = d.Node("/r/p:x");
       return [=] { return SetString(ZEPSetPrefixName, x, "q"); };
     }},
    {"SetCharacterDataData", "//text()[.='uno']",
     [](Doc &d) {
       uint64_t t = d.Node("/r/a/text()[1]");
       return [=] { return SetString(ZEPSetCharacterDataData, t, "uno"); };
     }},
    {"SetCharacterDataDataOfAComment", "//comment()[.='remark']",
     [](Doc &d) {
       // The comment's data goes from "note" to "remark". A comment's string value is its data.
       uint64_t c = d.Node("//comment()");
       return [=] { return SetString(ZEPSetCharacterDataData, c, "remark"); };
     }},
    {"AppendData", "//text()[.='one!']",
     [](Doc &d) {
       // Appends at the end: "one" becomes "one!".
       uint64_t t = d.Node("/r/a/text()[1]");
       return [=] {
         th::Str data("!");
         return ZEPAppendData(t, &data);
       };
     }},
    {"InsertData", "//text()[.='_one']",
     [](Doc &d) {
       // Offset 0 inserts at the start: "one" becomes "_one".
       uint64_t t = d.Node("/r/a/text()[1]");
       return [=] {
         th::Str data("_");
         return ZEPInsertData(t, 0, &data);
       };
     }},
    {"DeleteData", "//text()[.='ne']",
     [](Doc &d) {
       // Deletes one character at offset 0: "one" becomes "ne".
       uint64_t t = d.Node("/r/a/text()[1]");
       return [=] { return ZEPDeleteData(t, 0, 1); };
     }},
    {"ReplaceData", "//text()[.='One']",
     [](Doc &d) {
       // Replaces one character at offset 0 with "O": "one" becomes "One".
       uint64_t t = d.Node("/r/a/text()[1]");
       return [=] {
         th::Str data("O");
         return ZEPReplaceData(t, 0, 1, &data);
       };
     }},
    {"SetData", "//processing-instruction()[.='new']",
     [](Doc &d) {
       // Replaces the instruction's data "data" with "new"; its string value is that data.
       uint64_t pi = d.Node("//processing-instruction()");
       return [=] { return SetString(ZEPSetData, pi, "new"); };
     }},
    {"SplitText", "/r/a/text()",
     [](Doc &d) {
       // Splitting "one" at offset 1 leaves "o" and makes a new sibling "ne". a's text nodes go
       // from one, two to o, ne, two. The new node's handle is registered.
       uint64_t t = d.Node("/r/a/text()[1]");
       return [=, &d] {
         uint64_t second = 0;
         int32_t status = ZEPSplitText(t, 1, &second);
         d.Keep(second);
         return status;
       };
     }},
    {"Normalize", "/r/a/text()",
     [](Doc &d) {
       // The split happens in prepare, so the first evaluation already sees o, ne, two. Normalize
       // then merges the adjacent pair back, giving one, two; two stays apart because <b/> lies
       // between.
       uint64_t a = d.Node("/r/a"), t = d.Node("/r/a/text()[1]"), second = 0;
       EXPECT_EQ(ZEPSplitText(t, 1, &second), 0);
       d.Keep(second);
       return [=] { return ZEPNormalize(a); };
     }},
    {"ElementSetXML", "/r/*",
     [](Doc &d) {
       // Prepare only fetches c. The new markup is parsed inside the change.
       uint64_t c = d.Node("/r/c");
       return [=] {
         th::Str xml("<d>four</d>"), errors, exc;
         return ZEPElementSetXML(c, &xml, &errors, &exc);
       };
     }},
    {"LoadString", "/r/*",
     [](Doc &d) {
       // Captures `d` by reference because the change reloads its session. The new document leaves
       // z as the only child of r.
       return [&d] {
         th::Str xml("<r><z/></r>"), errors, exc;
         return ZEPLoadString(d.session, &xml, &errors, &exc);
       };
     }},
    {"LoadFile", "/r/*",
     [](Doc &d) {
       // The temporary directory and file exist only while the change runs. The loaded document
       // has y and z under r.
       return [&d] {
         th::TempDir dir;
         th::WriteFile(dir / "other.xml", "<r><y/><z/></r>");
         th::Path path(dir / "other.xml");
         th::Str errors, exc;
         return ZEPLoadFile(d.session, path, &errors, &exc);
       };
     }},
};

class XPathCache : public ::testing::TestWithParam<Case> {};

// Order matters: prepare first, then two evaluations with nothing changed in between, the change,
// and one more evaluation checked against a fresh one.
TEST_P(XPathCache, TheEvaluationAfterAChangeSeesIt) {
  const Case &c = GetParam();
  Doc d;
  std::function<int32_t()> change = c.prepare(d);
  const std::vector<std::string> before = Select(d.session, c.expression);
  // With no change in between, a second evaluation must repeat the first one exactly.
  EXPECT_EQ(Select(d.session, c.expression), before) << "a repeated evaluation differs";
  ASSERT_EQ(change(), 0);
  const std::vector<std::string> after = Select(d.session, c.expression);
  // The change alters the selected nodes or their descriptions, so a reused earlier result would
  // equal `before`.
  EXPECT_NE(after, before) << "the change shows in no evaluation";
  // The evaluation right after the change must agree with one made after the document is marked
  // changed again.
  EXPECT_EQ(after, SelectAfresh(d.session, c.expression));
}

// Each case's name becomes its test name, so names must be unique and usable as gtest names.
INSTANTIATE_TEST_SUITE_P(EachChangingExport, XPathCache, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// A session closed after an evaluation, and another one opened and loaded:
// whatever the new document's address, its evaluation is its own.
TEST(XPathCacheLifetime, ANewDocumentIsNeverTakenForAClosedOne) {
  // Repeated rounds of close-then-open give a new document more chances to occupy memory a closed
  // one used.
  for (int round = 0; round < 20; ++round) {
    std::vector<std::string> first;
    {
      th::Session a;
      a.Load("<r><a/></r>");
      // `a` goes out of scope, and its session closes, before `b` is created.
      first = Select(a, "/r/*");
    }
    th::Session b;
    b.Load("<r><b/><b/></r>");
    const std::vector<std::string> second = Select(b, "/r/*");
    // `first` holds one a and `second` two b elements, so equal vectors would mean the closed
    // document's result was handed out again.
    EXPECT_NE(first, second);
    EXPECT_EQ(second, SelectAfresh(b, "/r/*"));
  }
}

// A failed change (refused by the DOM) leaves results as they were.
TEST(XPathCacheLifetime, AFailedChangeChangesNoResult) {
  Doc d;
  // Both handles are registered with `d` and closed by its destructor.
  uint64_t root = d.Node("/r"), a = d.Node("/r/a");
  const std::vector<std::string> before = Select(d.session, "/r/*");
  EXPECT_NE(ZEPAppendChild(a, root), 0);  // an ancestor under its descendant
  // The refused append must leave a, c, p:x and their descriptions as they were.
  EXPECT_EQ(Select(d.session, "/r/*"), before);
}

// Serializing a whole document measures its depth once and keeps it while
// the document is unchanged; a change makes the next serialization measure
// again. Here the change makes a shallow document 60,000 elements deep: plain
// output then needs the deep stack (a kept shallow measure would write inline
// and exhaust the thread's stack), and pretty output is refused as too large
// (a kept shallow measure would let it run on).
TEST(KeptMeasures, FollowTheDocumentsChanges) {
  th::Session session;
  session.Load("<r><c/></r>");
  th::Str first, pretty;
  // Both serializations of the shallow document come before the change, so whatever depth they
  // measure is measured for two levels.
  ASSERT_EQ(ZEPGetXML(session, &first), 0);
  ASSERT_EQ(ZEPGetXMLPP(session, &pretty), 0);
  std::string deep;
  // 60,000 nested d elements, all opened before any is closed.
  for (int i = 0; i < 60000; ++i) deep += "<d>";
  for (int i = 0; i < 60000; ++i) deep += "</d>";
  uint64_t c = 0, root = 0;
  // root is r and its first child is c, the element whose content is replaced.
  ASSERT_EQ(ZEPGetDocumentElement(session, 0, &root), 0);
  ASSERT_EQ(ZEPGetFirstChild(root, 0, &c), 0);
  th::Str xml(deep), errors, exc;
  ASSERT_EQ(ZEPElementSetXML(c, &xml, &errors, &exc), 0) << errors.text() << exc.text();
  th::Str again, prettyAgain;
  // Plain output must succeed on the deep tree.
  ASSERT_EQ(ZEPGetXML(session, &again), 0);
  std::string written;  // the writer closes the innermost element at once
  // 59,999 open tags, one empty element and 59,999 close tags make the same 60,000 levels.
  for (int i = 0; i < 59999; ++i) written += "<d>";
  written += "<d/>";
  for (int i = 0; i < 59999; ++i) written += "</d>";
  // Searched as a substring because the output also holds r and whatever the writer puts before
  // it.
  EXPECT_NE(again.text().find(written), std::string::npos);
  EXPECT_EQ(ZEPGetXMLPP(session, &prettyAgain), DZ_E_FAILURE);
  ZEPNodeClose(c);
  ZEPNodeClose(root);
}

// Two host threads, each changing and querying its own document.
TEST(XPathCacheThreads, EachThreadSeesItsOwnChanges) {
  // Each thread builds its own Doc and so its own session. The threads share only their separate
  // counters.
  auto run = [](int *mismatches) {
    Doc d;
    uint64_t a = d.Node("/r/a");
    th::Str name("k");
    for (int round = 0; round < 40; ++round) {
      // The value differs in every round, so the expression matches only if this round's set is
      // seen.
      th::Str value("v" + std::to_string(round));
      if (ZEPSetAttribute(a, &name, &value) != 0) ++*mismatches;
      // Exactly one element, a, carries k, so any count other than 1 is a mismatch.
      th::Str expression("//*[@k='v" + std::to_string(round) + "']"), error;
      th::Arr nodes;
      if (XPathEvaluateContextToNodeArray(d.session, &expression, &nodes, &error) != 0 || nodes.count() != 1)
        ++*mismatches;
      for (uint64_t h : nodes.items()) ZEPNodeClose(h);
      uint64_t node = 0;
      int32_t found = 0;
      // /r/c never changes, so the single-node export must find it in every round.
      th::Str unchanged("/r/c");
      if (XPathEvaluateContextToNode(d.session, &unchanged, &node, &found, &error) != 0 || found != 1)
        ++*mismatches;
      else
        ZEPNodeClose(node);
    }
  };
  // One counter per thread, so the two threads never write the same int.
  int mismatches[2] = {0, 0};
  std::thread first(run, &mismatches[0]), second(run, &mismatches[1]);
  first.join();
  second.join();
  EXPECT_EQ(mismatches[0], 0);
  EXPECT_EQ(mismatches[1], 0);
}

}  // namespace
