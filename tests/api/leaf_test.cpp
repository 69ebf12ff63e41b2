// Leaf node accessors through the exported interface: each function accepts
// only nodes of its interface; character data is counted in UTF-16 units
// while host strings carry UTF-8 bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/edits.h"
#include "support.h"

namespace {

using namespace th::rejections;
using th::Handles;
using th::nodes::ValueOf;

// Reads a node's character data as UTF-8, or "status N" when the call fails, so a failed read
// shows up as an unequal string inside the same expectation; failures read through ValueOf are
// compared in this same form.
std::string Data(uint64_t node) {
  th::Str data;
  int32_t status = ZEPGetCharacterDataData(node, 0, &data);
  return status == 0 ? data.text() : "status " + std::to_string(status);
}

int32_t Length(uint64_t node) {
  // The -1 start shows whether the call wrote a length at all; a nonzero status also fails the
  // check above the return.
  int32_t length = -1;
  EXPECT_EQ(ZEPGetCharacterDataLength(node, 0, &length), 0);
  return length;
}

// One document with a node of each leaf kind: element r with a specified attribute a and an
// attribute d present only as the ATTLIST default, then a text, a CDATA section, a comment, a
// processing instruction and element c as children; the internal subset declares an internal
// entity e, an unparsed entity u using notation n, and the notation n itself.
constexpr const char *kFixture =
    "<!DOCTYPE r [<!ENTITY e 'ent'><!ENTITY u SYSTEM 'u.bin' NDATA n><!NOTATION n PUBLIC 'pub' 'sys'>"
    "<!ATTLIST r d CDATA 'dflt'>]>"
    "<r a='1'>text<![CDATA[cdata]]><!--comment--><?pi data?><c/></r>";

// The nodes of one load of kFixture.
struct Nodes {
  // Handles from one walk of the loaded fixture; each stays 0 until the constructor fills it.
  uint64_t root = 0, attr = 0, defaulted = 0, text = 0, cdata = 0, comment = 0, pi = 0, c = 0;
  uint64_t docType = 0, entity = 0, unparsed = 0, notation = 0, entities = 0, notations = 0, document = 0;

  Nodes(uint64_t s, Handles &keep) {
    // Each lookup's status is checked and its handle passed through keep.Keep, which returns it;
    // out reads *h only after the call in its own argument list has written h, so one h serves
    // every lookup.
    auto out = [&](int32_t status, const uint64_t *h) {
      EXPECT_EQ(status, 0);
      return keep.Keep(*h);
    };
    uint64_t h = 0;
    th::Str a("a"), d("d"), e("e"), u("u"), n("n");
    root = out(ZEPGetDocumentElement(s, 0, &h), &h);
    attr = out(ZEPGetAttributeNode(root, &a, &h), &h);
    defaulted = out(ZEPGetAttributeNode(root, &d, &h), &h);
    // The children are reached by successive next-sibling steps, so this order must follow the
    // fixture's child order: text, CDATA, comment, PI, then c.
    text = out(ZEPGetFirstChild(root, 0, &h), &h);
    cdata = out(ZEPGetNextSibling(text, 0, &h), &h);
    comment = out(ZEPGetNextSibling(cdata, 0, &h), &h);
    pi = out(ZEPGetNextSibling(comment, 0, &h), &h);
    c = out(ZEPGetNextSibling(pi, 0, &h), &h);
    docType = out(ZEPGetDocType(s, 0, &h), &h);
    // The maps must be fetched before their named items are looked up in them.
    entities = out(ZEPGetEntities(docType, 0, &h), &h);
    notations = out(ZEPGetNotations(docType, 0, &h), &h);
    entity = out(ZEPGetNamedItem(entities, &e, &h), &h);
    unparsed = out(ZEPGetNamedItem(entities, &u, &h), &h);
    notation = out(ZEPGetNamedItem(notations, &n, &h), &h);
    // The parent of the document element is the document node.
    document = out(ZEPGetParentNode(root, 0, &h), &h);
  }
};

// kFixture loaded twice: `dead` holds tombstones of every kind of node.
struct Fixture {
  th::Session s;
  Handles keep;
  // Members initialize in declaration order, so s and keep exist before either Nodes is built.
  Nodes dead, live;
  // The comma expressions load kFixture before each walk; dead walks the first load, and the
  // second load replaces that document, so every handle in dead stops resolving.
  Fixture() : dead((s.Load(kFixture), s), keep), live((s.Load(kFixture), s), keep) {}
};

// CharData covers text, CDATA and comment nodes alike, while Text covers only text and CDATA, as
// the split tests below show.
enum class Iface { Attr, Text, PI, Entity, DocType, CharData, Notation };

// Nodes of the fixture that do not implement the interface (besides the
// element, the document node and the session, which implement none).
std::vector<std::pair<const char *, uint64_t>> Others(const Nodes &n, Iface iface) {
  switch (iface) {
    case Iface::Attr: return {{"text", n.text}};
    // The comment has character data but is not a text node, so Text functions must refuse it.
    case Iface::Text: return {{"comment", n.comment}, {"attribute", n.attr}};
    case Iface::PI: return {{"text", n.text}, {"comment", n.comment}};
    case Iface::Entity: return {{"notation", n.notation}, {"document type", n.docType}};
    case Iface::DocType: return {{"entity", n.entity}};
    // A processing instruction also carries data but is not character data, so CharData functions
    // must refuse it.
    case Iface::CharData: return {{"processing instruction", n.pi}, {"attribute", n.attr}};
    case Iface::Notation: return {{"entity", n.entity}};
  }
  // Reached only for a value outside the enumerators.
  return {};
}

// A node of the interface, for its tombstone.
uint64_t OneOf(const Nodes &n, Iface iface) {
  switch (iface) {
    case Iface::Attr: return n.attr;
    case Iface::Text: return n.text;
    case Iface::PI: return n.pi;
    case Iface::Entity: return n.entity;
    case Iface::DocType: return n.docType;
    // The comment stands for CharData because it belongs to that interface and no narrower one in
    // this list.
    case Iface::CharData: return n.comment;
    case Iface::Notation: return n.notation;
  }
  return 0;
}

// One exported function, the interface its handle must implement, the status it must return when
// refusing, the kind of output ExpectRefused inspects, and a wrapper that calls it on a given
// handle with every other argument valid.
struct Case {
  const char *name;
  Iface iface;
  int32_t code;
  Out out;
  std::function<int32_t(uint64_t, Outputs &)> call;
};

// The th::Str lives for the whole call, so setters receive a host string pointer that stays valid
// until they return.
int32_t WithText(const char *text, const std::function<int32_t(HostString *)> &call) {
  th::Str s(text);
  return call(&s);
}

TEST(LeafRejection, EveryFunctionRefusesNodesOfAnotherInterface) {
  Fixture f;
  // Every argument besides the handle is in range for a node of the right kind (offset 1 into
  // "text", a one-unit substring), so each status comes from the handle check alone.
  const std::vector<Case> cases = {
      {"ZEPGetSpecified", Iface::Attr, DZ_E_GET_SPECIFIED, Out::Flag,
       [](uint64_t h, Outputs &o) { return ZEPGetSpecified(h, 0, &o.flag); }},
      {"ZEPName", Iface::Attr, DZ_E_NAME, Out::String, [](uint64_t h, Outputs &o) { return ZEPName(h, 0, &o.text); }},
      {"ZEPGetAttrValue", Iface::Attr, DZ_E_GET_ATTR_VALUE, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetAttrValue(h, 0, &o.text); }},
      {"ZEPSetAttrValue", Iface::Attr, DZ_E_SET_ATTR_VALUE, Out::None,
       [](uint64_t h, Outputs &) { return WithText("v", [&](HostString *v) { return ZEPSetAttrValue(h, 0, v); }); }},
      {"ZEPOwnerElement", Iface::Attr, DZ_E_OWNER_ELEMENT, Out::Handle,
       [](uint64_t h, Outputs &o) { return ZEPOwnerElement(h, 0, &o.handle); }},
      {"ZEPSplitText", Iface::Text, DZ_E_SPLIT_TEXT, Out::Handle,
       [](uint64_t h, Outputs &o) { return ZEPSplitText(h, 1, &o.handle); }},
      {"ZEPGetTarget", Iface::PI, DZ_E_GET_TARGET, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetTarget(h, 0, &o.text); }},
      {"ZEPGetData", Iface::PI, DZ_E_GET_DATA, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetData(h, 0, &o.text); }},
      {"ZEPSetData", Iface::PI, DZ_E_SET_DATA, Out::None,
       [](uint64_t h, Outputs &) { return WithText("v", [&](HostString *v) { return ZEPSetData(h, 0, v); }); }},
      {"ZEPGetEntityPublicId", Iface::Entity, DZ_E_GET_ENTITY_PUBLIC_ID, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetEntityPublicId(h, 0, &o.text); }},
      {"ZEPGetEntitySystemId", Iface::Entity, DZ_E_GET_ENTITY_SYSTEM_ID, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetEntitySystemId(h, 0, &o.text); }},
      {"ZEPGetNotationName", Iface::Entity, DZ_E_GET_NOTATION_NAME, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetNotationName(h, 0, &o.text); }},
      {"ZEPGetName", Iface::DocType, DZ_E_GET_NAME, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetName(h, 0, &o.text); }},
      {"ZEPGetEntities", Iface::DocType, DZ_E_GET_ENTITIES, Out::Handle,
       [](uint64_t h, Outputs &o) { return ZEPGetEntities(h, 0, &o.handle); }},
      {"ZEPGetNotations", Iface::DocType, DZ_E_GET_NOTATIONS, Out::Handle,
       [](uint64_t h, Outputs &o) { return ZEPGetNotations(h, 0, &o.handle); }},
      {"ZEPGetDocTypePublicID", Iface::DocType, DZ_E_GET_DOC_TYPE_PUBLIC_ID, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetDocTypePublicID(h, 0, &o.text); }},
      {"ZEPGetDocTypeSystemID", Iface::DocType, DZ_E_GET_DOC_TYPE_SYSTEM_ID, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetDocTypeSystemID(h, 0, &o.text); }},
      {"ZEPGetInternalSubset", Iface::DocType, DZ_E_GET_INTERNAL_SUBSET, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetInternalSubset(h, 0, &o.text); }},
      {"ZEPGetCharacterDataData", Iface::CharData, DZ_E_GET_CHARACTER_DATA_DATA, Out::KeptString,
       [](uint64_t h, Outputs &o) { return ZEPGetCharacterDataData(h, 0, &o.text); }},
      {"ZEPSetCharacterDataData", Iface::CharData, DZ_E_SET_CHARACTER_DATA_DATA, Out::None,
       [](uint64_t h, Outputs &) {
         return WithText("v", [&](HostString *v) { return ZEPSetCharacterDataData(h, 0, v); });
       }},
      {"ZEPGetCharacterDataLength", Iface::CharData, DZ_E_GET_CHARACTER_DATA_LENGTH, Out::Int,
       [](uint64_t h, Outputs &o) { return ZEPGetCharacterDataLength(h, 0, &o.number); }},
      {"ZEPGetSubstringData", Iface::CharData, DZ_E_GET_SUBSTRING_DATA, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetSubstringData(h, 0, 1, &o.text); }},
      {"ZEPAppendData", Iface::CharData, DZ_E_APPEND_DATA, Out::None,
       [](uint64_t h, Outputs &) { return WithText("v", [&](HostString *v) { return ZEPAppendData(h, v); }); }},
      {"ZEPInsertData", Iface::CharData, DZ_E_INSERT_DATA, Out::None,
       [](uint64_t h, Outputs &) { return WithText("v", [&](HostString *v) { return ZEPInsertData(h, 0, v); }); }},
      {"ZEPDeleteData", Iface::CharData, DZ_E_DELETE_DATA, Out::None,
       [](uint64_t h, Outputs &) { return ZEPDeleteData(h, 0, 1); }},
      {"ZEPReplaceData", Iface::CharData, DZ_E_REPLACE_DATA, Out::None,
       [](uint64_t h, Outputs &) {
         return WithText("v", [&](HostString *v) { return ZEPReplaceData(h, 0, 1, v); });
       }},
      {"ZEPGetNotationPublicID", Iface::Notation, DZ_E_GET_NOTATION_PUBLIC_ID, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetNotationPublicID(h, 0, &o.text); }},
      {"ZEPGetNotationSystemID", Iface::Notation, DZ_E_GET_NOTATION_SYSTEM_ID, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetNotationSystemID(h, 0, &o.text); }},
  };
  // Pins the row count at 28 so a dropped or extra row shows up.
  ASSERT_EQ(cases.size(), 28u);
  const Nodes &n = f.live;
  // Host blocks alive before the loop; the same count afterwards means no refusal left an output
  // block allocated.
  int64_t blocks = QxLiveHandles();
  for (const Case &c : cases) {
    auto refused = Others(n, c.iface);
    // Besides the kind-specific nodes, every function must refuse 0, a number never issued, a
    // handle from the replaced first load, and the element, document, session and entity map
    // handles, none of which implement a leaf interface.
    refused.insert(refused.end(), {{"0", 0},
                                   {"unregistered", kUnregistered},
                                   {"tombstone", OneOf(f.dead, c.iface)},
                                   {"element", n.root},
                                   {"document", n.document},
                                   {"session", f.s},
                                   {"map", n.entities}});
    ExpectRefused({c.name, c.code, c.out, c.call}, refused);
  }
  EXPECT_EQ(QxLiveHandles(), blocks);
  // Nothing changed.
  EXPECT_EQ(Data(n.text), "text");
  EXPECT_EQ(Data(n.comment), "comment");
  EXPECT_EQ(ValueOf(n.attr), "1");
  th::Str data;
  EXPECT_EQ(ZEPGetData(n.pi, 0, &data), 0);
  EXPECT_EQ(data.text(), "data");
  // A null output pointer is refused with the generic failure even for a node of the right kind
  // and a valid offset.
  EXPECT_EQ(ZEPGetCharacterDataData(n.text, 0, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPSplitText(n.text, 0, nullptr), DZ_E_FAILURE);
}

TEST(Leaf, Attributes) {
  Fixture f;
  const Nodes &n = f.live;
  // Starts at 9 so that both 1 and 0 prove the call wrote.
  uint8_t specified = 9;
  EXPECT_EQ(ZEPGetSpecified(n.attr, 0, &specified), 0);
  EXPECT_EQ(specified, 1);
  // d is not in the start tag, so its node comes from the ATTLIST default 'dflt' and reports not
  // specified.
  EXPECT_EQ(ZEPGetSpecified(n.defaulted, 0, &specified), 0);
  EXPECT_EQ(specified, 0) << "a default from the document type";
  th::Str name, value;
  EXPECT_EQ(ZEPName(n.attr, 0, &name), 0);
  EXPECT_EQ(name.text(), "a");
  EXPECT_EQ(ZEPGetAttrValue(n.defaulted, 0, &value), 0);
  EXPECT_EQ(value.text(), "dflt");
  // The owner element is the handle navigation gives.
  uint64_t owner = 0;
  EXPECT_EQ(ZEPOwnerElement(n.attr, 0, &owner), 0);
  // The owner element comes back as the same handle number that navigation gave for r.
  EXPECT_EQ(owner, n.root);
  ZEPNodeClose(owner);
  // A new value: the attribute stays, its old text child is released.
  uint64_t child = 0;
  // The old text child is fetched before the set so its handle can be checked afterwards; a value
  // read failing with DZ_E_GET_NODE_VALUE shows the set dropped it.
  ASSERT_EQ(ZEPGetFirstChild(n.attr, 0, &child), 0);
  th::Str fresh("fresh");
  EXPECT_EQ(ZEPSetAttrValue(n.attr, 0, &fresh), 0);
  EXPECT_EQ(ZEPGetAttrValue(n.attr, 0, &value), 0);
  EXPECT_EQ(value.text(), "fresh");
  EXPECT_EQ(ValueOf(child), "status " + std::to_string(DZ_E_GET_NODE_VALUE));
  ZEPNodeClose(child);
  // A null host string sets the empty value: the read then gives a non-null empty string.
  EXPECT_EQ(ZEPSetAttrValue(n.attr, 0, nullptr), 0);
  EXPECT_EQ(ZEPGetAttrValue(n.attr, 0, &value), 0);
  EXPECT_FALSE(value.null());
  EXPECT_EQ(value.text(), "");
  // An attribute of no element.
  th::Str loose("loose");
  uint64_t attr = 0;
  ASSERT_EQ(ZEPCreateAttribute(f.s, &loose, &attr), 0);
  // 77 so that a written 0 can be told apart from no write.
  owner = 77;
  EXPECT_EQ(ZEPOwnerElement(attr, 0, &owner), 0);
  EXPECT_EQ(owner, 0u);
  ZEPNodeClose(attr);
}

TEST(Leaf, SplitText) {
  Fixture f;
  const Nodes &n = f.live;
  // tail starts at 77 so the refused split below is seen to write 0.
  uint64_t tail = 77, next = 0;
  // "text" split at 2 keeps "te" in place and puts "xt" into a new node placed as the next
  // sibling; the sibling lookup gives back the same handle number as the split's output.
  ASSERT_EQ(ZEPSplitText(n.text, 2, &tail), 0);
  EXPECT_EQ(Data(n.text), "te");
  EXPECT_EQ(Data(tail), "xt");
  EXPECT_EQ(ZEPGetNextSibling(n.text, 0, &next), 0);
  EXPECT_EQ(next, tail);
  ZEPNodeClose(next);
  ZEPNodeClose(tail);
  // At the end: a new empty node. Past the end: -2600, nothing changed.
  ASSERT_EQ(ZEPSplitText(n.text, 2, &tail), 0);
  EXPECT_EQ(Data(tail), "");
  ZEPNodeClose(tail);
  tail = 77;
  EXPECT_EQ(ZEPSplitText(n.text, 3, &tail), DZ_DOM_INDEX_SIZE);
  EXPECT_EQ(tail, 0u);
  EXPECT_EQ(Data(n.text), "te");
  // A CDATA section is text; a comment is not.
  ASSERT_EQ(ZEPSplitText(n.cdata, 1, &tail), 0);
  int32_t type = 0;
  EXPECT_EQ(ZEPGetNodeType(tail, 0, &type), 0);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(Data(tail), "data");
  ZEPNodeClose(tail);
  tail = 77;
  // A comment is refused with the wrong-interface status rather than an index error, and the
  // output is still zeroed.
  EXPECT_EQ(ZEPSplitText(n.comment, 1, &tail), DZ_E_SPLIT_TEXT);
  EXPECT_EQ(tail, 0u);
  // A text of no parent splits into two nodes of no parent.
  th::Str loose("loose");
  uint64_t text = 0, parent = 77;
  ASSERT_EQ(ZEPCreateTextNode(f.s, &loose, &text), 0);
  // "loose" split at 2 keeps "lo" and gives "ose"; the parent lookup on the tail fails because it
  // has none.
  ASSERT_EQ(ZEPSplitText(text, 2, &tail), 0);
  EXPECT_EQ(ZEPGetParentNode(tail, 0, &parent), DZ_E_GET_PARENT_NODE);
  EXPECT_EQ(Data(tail), "ose");
  ZEPNodeClose(tail);
  ZEPNodeClose(text);
}

TEST(Leaf, ProcessingInstructionsEntitiesNotationsAndDocumentType) {
  Fixture f;
  const Nodes &n = f.live;
  // The output starts as "keep" so a null result, shown as "(null)", proves the getter wrote; any
  // nonzero status fails the check.
  auto text = [](int32_t (*get)(uint64_t, int32_t, HostString *), uint64_t h) {
    th::Str out("keep");
    int32_t status = get(h, 0, &out);
    EXPECT_EQ(status, 0);
    return out.null() ? std::string("(null)") : out.text();
  };
  EXPECT_EQ(text(ZEPGetTarget, n.pi), "pi");
  EXPECT_EQ(text(ZEPGetData, n.pi), "data");
  th::Str data("changed");
  EXPECT_EQ(ZEPSetData(n.pi, 0, &data), 0);
  EXPECT_EQ(text(ZEPGetData, n.pi), "changed");

  // e is an internal entity with no public id, system id or notation, so all three come back null
  // rather than empty.
  EXPECT_EQ(text(ZEPGetEntityPublicId, n.entity), "(null)");
  EXPECT_EQ(text(ZEPGetEntitySystemId, n.entity), "(null)");
  EXPECT_EQ(text(ZEPGetNotationName, n.entity), "(null)");
  // u is declared SYSTEM 'u.bin' NDATA n, so it has a system id and a notation name.
  EXPECT_EQ(text(ZEPGetEntitySystemId, n.unparsed), "u.bin");
  EXPECT_EQ(text(ZEPGetNotationName, n.unparsed), "n");
  EXPECT_EQ(text(ZEPGetNotationPublicID, n.notation), "pub");
  EXPECT_EQ(text(ZEPGetNotationSystemID, n.notation), "sys");

  EXPECT_EQ(text(ZEPGetName, n.docType), "r");
  // The DOCTYPE has only an internal subset, so both external ids are null.
  EXPECT_EQ(text(ZEPGetDocTypePublicID, n.docType), "(null)");
  EXPECT_EQ(text(ZEPGetDocTypeSystemID, n.docType), "(null)");
  const std::string subset = text(ZEPGetInternalSubset, n.docType);
  // The subset text is checked only for containing both declarations, not for its exact form.
  EXPECT_NE(subset.find("<!ENTITY e"), std::string::npos) << subset;
  EXPECT_NE(subset.find("<!NOTATION n"), std::string::npos) << subset;
  // The maps: the same handle each time, with the document type's items.
  uint64_t entities = 0, notations = 0;
  EXPECT_EQ(ZEPGetEntities(n.docType, 0, &entities), 0);
  // Asking again gives the same map handles the fixture got, not new ones.
  EXPECT_EQ(entities, n.entities);
  EXPECT_EQ(ZEPGetNotations(n.docType, 0, &notations), 0);
  EXPECT_EQ(notations, n.notations);
  int32_t length = 0;
  EXPECT_EQ(ZEPGetNamedNodeMapLength(entities, 0, &length), 0);
  // Two entities, e and u, and one notation, n.
  EXPECT_EQ(length, 2);
  EXPECT_EQ(ZEPGetNamedNodeMapLength(notations, 0, &length), 0);
  EXPECT_EQ(length, 1);
  ZEPNamedNodeMapClose(entities);
  ZEPNamedNodeMapClose(notations);
  // Loading another document leaves the maps' handles naming nothing.
  f.s.Load("<other/>");
  EXPECT_EQ(ZEPGetNamedNodeMapLength(n.entities, 0, &length), DZ_E_GET_NAMED_NODE_MAP_LENGTH);
  th::Str name("keep");
  EXPECT_EQ(ZEPGetName(n.docType, 0, &name), DZ_E_GET_NAME);
  EXPECT_TRUE(name.null());
}

TEST(Leaf, CharacterData) {
  Fixture f;
  const Nodes &n = f.live;
  EXPECT_EQ(Data(n.comment), "comment");
  EXPECT_EQ(Data(n.cdata), "cdata");
  // "comment" is 7 units long.
  EXPECT_EQ(Length(n.comment), 7);
  th::Str sub;
  EXPECT_EQ(ZEPGetSubstringData(n.comment, 3, 2, &sub), 0);
  EXPECT_EQ(sub.text(), "me");
  // A count running past the end is cut there: offset 3 with count 100 gives "ment" with status 0.
  EXPECT_EQ(ZEPGetSubstringData(n.comment, 3, 100, &sub), 0);
  EXPECT_EQ(sub.text(), "ment");
  th::Str head("<"), tail(">"), mid("_"), set("abcdef");
  // Appending ">" and then inserting "<" at offset 0 give "<comment>".
  EXPECT_EQ(ZEPAppendData(n.comment, &tail), 0);
  EXPECT_EQ(ZEPInsertData(n.comment, 0, &head), 0);
  EXPECT_EQ(Data(n.comment), "<comment>");
  // Seven units from offset 1 cover exactly "comment", leaving "<_>".
  EXPECT_EQ(ZEPReplaceData(n.comment, 1, 7, &mid), 0);
  EXPECT_EQ(Data(n.comment), "<_>");
  EXPECT_EQ(ZEPSetCharacterDataData(n.comment, 0, &set), 0);
  // Deleting 2 units at offset 1 of "abcdef" removes "bc".
  EXPECT_EQ(ZEPDeleteData(n.comment, 1, 2), 0);
  EXPECT_EQ(Data(n.comment), "adef");
  // A count reaching past the end stops at the end.
  EXPECT_EQ(ZEPDeleteData(n.comment, 2, 4294967295u), 0);
  EXPECT_EQ(Data(n.comment), "ad");
  // In "ad" the replace from offset 1 covers only "d", giving "a_".
  EXPECT_EQ(ZEPReplaceData(n.comment, 1, 100, &mid), 0);
  EXPECT_EQ(Data(n.comment), "a_");
  // Offsets past the end: -2600, nothing changed, no string.
  th::Str kept("keep");
  // "a_" has length 2, so offset 3 is past its end while offset 2 would be accepted; each refusal
  // leaves the data unchanged, and the substring output is set to null, not left as "keep".
  EXPECT_EQ(ZEPGetSubstringData(n.comment, 3, 1, &kept), DZ_DOM_INDEX_SIZE);
  EXPECT_TRUE(kept.null());
  EXPECT_EQ(ZEPInsertData(n.comment, 3, &mid), DZ_DOM_INDEX_SIZE);
  EXPECT_EQ(ZEPDeleteData(n.comment, 3, 1), DZ_DOM_INDEX_SIZE);
  EXPECT_EQ(ZEPReplaceData(n.comment, 3, 1, &mid), DZ_DOM_INDEX_SIZE);
  // The largest uint32 offset is refused as well rather than wrapping into range.
  EXPECT_EQ(ZEPGetSubstringData(n.comment, 4294967295u, 1, &kept), DZ_DOM_INDEX_SIZE);
  EXPECT_EQ(Data(n.comment), "a_");
  // Null strings are empty.
  EXPECT_EQ(ZEPAppendData(n.comment, nullptr), 0);
  EXPECT_EQ(ZEPSetCharacterDataData(n.comment, 0, nullptr), 0);
  EXPECT_EQ(Data(n.comment), "");
  EXPECT_EQ(Length(n.comment), 0);
}

TEST(Leaf, CharacterDataCountsUtf16UnitsWhileHostStringsCarryUtf8) {
  Fixture f;
  const Nodes &n = f.live;
  th::Str one("\xc3\xa9");  // U+00E9, two UTF-8 bytes
  ASSERT_EQ(ZEPSetCharacterDataData(n.text, 0, &one), 0);
  // Two UTF-8 bytes make one UTF-16 unit.
  EXPECT_EQ(Length(n.text), 1);
  th::Str mixed("a\xc3\xa9\xf0\x9f\x98\x80" "b");  // a, U+00E9, U+1F600 (two units), b
  ASSERT_EQ(ZEPSetCharacterDataData(n.text, 0, &mixed), 0);
  // a, the two-byte character, the four-byte character as a surrogate pair and b give 1+1+2+1 = 5
  // units, while the host string has 8 bytes.
  EXPECT_EQ(Length(n.text), 5);
  EXPECT_EQ(Data(n.text), "a\xc3\xa9\xf0\x9f\x98\x80" "b");
  th::Str sub;
  EXPECT_EQ(ZEPGetSubstringData(n.text, 1, 1, &sub), 0);
  EXPECT_EQ(sub.text(), "\xc3\xa9");
  // Unit 1 comes back as its 2 UTF-8 bytes, and QxStringLength reports those 2, so host lengths
  // count bytes.
  EXPECT_EQ(QxStringLength(sub.get()), 2);
  // Units 2 and 3 are the surrogate pair, returned as the one four-byte character.
  EXPECT_EQ(ZEPGetSubstringData(n.text, 2, 2, &sub), 0);
  EXPECT_EQ(sub.text(), "\xf0\x9f\x98\x80");
  th::Str x("x");
  // Offset 4 falls after the pair, just before b.
  EXPECT_EQ(ZEPInsertData(n.text, 4, &x), 0);
  EXPECT_EQ(Data(n.text), "a\xc3\xa9\xf0\x9f\x98\x80xb");
  // Deleting 3 units from offset 1 removes the two-byte character and the whole pair, leaving
  // "axb".
  EXPECT_EQ(ZEPDeleteData(n.text, 1, 3), 0);
  EXPECT_EQ(Data(n.text), "axb");
  uint64_t tail = 0;
  ASSERT_EQ(ZEPSetCharacterDataData(n.text, 0, &one), 0);
  // With one unit left, offset 2 is past the end and offset 1 is the end, which gives an empty
  // tail.
  EXPECT_EQ(ZEPSplitText(n.text, 2, &tail), DZ_DOM_INDEX_SIZE);
  ASSERT_EQ(ZEPSplitText(n.text, 1, &tail), 0);
  EXPECT_EQ(Data(tail), "");
  ZEPNodeClose(tail);
}

TEST(Leaf, ReadOnlyNodesRefuseChanges) {
  th::Session s;
  Handles keep;
  // The root's only child is a reference to e, whose replacement text t, element x with attribute
  // a, and PI p become the reference's children; those nodes and the attribute's text child are
  // the ones whose changes are refused below.
  s.Load("<!DOCTYPE r [<!ENTITY e \"t<x a='1'/><?p d?>\">]><r>&e;</r>");
  auto first = [&](uint64_t h) {
    uint64_t child = 0;
    EXPECT_EQ(ZEPGetFirstChild(h, 0, &child), 0);
    return keep.Keep(child);
  };
  uint64_t root = 0;
  ASSERT_EQ(ZEPGetDocumentElement(s, 0, &root), 0);
  keep.Keep(root);
  uint64_t reference = first(root);
  uint64_t text = first(reference);
  uint64_t h = 0;
  ASSERT_EQ(ZEPGetNextSibling(text, 0, &h), 0);
  uint64_t x = keep.Keep(h);
  ASSERT_EQ(ZEPGetNextSibling(x, 0, &h), 0);
  uint64_t pi = keep.Keep(h);
  th::Str a("a"), v("v");
  ASSERT_EQ(ZEPGetAttributeNode(x, &a, &h), 0);
  uint64_t attr = keep.Keep(h);
  uint64_t attrText = first(attr);
  uint64_t tail = 77;
  // Offset 0 is in range, so the refusal comes from the read-only state, and tail is still zeroed.
  EXPECT_EQ(ZEPSplitText(text, 0, &tail), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(tail, 0u);
  EXPECT_EQ(ZEPAppendData(text, &v), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPInsertData(text, 0, &v), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPDeleteData(text, 0, 1), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPReplaceData(text, 0, 1, &v), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPSetCharacterDataData(text, 0, &v), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPSetData(pi, 0, &v), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPSetAttrValue(attr, 0, &v), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(Data(text), "t");
  // The refused new value released nothing: the old text child still reads.
  EXPECT_EQ(ValueOf(attrText), "1");
}

}  // namespace

// A count past the end reads to the end, whatever its size; Xerces would copy
// the whole count.
TEST(LeafSoundness, SubstringCountsAreCutAtTheEnd) {
  th::Session s;
  s.Load("<r>abc</r>");
  Handles keep;
  // The rows expect "abc", so this is the text node inside r.
  const uint64_t text = edits::At(keep, s, {0, 0});
  struct Row {
    uint32_t offset, count;
    int32_t status;
    const char *part;
  };
  // A count larger than the text, the largest uint32 count, a count with only the top bit set,
  // offset 3 equal to the length giving "", and offset 4 past it, refused with a null output.
  const Row rows[] = {
      {0, 20000, 0, "abc"}, {0, 0xFFFFFFFFu, 0, "abc"}, {1, 0x80000000u, 0, "bc"},
      {3, 0xFFFFFFFFu, 0, ""}, {4, 0xFFFFFFFFu, DZ_DOM_INDEX_SIZE, nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(std::to_string(row.offset) + " " + std::to_string(row.count));
    // "kept" so that a null output on refusal proves a write.
    th::Str part("kept");
    EXPECT_EQ(ZEPGetSubstringData(text, row.offset, row.count, &part), row.status);
    if (row.part != nullptr) {
      EXPECT_EQ(part.text(), row.part);
    } else {
      EXPECT_TRUE(part.null());
    }
  }
}
