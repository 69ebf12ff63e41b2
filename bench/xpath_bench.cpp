// XPath through the library's exports against libxml2 on the same text.
//
// For each query class, on the 5 MB and 50 MB catalogs, in three states:
//   warm    the same query repeated on an unchanged document;
//   load    the first query on a document loaded just before (the load is
//           not timed);
//   change  the query right after one attribute of an item was set (the
//           change is not timed; its own cost is kept as a counter).
// Names are "xpath_<class>_<state>/<side>/<size>", side "engine" (the
// exports, as a host calls them: XPathEvaluateContextToNodeArray from the
// session, every handle received closed and the host array freed) or
// "libxml2" (xmlXPathEval with the prefixes registered on a context, from the
// document element, on the text parsed by xmlReadMemory, the result freed).
//
// Each benchmark runs one iteration per repetition and reports, as manual
// time, the CPU time of the calling thread per query, of that repetition's
// timed queries only: a batch of about 50 ms of queries (one query when one
// takes longer), timed as a whole. The change state times the batch of
// change and query pairs and subtracts a batch of the same changes alone.
// Reading the thread's CPU clock costs about a microsecond on this machine,
// which the figures do not include (it is measured at the start). The
// heap in use (mallinfo2) is taken before and after the timed queries, and,
// for the load state, before and after loading, so that the table can set
// what a query leaves behind against what the document itself takes.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include "host.h"

namespace bench {

namespace {

struct QueryClass {
  const char *name;
  const char *text;
};

// One of each kind of query a host makes; each selects something in both
// documents.
const QueryClass kClasses[] = {
    {"path", "/d:catalog/d:section[17]/d:item[3]/d:name"},
    {"name", "//d:note"},
    {"attribute", "//d:item[@code='C042']"},
    {"number", "//d:item[@price > 95]"},
    {"string", "//d:name[contains(., '4242')]"},
    {"reverse", "//d:item[@id='i500']/preceding-sibling::d:item[1]"},
    {"union", "//d:name | //d:note"},
    {"text", "//*[text()='Item number 4242']"},
};

const char kFirstItem[] = "/d:catalog/d:section[1]/d:item[1]";

// CPU seconds of the calling thread.
double Now() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// What reading the clock twice adds to a timed section: the least of many.
double ClockCost() {
  static const double cost = [] {
    double least = 1;
    for (int i = 0; i < 1000; ++i) {
      const double start = Now();
      least = std::min(least, Now() - start);
    }
    return least;
  }();
  return cost;
}

// Bytes of heap in use, small blocks and mapped ones.
double HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd);
}

// An expression as both sides take it.
struct Expression {
  std::string text;
  Str host;
  explicit Expression(const std::string &t) : text(t), host(t) {}
};

// ---- The library, through its exports -------------------------------------------

class EngineDocument {
 public:
  bool Load(const std::string &text) { return session_.Load(text); }

  // The number of nodes selected, or -1 on failure.
  int64_t Query(Expression &e) {
    Arr nodes;
    Str error;
    if (XPathEvaluateContextToNodeArray(session_, &e.host, &nodes, &error) != 0) return -1;
    const uint32_t count = CountOf(nodes);
    for (uint32_t k = 0; k < count; ++k) ZEPNodeClose(ItemOf(nodes, k));
    return count;
  }

  // Sets the price of the first item, to one of two values in turn.
  void Change(int i) {
    if (item_ == 0) {
      Str path(kFirstItem), error;
      int32_t found = 0;
      XPathEvaluateContextToNode(session_, &path, &item_, &found, &error);
    }
    ZEPSetAttribute(item_, &priceName_, i % 2 == 0 ? &priceA_ : &priceB_);
  }

  ~EngineDocument() {
    if (item_ != 0) ZEPNodeClose(item_);
  }

 private:
  Session session_;
  uint64_t item_ = 0;
  Str priceName_{std::string("price")}, priceA_{std::string("12.50")}, priceB_{std::string("12.75")};
};

// ---- libxml2 -------------------------------------------------------------------------

class LibxmlDocument {
 public:
  LibxmlDocument() = default;
  LibxmlDocument(const LibxmlDocument &) = delete;
  LibxmlDocument &operator=(const LibxmlDocument &) = delete;
  ~LibxmlDocument() {
    if (context_ != nullptr) xmlXPathFreeContext(context_);
    if (document_ != nullptr) xmlFreeDoc(document_);
  }

  bool Load(const std::string &text) {
    document_ = xmlReadMemory(text.data(), static_cast<int>(text.size()), "catalog.xml", nullptr, 0);
    return document_ != nullptr;
  }

  // The context is made by the first query, as a host makes it for a new
  // document: the prefixes registered, the document element as context node.
  int64_t Query(Expression &e) {
    if (context_ == nullptr) {
      context_ = xmlXPathNewContext(document_);
      xmlXPathRegisterNs(context_, BAD_CAST "d", BAD_CAST "urn:example:catalog");
      xmlXPathRegisterNs(context_, BAD_CAST "x", BAD_CAST "urn:example:extra");
    }
    context_->node = xmlDocGetRootElement(document_);
    xmlXPathObjectPtr result = xmlXPathEval(BAD_CAST e.text.c_str(), context_);
    if (result == nullptr || result->type != XPATH_NODESET) {
      xmlXPathFreeObject(result);
      return -1;
    }
    const int64_t count = result->nodesetval != nullptr ? result->nodesetval->nodeNr : 0;
    xmlXPathFreeObject(result);
    return count;
  }

  void Change(int i) {
    if (item_ == nullptr) {
      Expression first(kFirstItem);
      Query(first);  // makes the context
      context_->node = xmlDocGetRootElement(document_);
      xmlXPathObjectPtr result = xmlXPathEval(BAD_CAST kFirstItem, context_);
      if (result != nullptr && result->nodesetval != nullptr && result->nodesetval->nodeNr > 0)
        item_ = result->nodesetval->nodeTab[0];
      xmlXPathFreeObject(result);
    }
    xmlSetProp(item_, BAD_CAST "price", BAD_CAST(i % 2 == 0 ? "12.50" : "12.75"));
  }

 private:
  xmlDocPtr document_ = nullptr;
  xmlXPathContextPtr context_ = nullptr;
  xmlNodePtr item_ = nullptr;
};

// ---- Jobs ------------------------------------------------------------------------------

// The documents of the warm and change states, loaded once per side and size
// and kept until ReleaseXPathDocuments.
template <class Document>
std::map<size_t, std::unique_ptr<Document>> &KeptDocuments() {
  static std::map<size_t, std::unique_ptr<Document>> kept;
  return kept;
}

template <class Document>
Document *Kept(size_t bytes) {
  auto &slot = KeptDocuments<Document>()[bytes];
  if (!slot) {
    slot = std::make_unique<Document>();
    if (!slot->Load(DocumentOf(bytes).text)) slot.reset();
  }
  return slot.get();
}

// How many queries a repetition times: about 50 ms of them, at least one.
int BatchFor(double seconds, int most) {
  if (!(seconds > 0)) return 1;
  return std::clamp(static_cast<int>(0.05 / seconds), 1, most);
}

enum class Phase { Warm, Load, Change };

template <class Document>
void Job(benchmark::State &state, Phase phase, size_t bytes, const char *text) {
  EnterHostThread();
  Expression expression(text);
  const std::string &xml = DocumentOf(bytes).text;
  std::unique_ptr<Document> fresh;
  Document *document = nullptr;
  double docHeap = 0;
  if (phase == Phase::Load) {
    const double before = HeapInUse();
    fresh = std::make_unique<Document>();
    if (!fresh->Load(xml)) {
      state.SkipWithError("load failed");
      return;
    }
    docHeap = HeapInUse() - before;
    document = fresh.get();
  } else {
    document = Kept<Document>(bytes);
    if (document == nullptr) {
      state.SkipWithError("load failed");
      return;
    }
  }

  int64_t selected = 0;
  int batch = 1;
  if (phase != Phase::Load) {
    const double start = Now();
    selected = document->Query(expression);  // warms up
    batch = BatchFor(Now() - start, phase == Phase::Warm ? 2000 : 200);
  }
  double changeSeconds = 0;
  const double clock = ClockCost();
  const double heapBefore = HeapInUse();
  for (auto _ : state) {
    double timed = 0;
    if (phase == Phase::Change) {
      // The changes alone, then each change followed by the query.
      double start = Now();
      for (int i = 0; i < batch; ++i) document->Change(i);
      changeSeconds = Now() - start - clock;
      start = Now();
      for (int i = 0; i < batch; ++i) {
        document->Change(i);
        selected = document->Query(expression);
      }
      timed = Now() - start - clock - changeSeconds;
    } else {
      const double start = Now();
      for (int i = 0; i < batch; ++i) selected = document->Query(expression);
      timed = Now() - start - clock;
    }
    state.SetIterationTime(std::max(timed, 0.0) / batch);
  }
  const double heapAfter = HeapInUse();
  if (selected < 0) state.SkipWithError("query failed");

  state.counters["selected"] = static_cast<double>(selected);
  state.counters["batch"] = batch;
  state.counters["heap_before"] = heapBefore;
  state.counters["heap_after"] = heapAfter;
  if (phase == Phase::Load) state.counters["heap_document"] = docHeap;
  if (phase == Phase::Change) state.counters["change_seconds"] = changeSeconds / batch;
}

}  // namespace

void RegisterXPathJobs(bool quick) {
  struct Sized {
    size_t bytes;
    int repetitions;  // warm and change
    int loads;        // repetitions of the load state
  };
  std::vector<Sized> sizes = {{k5MB, 5, 5}, {k50MB, 3, 3}};
  if (quick) sizes = {{k5MB, 2, 2}};
  const std::pair<Phase, const char *> phases[] = {
      {Phase::Warm, "warm"}, {Phase::Load, "load"}, {Phase::Change, "change"}};
  for (const Sized &s : sizes) {
    const std::string size = SizeName(s.bytes);
    const size_t bytes = s.bytes;
    for (const QueryClass &q : kClasses) {
      for (const auto &[phase, phaseName] : phases) {
        const std::string job = std::string("xpath_") + q.name + "_" + phaseName;
        const int repetitions = phase == Phase::Load ? s.loads : s.repetitions;
        const char *text = q.text;
        const Phase p = phase;
        auto tune = [](benchmark::internal::Benchmark *b, int n) {
          b->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(1)->Repetitions(n)->ReportAggregatesOnly(false);
        };
        tune(benchmark::RegisterBenchmark((job + "/engine/" + size).c_str(),
                                          [=](benchmark::State &st) { Job<EngineDocument>(st, p, bytes, text); }),
             repetitions);
        // libxml2 merges the two halves of this union in time that grows
        // with the product of their sizes: seconds at 5 MB; at 50 MB one
        // query did not finish in nine minutes. It is not run there.
        if (std::string(q.name) == "union" && bytes >= k50MB) continue;
        tune(benchmark::RegisterBenchmark((job + "/libxml2/" + size).c_str(),
                                          [=](benchmark::State &st) { Job<LibxmlDocument>(st, p, bytes, text); }),
             repetitions);
      }
    }
  }
}

void ReleaseXPathDocuments() {
  KeptDocuments<EngineDocument>().clear();
  KeptDocuments<LibxmlDocument>().clear();
}

}  // namespace bench
