// Several host threads, each with its own sessions, at work at the same time:
// loading, walking, editing, evaluating XPath, serializing, saving and loading
// files (which take the library's file lock), replacing elements and creating
// documents. Every result is checked; at the end no host block is left.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace {

constexpr int kThreads = 4;
constexpr int kRounds = 30;
constexpr int kItems = 12;

// Counts the checks that failed on a worker thread (gtest assertions are
// reported from the main thread, with the first few failure descriptions).
struct Tally {
  int failures = 0;
  std::vector<std::string> notes;
  void Check(bool ok, const std::string &what) {
    if (ok) return;
    ++failures;
    if (notes.size() < 5) notes.push_back(what);
  }
};

std::string Text(uint64_t node) {
  th::Str text;
  return ZEPGetText(node, &text) == 0 ? text.text() : "<failed>";
}

std::string Xml(uint64_t node) {
  th::Str xml;
  return ZEPGetXML(node, &xml) == 0 ? xml.text() : "<failed>";
}

std::vector<uint64_t> Select(uint64_t context, const std::string &expression) {
  th::Str text(expression), error;
  th::Arr nodes;
  if (XPathEvaluateContextToNodeArray(context, &text, &nodes, &error) != 0) return {};
  return nodes.items();
}

void CloseAll(const std::vector<uint64_t> &handles) {
  for (uint64_t h : handles) ZEPNodeClose(h);
}

// One round of work on documents of this thread alone.
void Round(int thread, int round, const std::string &dir, Tally &tally) {
  const std::string tag = "t" + std::to_string(thread) + "r" + std::to_string(round);
  std::string xml = "<list id='" + tag + "'>";
  for (int i = 0; i < kItems; ++i)
    xml += "<item n='" + std::to_string(i) + "'>" + tag + "-" + std::to_string(i) + "</item>";
  xml += "</list>";

  uint64_t session = 0, root = 0;
  tally.Check(ZEPDocumentOpen(0, &session) == 0, "open");
  th::Str text(xml), errors, exception;
  tally.Check(ZEPLoadString(session, &text, &errors, &exception) == 0, "load string " + errors.text());
  tally.Check(ZEPGetDocumentElement(session, 0, &root) == 0 && root != 0, "document element");

  // Walk the children, reading names, attributes and text.
  th::Arr children;
  tally.Check(ZEPGetChildNodes(root, 0, &children) == 0 && children.count() == kItems, "children");
  for (uint32_t i = 0; i < children.count(); ++i) {
    th::Str name, n("n"), value;
    ZEPGetNodeName(children[i], 0, &name);
    ZEPGetAttribute(children[i], &n, &value);
    tally.Check(name.text() == "item" && value.text() == std::to_string(i), "child " + std::to_string(i));
    tally.Check(Text(children[i]) == tag + "-" + std::to_string(i), "text of child " + std::to_string(i));
  }

  // Edit: take the first item out, add a new one at the end, mark the root.
  tally.Check(ZEPRemoveChild(root, children[0]) == 0, "remove child");
  for (uint32_t i = 1; i < children.count(); ++i) ZEPNodeClose(children[i]);
  uint64_t added = 0, content = 0;
  th::Str item("item"), n("n"), last(std::to_string(kItems)), body(tag + "-new");
  tally.Check(ZEPCreateElement(session, &item, &added) == 0, "create element");
  tally.Check(ZEPSetAttribute(added, &n, &last) == 0, "set attribute");
  tally.Check(ZEPCreateTextNode(session, &body, &content) == 0 && ZEPAppendChild(added, content) == 0, "text");
  tally.Check(ZEPAppendChild(root, added) == 0, "append child");
  ZEPNodeClose(content);
  th::Str edited("edited"), yes("yes");
  tally.Check(ZEPSetAttribute(root, &edited, &yes) == 0, "mark root");

  // XPath, both ways.
  std::vector<uint64_t> items = Select(session, "/list/item");
  tally.Check(items.size() == kItems, "xpath count");
  CloseAll(items);
  th::Str expression("item[@n='" + std::to_string(kItems) + "']"), error;
  uint64_t found = 0;
  int32_t any = 0;
  tally.Check(XPathEvaluateContextToNode(root, &expression, &found, &any, &error) == 0 && found == added,
              "xpath first " + error.text());
  ZEPNodeClose(found);

  // Replace the new item by parsed XML; the handle follows it.
  th::Str replacement("<item n='" + std::to_string(kItems) + "' new='1'>" + tag + "-set</item>");
  tally.Check(ZEPElementSetXML(added, &replacement, &errors, &exception) == 0, "set xml " + errors.text());
  tally.Check(Text(added) == tag + "-set", "replaced text");
  ZEPNodeClose(added);

  // Serialize, save, load the file into a second session, compare.
  const std::string serialized = Xml(root);
  const bool marked = serialized.find("edited=\"yes\"") != std::string::npos;
  const bool firstGone = serialized.find(tag + "-0<") == std::string::npos;
  const bool replacedSeen = serialized.find(tag + "-set") != std::string::npos;
  tally.Check(marked && firstGone && replacedSeen, "serialized " + serialized);
  const std::string file = dir + "/" + tag + ".xml";
  th::Path path(file);
  th::Str message;
  tally.Check(ZEPSaveFile(session, path, &message) == 0, "save " + message.text());
  uint64_t copy = 0, copyRoot = 0;
  tally.Check(ZEPDocumentOpen(0, &copy) == 0, "open copy");
  tally.Check(ZEPLoadFile(copy, path, &errors, &exception) == 0, "load file " + errors.text() + exception.text());
  tally.Check(ZEPGetDocumentElement(copy, 0, &copyRoot) == 0 && Xml(copyRoot) == serialized, "reloaded");
  ZEPNodeClose(copyRoot);

  // A document made the DOM way, with the implementation every session shares.
  uint64_t implementation = 0, made = 0, madeRoot = 0;
  th::Str uri("urn:" + tag), qualified("m:doc");
  tally.Check(ZEPGetImplementation(copy, 0, &implementation) == 0, "implementation");
  tally.Check(ZEPCreateDocument(implementation, &uri, &qualified, 0, &made) == 0, "create document");
  tally.Check(ZEPGetDocumentElement(made, 0, &madeRoot) == 0 && Xml(madeRoot) == "<m:doc xmlns:m=\"urn:" + tag + "\"/>",
              "created " + Xml(madeRoot));
  ZEPNodeClose(madeRoot);
  ZEPImplementationClose(implementation);

  ZEPNodeClose(root);
  ZEPDocumentClose(made);
  ZEPDocumentClose(copy);
  ZEPDocumentClose(session);
}

TEST(Threads, SessionsOnSeveralThreadsAtOnce) {
  th::TempDir dir;
  const int64_t handles = QxLiveHandles();
  Tally tallies[kThreads];
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) Round(t, round, dir.path(), tallies[t]);
    });
  for (std::thread &thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(tallies[t].failures, 0) << "thread " << t;
    for (const std::string &note : tallies[t].notes) ADD_FAILURE() << "thread " << t << ": " << note;
  }
  EXPECT_EQ(QxLiveHandles(), handles);
}

}  // namespace
