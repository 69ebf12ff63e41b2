// The bridge against the library it bridges: every job is done once through
// the exported functions of libdazirazi.so, as a host does it, and once by
// calling Xerces-C directly from C++, in the same process and the same run.
// Benchmark names are "<job>/<side>/<size>", side "bridge" or "direct";
// bench/table.py pairs them into ratios. The XPath jobs, against libxml2,
// are in bench/xpath_bench.cpp.
//
// The program is a host: it links libdazirazi.so and the stand-in host
// runtime libqxrt.so and finds the runtime the way given by --discovery
// (override: SetQXRTModule with the runtime's handle; probe: nothing, the
// library finds the loaded runtime itself; tls: SetQXRTTLSIndex with a slot
// that holds the runtime's handle on every thread).
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include "dazirazi.h"
#include "docgen.h"
#include "host.h"
#include "qxrt.h"

using namespace xercesc;
using namespace bench;

namespace {

// ---- Direct side -----------------------------------------------------------------

class QuietErrors : public HandlerBase {
 public:
  void error(const SAXParseException &) override { ++errors; }
  void fatalError(const SAXParseException &) override { ++errors; }
  void warning(const SAXParseException &) override {}
  int errors = 0;
};

// A parser set up as the library sets up a session's parser.
struct DirectParser {
  SecurityManager security;
  QuietErrors errors;
  XercesDOMParser parser{nullptr, XMLPlatformUtils::fgMemoryManager, nullptr};
  DOMDocument *document = nullptr;
  DirectParser() {
    parser.setErrorHandler(&errors);
    parser.setSecurityManager(&security);
    parser.setDoNamespaces(true);
  }
  ~DirectParser() {
    if (document != nullptr) document->release();
  }
  void Adopt() {
    DOMDocument *fresh = parser.adoptDocument();
    if (document != nullptr) document->release();
    document = fresh;
  }
  bool ParseFile(const std::string &path) {
    parser.parse(path.c_str());
    Adopt();
    return document != nullptr && parser.getErrorCount() == 0;
  }
  bool ParseString(const std::string &text) {
    MemBufInputSource source(reinterpret_cast<const XMLByte *>(text.data()), text.size(), "LoadXMLString", false);
    parser.parse(source);
    Adopt();
    return document != nullptr && parser.getErrorCount() == 0;
  }
};

// Narrow text from DOM text, as a C++ program that wants char text does it.
size_t NarrowLength(const XMLCh *text) {
  if (text == nullptr) return 0;
  char *narrow = XMLString::transcode(text);
  size_t n = std::strlen(narrow);
  XMLString::release(&narrow);
  return n;
}

// ---- Parsing --------------------------------------------------------------------

void ParseFileBridge(benchmark::State &state, size_t bytes) {
  const TestDocument &doc = DocumentOf(bytes);
  Session session;
  HostPath path = QxPathMake(doc.path.c_str());
  for (auto _ : state) {
    Str errors, exc;
    Check(state, ZEPLoadFile(session, path, &errors, &exc) == 0, "load failed");
  }
  QxPathFree(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.text.size()));
}

void ParseFileDirect(benchmark::State &state, size_t bytes) {
  const TestDocument &doc = DocumentOf(bytes);
  DirectParser parser;
  for (auto _ : state) Check(state, parser.ParseFile(doc.path), "parse failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.text.size()));
}

void ParseStringBridge(benchmark::State &state, size_t bytes) {
  const TestDocument &doc = DocumentOf(bytes);
  Session session;
  Str xml(doc.text);
  for (auto _ : state) {
    Str errors, exc;
    Check(state, ZEPLoadString(session, &xml, &errors, &exc) == 0, "load failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.text.size()));
}

void ParseStringDirect(benchmark::State &state, size_t bytes) {
  const TestDocument &doc = DocumentOf(bytes);
  DirectParser parser;
  for (auto _ : state) Check(state, parser.ParseString(doc.text), "parse failed");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * doc.text.size()));
}

// ---- Serializing ------------------------------------------------------------------

void SerializeBridge(benchmark::State &state, size_t bytes, bool pretty) {
  Session session;
  Check(state, session.Load(DocumentOf(bytes).text), "load failed");
  int64_t produced = 0;
  for (auto _ : state) {
    Str out;
    Check(state, (pretty ? ZEPGetXMLPP : ZEPGetXML)(session, &out) == 0, "serialize failed");
    produced += QxStringLength(out.get());
  }
  state.SetBytesProcessed(produced);
}

// The same writer, configured as the library configures it, into memory.
void SerializeDirect(benchmark::State &state, size_t bytes, bool pretty) {
  DirectParser parser;
  Check(state, parser.ParseString(DocumentOf(bytes).text), "parse failed");
  DOMDocument *document = parser.document;
  int64_t produced = 0;
  for (auto _ : state) {
    DOMImplementationLS *implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    DOMLSSerializer *writer = implementation->createLSSerializer();
    if (pretty && writer->getDomConfig()->canSetParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true))
      writer->getDomConfig()->setParameter(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    DOMLSOutput *output = implementation->createLSOutput();
    MemBufFormatTarget target(1023, XMLPlatformUtils::fgMemoryManager);
    output->setByteStream(&target);
    output->setEncoding(document->getXmlEncoding());
    Check(state, writer->write(document, output), "serialize failed");
    benchmark::DoNotOptimize(target.getRawBuffer());
    produced += static_cast<int64_t>(target.getLen());
    output->release();
    writer->release();
  }
  state.SetBytesProcessed(produced);
}

// ---- Walking every node --------------------------------------------------------------

// Type and name of every node, children by first child and next sibling,
// every node handle closed: five exported calls per node.
void WalkBridgeFrom(uint64_t node, HostString *name, int64_t &nodes) {
  int32_t type = 0;
  ZEPGetNodeType(node, 0, &type);
  ZEPGetNodeName(node, 0, name);
  ++nodes;
  uint64_t child = 0;
  ZEPGetFirstChild(node, 0, &child);
  while (child != 0) {
    WalkBridgeFrom(child, name, nodes);
    uint64_t next = 0;
    ZEPGetNextSibling(child, 0, &next);
    ZEPNodeClose(child);
    child = next;
  }
}

void WalkDirectFrom(const DOMNode *node, int64_t &nodes, size_t &sink) {
  sink += static_cast<size_t>(node->getNodeType());
  sink += NarrowLength(node->getNodeName());
  ++nodes;
  for (const DOMNode *child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
    WalkDirectFrom(child, nodes, sink);
}

void WalkBridge(benchmark::State &state, size_t bytes) {
  Session session;
  Check(state, session.Load(DocumentOf(bytes).text), "load failed");
  int64_t nodes = 0;
  for (auto _ : state) {
    Str name;
    // The session's own handle is not closed: it stands for the document.
    int32_t type = 0;
    ZEPGetNodeType(session, 0, &type);
    ZEPGetNodeName(session, 0, &name);
    ++nodes;
    uint64_t child = 0;
    ZEPGetFirstChild(session, 0, &child);
    while (child != 0) {
      WalkBridgeFrom(child, &name, nodes);
      uint64_t next = 0;
      ZEPGetNextSibling(child, 0, &next);
      ZEPNodeClose(child);
      child = next;
    }
  }
  state.SetItemsProcessed(nodes);
  state.counters["calls_per_item"] = 5;
}

void WalkDirect(benchmark::State &state, size_t bytes) {
  DirectParser parser;
  Check(state, parser.ParseString(DocumentOf(bytes).text), "parse failed");
  int64_t nodes = 0;
  size_t sink = 0;
  for (auto _ : state) WalkDirectFrom(parser.document, nodes, sink);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(nodes);
}

// ---- Building a document ---------------------------------------------------------------

constexpr int kBuildElements = 100000;

// The host's strings for the build, made once.
struct BuildTexts {
  std::vector<std::string> ids;
  BuildTexts() {
    ids.reserve(kBuildElements);
    for (int i = 0; i < kBuildElements; ++i) ids.push_back("e" + std::to_string(i));
  }
};
const BuildTexts &Texts() {
  static BuildTexts texts;
  return texts;
}

const char kBuildRoot[] = "<d:catalog xmlns:d=\"urn:example:catalog\"/>";

// Per element: create it, set two attributes, create a text node, append it
// to the element, append the element to the root, close both handles: eight
// exported calls.
void BuildBridge(benchmark::State &state) {
  const BuildTexts &texts = Texts();
  std::vector<Str> ids;
  ids.reserve(texts.ids.size());
  for (const std::string &id : texts.ids) ids.emplace_back(id);
  Str itemName("item"), idName("id"), kindName("kind"), kindValue("plain"), text("some text");
  Session session;
  for (auto _ : state) {
    Check(state, session.Load(kBuildRoot), "load failed");
    uint64_t root = 0;
    ZEPGetDocumentElement(session, 0, &root);
    for (int i = 0; i < kBuildElements; ++i) {
      uint64_t element = 0, content = 0;
      ZEPCreateElement(session, &itemName, &element);
      ZEPSetAttribute(element, &idName, &ids[static_cast<size_t>(i)]);
      ZEPSetAttribute(element, &kindName, &kindValue);
      ZEPCreateTextNode(session, &text, &content);
      ZEPAppendChild(element, content);
      ZEPAppendChild(root, element);
      ZEPNodeClose(content);
      ZEPNodeClose(element);
    }
    ZEPNodeClose(root);
  }
  state.SetItemsProcessed(state.iterations() * kBuildElements);
  state.counters["calls_per_item"] = 8;
}

// The same DOM calls, with every name and value converted from char text as
// the bridge converts the host's strings.
void BuildDirect(benchmark::State &state) {
  const BuildTexts &texts = Texts();
  DirectParser parser;
  for (auto _ : state) {
    Check(state, parser.ParseString(kBuildRoot), "parse failed");
    DOMDocument *document = parser.document;
    DOMElement *root = document->getDocumentElement();
    for (int i = 0; i < kBuildElements; ++i) {
      XMLCh *itemName = XMLString::transcode("item");
      DOMElement *element = document->createElement(itemName);
      XMLString::release(&itemName);
      XMLCh *idName = XMLString::transcode("id");
      XMLCh *id = XMLString::transcode(texts.ids[static_cast<size_t>(i)].c_str());
      element->setAttribute(idName, id);
      XMLString::release(&idName);
      XMLString::release(&id);
      XMLCh *kindName = XMLString::transcode("kind");
      XMLCh *kindValue = XMLString::transcode("plain");
      element->setAttribute(kindName, kindValue);
      XMLString::release(&kindName);
      XMLString::release(&kindValue);
      XMLCh *text = XMLString::transcode("some text");
      element->appendChild(document->createTextNode(text));
      XMLString::release(&text);
      root->appendChild(element);
    }
  }
  state.SetItemsProcessed(state.iterations() * kBuildElements);
}

// ---- Queries of the two-thread jobs -------------------------------------------------------

// Query i, in turn: a direct path with positions;
// an item searched by id inside its section; a section's items filtered by a
// namespaced attribute, to their codes; all items of one section (50 nodes).
// Every 100th query searches the whole document instead. Each selects at
// least one node.
std::string Query(int i, long items) {
  const long sections = items / bench::kItemsPerSection;
  const long item = 1 + (i * 104729L) % items;
  const long s = 1 + (item - 1) / bench::kItemsPerSection;
  char text[200];
  if (i % 100 == 99) {
    std::snprintf(text, sizeof text, "//x:raw[. = 'a < b && c > %ld']", 10 * (1 + (i * 7919L) % (items / 10)));
    return text;
  }
  switch (i % 4) {
    case 0: std::snprintf(text, sizeof text, "/d:catalog/d:section[%ld]/d:item[%d]/d:name", s, 1 + i % 50); break;
    case 1: std::snprintf(text, sizeof text, "/d:catalog/d:section[@id='s%ld']//d:item[@id='i%ld']", s, item); break;
    case 2:
      std::snprintf(text, sizeof text, "/d:catalog/d:section[@id='s%ld']/d:item[@x:rank='%d']/@code", s, i % 7);
      break;
    default: std::snprintf(text, sizeof text, "/d:catalog/d:section[%ld]/d:item", 1 + (i * 7919L) % sections); break;
  }
  return text;
}

long ItemsOf(const std::string &text) {
  long n = 0;
  for (size_t at = text.find("<d:item "); at != std::string::npos; at = text.find("<d:item ", at + 1)) ++n;
  return n;
}

constexpr int kQueries = 20;

// The host's strings for the queries, made once.
struct Queries {
  std::vector<std::string> text;
  explicit Queries(size_t bytes) {
    long items = ItemsOf(DocumentOf(bytes).text);
    for (int i = 0; i < kQueries; ++i) text.push_back(Query(i, items));
  }
};

// ---- Two host threads -----------------------------------------------------------------------

// One unit of a host's work on its own document: load the 50 KB text, walk
// every node (when `walk`), run 20 queries, serialize.
void MixedBridge(benchmark::State &state, bool walk) {
  const TestDocument &doc = DocumentOf(k50KB);
  Queries q(k50KB);
  std::vector<Str> expressions;
  for (const std::string &text : q.text) expressions.emplace_back(text);
  Str xml(doc.text);
  Session session;
  for (auto _ : state) {
    Str errors, exc, name, out, error;
    Check(state, ZEPLoadString(session, &xml, &errors, &exc) == 0, "load failed");
    if (walk) {
      int64_t nodes = 0;
      uint64_t root = 0;
      ZEPGetDocumentElement(session, 0, &root);
      WalkBridgeFrom(root, &name, nodes);
      ZEPNodeClose(root);
    }
    for (Str &e : expressions) {
      Arr found;
      XPathEvaluateContextToNodeArray(session, &e, &found, &error);
      for (uint32_t k = 0; k < CountOf(found); ++k) ZEPNodeClose(ItemOf(found, k));
    }
    ZEPGetXML(session, &out);
  }
  state.SetItemsProcessed(state.iterations());
}

// The same with direct calls. XPath on the Xerces tree needs an engine, and
// the direct one is libxml2's: the queries run on libxml2's own parse of the
// same text, made in the job, as a host without the bridge would do.
void MixedDirect(benchmark::State &state, bool walk) {
  const TestDocument &doc = DocumentOf(k50KB);
  Queries q(k50KB);
  DirectParser parser;
  size_t sink = 0;
  for (auto _ : state) {
    Check(state, parser.ParseString(doc.text), "parse failed");
    DOMDocument *document = parser.document;
    int64_t nodes = 0;
    if (walk) WalkDirectFrom(document->getDocumentElement(), nodes, sink);
    {
      xmlDocPtr tree = xmlReadMemory(doc.text.data(), static_cast<int>(doc.text.size()), "catalog.xml", nullptr, 0);
      xmlXPathContextPtr context = xmlXPathNewContext(tree);
      xmlXPathRegisterNs(context, BAD_CAST "d", BAD_CAST "urn:example:catalog");
      xmlXPathRegisterNs(context, BAD_CAST "x", BAD_CAST "urn:example:extra");
      for (const std::string &text : q.text) {
        context->node = xmlDocGetRootElement(tree);
        xmlXPathObjectPtr result = xmlXPathEval(BAD_CAST text.c_str(), context);
        if (result != nullptr && result->nodesetval != nullptr) sink += static_cast<size_t>(result->nodesetval->nodeNr);
        xmlXPathFreeObject(result);
      }
      xmlXPathFreeContext(context);
      xmlFreeDoc(tree);
    }
    DOMImplementationLS *implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    DOMLSSerializer *writer = implementation->createLSSerializer();
    DOMLSOutput *output = implementation->createLSOutput();
    MemBufFormatTarget target(1023, XMLPlatformUtils::fgMemoryManager);
    output->setByteStream(&target);
    output->setEncoding(document->getXmlEncoding());
    writer->write(document, output);
    sink += target.getLen();
    output->release();
    writer->release();
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations());
}

// ---- Registration -----------------------------------------------------------------------------

struct Sized {
  size_t bytes;
  int repetitions;
  int iterations;  // 0: let the library choose
};

benchmark::internal::Benchmark *Tune(benchmark::internal::Benchmark *b, const Sized &s) {
  b->Unit(benchmark::kMillisecond)->Repetitions(s.repetitions)->ReportAggregatesOnly(false);
  if (s.iterations > 0) b->Iterations(s.iterations);
  return b;
}

void RegisterAll(bool quick) {
  using benchmark::RegisterBenchmark;
  std::vector<Sized> io = {{k50KB, 15, 100}, {k5MB, 11, 2}, {k50MB, 7, 1}};
  std::vector<Sized> walk = {{k50KB, 15, 100}, {k5MB, 7, 2}};
  if (quick) {
    io = {{k50KB, 2, 0}, {k5MB, 2, 2}};
    walk = {{k50KB, 2, 0}};
  }
  for (const Sized &s : io) {
    const std::string size = bench::SizeName(s.bytes);
    const size_t bytes = s.bytes;
    Tune(RegisterBenchmark(("parse_file/bridge/" + size).c_str(), [bytes](benchmark::State &st) { ParseFileBridge(st, bytes); }), s);
    Tune(RegisterBenchmark(("parse_file/direct/" + size).c_str(), [bytes](benchmark::State &st) { ParseFileDirect(st, bytes); }), s);
    Tune(RegisterBenchmark(("parse_string/bridge/" + size).c_str(), [bytes](benchmark::State &st) { ParseStringBridge(st, bytes); }), s);
    Tune(RegisterBenchmark(("parse_string/direct/" + size).c_str(), [bytes](benchmark::State &st) { ParseStringDirect(st, bytes); }), s);
    for (bool pretty : {false, true}) {
      const std::string job = pretty ? "serialize_pretty/" : "serialize/";
      Tune(RegisterBenchmark((job + "bridge/" + size).c_str(), [bytes, pretty](benchmark::State &st) { SerializeBridge(st, bytes, pretty); }), s);
      Tune(RegisterBenchmark((job + "direct/" + size).c_str(), [bytes, pretty](benchmark::State &st) { SerializeDirect(st, bytes, pretty); }), s);
    }
  }
  for (const Sized &s : walk) {
    const size_t bytes = s.bytes;
    const std::string size = bench::SizeName(s.bytes);
    Tune(RegisterBenchmark(("walk/bridge/" + size).c_str(), [bytes](benchmark::State &st) { WalkBridge(st, bytes); }), s);
    Tune(RegisterBenchmark(("walk/direct/" + size).c_str(), [bytes](benchmark::State &st) { WalkDirect(st, bytes); }), s);
  }
  const Sized build{0, quick ? 2 : 5, quick ? 1 : 2};
  Tune(RegisterBenchmark("build/bridge/100000", BuildBridge), build);
  Tune(RegisterBenchmark("build/direct/100000", BuildDirect), build);

  for (bool walk : {true, false}) {
    const std::string job = walk ? "threads/" : "threads_nowalk/";
    for (int threads : {1, 2}) {
      RegisterBenchmark((job + "bridge/50KB").c_str(), [walk](benchmark::State &st) { MixedBridge(st, walk); })
          ->Threads(threads)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(quick ? 0.3 : 1.5)->Repetitions(quick ? 1 : 5);
      RegisterBenchmark((job + "direct/50KB").c_str(), [walk](benchmark::State &st) { MixedDirect(st, walk); })
          ->Threads(threads)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(quick ? 0.3 : 1.5)->Repetitions(quick ? 1 : 5);
    }
  }
}

// The runtime's handle, for the override and the TLS slot.
void *RuntimeModule() {
  void *module = dlopen("libqxrt.so", RTLD_LAZY | RTLD_NOLOAD);
  if (module == nullptr) {
    std::fprintf(stderr, "libqxrt.so is not loaded\n");
    std::exit(2);
  }
  return module;
}

}  // namespace

int main(int argc, char **argv) {
  std::string discovery = "override";
  bool quick = false;
  std::vector<char *> rest;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg.rfind("--discovery=", 0) == 0)
      discovery = arg.substr(12);
    else if (arg == "--quick")
      quick = true;
    else
      rest.push_back(argv[i]);
  }
  if (discovery == "override") {
    SetQXRTModule(RuntimeModule());
  } else if (discovery == "tls") {
    pthread_key_create(&gRuntimeSlot, nullptr);
    gRuntimeForSlot = RuntimeModule();
    EnterHostThread();
    SetQXRTTLSIndex(static_cast<uint32_t>(gRuntimeSlot));
  } else if (discovery != "probe") {
    std::fprintf(stderr, "--discovery=override|probe|tls\n");
    return 2;
  }

  char dir[] = "/tmp/dazirazi-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 2;
  gTempDir = dir;

  XMLPlatformUtils::Initialize();
  xmlInitParser();

  RegisterAll(quick);
  RegisterXPathJobs(quick);
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  ReleaseXPathDocuments();
  xmlCleanupParser();
  std::string cleanup = "rm -rf '" + gTempDir + "'";
  if (std::system(cleanup.c_str()) != 0) return 1;
  return 0;
}
