// Out of host memory: every export, in a typical call, meets a host runtime
// that refuses the N-th allocation or resize, for every N the call reaches.
// The call must end in a status (a host status or DZ_E_FAILURE, unless the
// function documents another for the case), leave its outputs in their
// failure state, leave no host block behind, misuse nothing, and leave the
// registry as it was: every handle held before still resolves and retires at
// its one close, and the sessions' numbers are the next ones handed out again.
//
// One row per export: a lambda that sets up what the call needs and makes it
// through Env::Call, which arms the failure. Rows run once with null output
// variables and once with variables that already hold a block.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support.h"

namespace {

// Provides one XML document containing a DOCTYPE with an ID attribute declaration, a notation, an
// unparsed entity, namespaced names, and one node of each common kind, so every row finds its
// target among handles Env obtains before any failure is armed. Each iteration builds an Env with
// a failure point, runs one row, and destroys the Env, whose destructor closes what the row kept
// and checks the held handles and session numbers. The test loop then compares live block and path
// counts with a baseline. Env::Call alone arms the failure, and the Expect* helpers read
// Env::failed afterwards to choose between success and failure checks.
const char kDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE r PUBLIC "pub-r" "sys-r" [
<!ATTLIST e id ID #IMPLIED>
<!NOTATION gif PUBLIC "pub-gif" "sys-gif">
<!ENTITY pic PUBLIC "pub-pic" "pic.gif" NDATA gif>
]>
<r xmlns:p="urn:p"><e id="i1" a="1" p:b="2">text<![CDATA[cd]]></e><!--c--><?pi data?><p:f/></r>)";

const char kStale[] = "stale";  // what a pre-filled string output holds
// After a failed call, ExpectNodes expects a pre-filled array still to report this count, with
// every item 0.
constexpr uint32_t kStaleCount = 2;  // items of a pre-filled array output

// Selects the probe Resolves uses for a held handle, and the close the Env destructor applies to
// it.
enum class Kind { Node, List, Map, Implementation };

// Whether a handle still names a usable object of its kind.
bool Resolves(uint64_t h, Kind kind) {
  int32_t length = 0;
  uint8_t flag = 0;
  // any stays null and is passed as the version to HasFeature.
  th::Str core("Core"), any;
  switch (kind) {
    case Kind::Node: return ZEPGetNodeType(h, 0, &length) == 0;
    case Kind::List: return ZEPGetListLength(h, 0, &length) == 0;
    case Kind::Map: return ZEPGetNamedNodeMapLength(h, 0, &length) == 0;
    case Kind::Implementation: return ZEPHasFeature(h, &flag, &core, &any) == 0;
  }
  // Reached only for a value outside the four enumerators.
  return false;
}

// Per-iteration fixture. It opens two sessions and loads kDocument into s. It records every handle
// it needs in held_, and every handle a row creates in kept_. It arms the injected failure only
// inside Call, and checks the registry in its destructor.
class Env {
 public:
  // Setup runs before any failure is armed, so none of its allocations can fail and none count
  // towards allocs.
  Env(const std::string &dir, bool prefill, int64_t failAt) : dir(dir), prefill(prefill), failAt_(failAt) {
    EXPECT_EQ(ZEPDocumentOpen(0, &s), 0);
    EXPECT_EQ(ZEPDocumentOpen(0, &t), 0);
    uint8_t on = 1, off = 0;
    // Namespaces on so p:f and p:b split into prefix, local name and URI. External DTD loading off
    // so the parse does not try to read the system identifier "sys-r".
    ZEPSetDoNamespaces(s, 0, &on);
    ZEPSetLoadExternalDTD(s, 0, &off);
    th::Str xml(kDocument), errors, exception;
    EXPECT_EQ(ZEPLoadString(s, &xml, &errors, &exception), 0) << errors.text() << exception.text();
    // Every Hold call reads out_, which the navigation call in its argument has just written.
    root = Hold(ZEPGetDocumentElement(s, 0, &out_), Kind::Node);
    e = Hold(ZEPGetFirstChild(root, 0, &out_), Kind::Node);
    text = Hold(ZEPGetFirstChild(e, 0, &out_), Kind::Node);
    cdata = Hold(ZEPGetNextSibling(text, 0, &out_), Kind::Node);
    comment = Hold(ZEPGetNextSibling(e, 0, &out_), Kind::Node);
    pi = Hold(ZEPGetNextSibling(comment, 0, &out_), Kind::Node);
    f = Hold(ZEPGetLastChild(root, 0, &out_), Kind::Node);
    doctype = Hold(ZEPGetDocType(s, 0, &out_), Kind::Node);
    th::Str a("a"), picName("pic"), gifName("gif");
    // The attribute a="1" of <e>.
    attr = Hold(ZEPGetAttributeNode(e, &a, &out_), Kind::Node);
    // The map of <e>'s three attributes (id, a, p:b) and the list of <r>'s four children (e,
    // comment, pi, p:f).
    attrs = Hold(ZEPGetAttributes(e, 0, &out_), Kind::Map);
    kids = Hold(ZEPGetChildNodeList(root, 0, &out_), Kind::List);
    entities = Hold(ZEPGetEntities(doctype, 0, &out_), Kind::Map);
    notations = Hold(ZEPGetNotations(doctype, 0, &out_), Kind::Map);
    // The unparsed entity pic and the notation gif, looked up by name in the doctype's maps.
    pic = Hold(ZEPGetNamedItem(entities, &picName, &out_), Kind::Node);
    gif = Hold(ZEPGetNamedItem(notations, &gifName, &out_), Kind::Node);
    impl = Hold(ZEPGetImplementation(s, 0, &out_), Kind::Implementation);
  }

  // Everything the row kept is closed; then each held handle must resolve,
  // and retire at its one close, when the failure was injected; last the two
  // sessions, whose numbers must then be the next two handed out.
  ~Env() {
    // Newest first, so a handle is closed before anything kept earlier than it.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) it->second(it->first);
    for (const auto &[h, kind] : held_) {
      // Checked only after an injected failure, because that is when the registry must be exactly
      // as before. A successful row may legitimately have changed the tree.
      if (failed) {
        EXPECT_TRUE(Resolves(h, kind)) << "held handle " << h << " lost";
      }
      (kind == Kind::Node ? ZEPNodeClose : ZEPNodeListClose)(h);
      // One close must retire the handle. If it still resolves, the failed call left an extra
      // reference behind.
      if (failed) {
        EXPECT_FALSE(Resolves(h, kind)) << "held handle " << h << " gained a reference";
      }
    }
    // The spare session is closed first, then the loaded one. Reopening two must hand back s's
    // number and then t's, which fails if a reference to either session survived.
    ZEPDocumentClose(t);
    ZEPDocumentClose(s);
    uint64_t first = 0, second = 0;
    EXPECT_EQ(ZEPDocumentOpen(0, &first), 0);
    EXPECT_EQ(ZEPDocumentOpen(0, &second), 0);
    EXPECT_EQ(first, s) << "a reference to the session was left behind";
    EXPECT_EQ(second, t) << "a reference to the spare session was left behind";
    ZEPDocumentClose(first);
    ZEPDocumentClose(second);
  }

  // Makes the call with the failure armed; records how many allocations it
  // made and whether the injected failure was among them.
  int32_t Call(const std::function<int32_t()> &call) {
    // Counted just before arming, so allocs covers only the call itself.
    const int64_t before = QxAllocCount();
    // The failure point applies to this call alone and is disarmed right after it, so the checks
    // that follow can allocate freely.
    QxFailAfter(failAt_);
    const int32_t status = call();
    QxFailAfter(0);
    allocs = QxAllocCount() - before;
    // The injected failure counts only if the call reached it. Example: with failAt_ 3, a call
    // making 2 allocations leaves failed false; making 3 or more sets it. With failAt_ 0, failed
    // is never set.
    failed = failAt_ > 0 && allocs >= failAt_;
    return status;
  }

  // ---- Checks of the common shapes ----

  // The status of a call whose success status is `ok`: after a failed
  // allocation, a host status or DZ_E_FAILURE.
  void ExpectStatus(int32_t status, int32_t ok = 0) {
    // A host status is positive.
    if (failed)
      EXPECT_TRUE(status > 0 || status == DZ_E_FAILURE) << "status " << status;
    else
      EXPECT_EQ(status, ok);
  }

  // A string output: `expected` on success; freed and null on failure.
  void ExpectString(const std::function<int32_t(HostString *)> &call, const std::string &expected) {
    // Starts null. Prefill may give it a stale block, and a failed call must free it and leave it
    // null.
    th::Str out;
    Prefill(out);
    ExpectStatus(Call([&] { return call(&out); }));
    if (failed)
      EXPECT_TRUE(out.null()) << out.text();
    else
      EXPECT_EQ(out.text(), expected);
  }

  // An array of new handles: `count` of them on success; on failure nothing
  // registered and the variable as it was (XPath: a block emptied).
  void ExpectNodes(const std::function<int32_t(HostArray *)> &call, uint32_t count, bool emptied = false) {
    th::Arr out;
    Prefill(out);
    const int32_t status = Call([&] { return call(&out); });
    ExpectStatus(status);
    // On success every returned handle is kept for closing. On failure the checks depend on
    // whether the array was pre-filled, and on whether the row declared the block emptied.
    if (!failed) {
      EXPECT_EQ(out.count(), count);
      for (uint64_t h : out.items()) Keep(h);
    } else if (prefill) {
      EXPECT_EQ(out.count(), emptied ? 0u : kStaleCount);
      for (uint64_t h : out.items()) EXPECT_EQ(h, 0u);
    } else {
      EXPECT_TRUE(out.null());
    }
  }

  // A call that succeeds and hands out a handle, kept and closed at the end.
  void ExpectHandle(const std::function<int32_t(uint64_t *)> &call, void (*close)(uint64_t) = ZEPNodeClose) {
    // Used only by rows marked as not allocating. Their clean run has allocs 0, so the loop never
    // injects a failure and a non-zero handle is always expected.
    uint64_t out = 0;
    ExpectStatus(Call([&] { return call(&out); }));
    EXPECT_NE(out, 0u);
    Keep(out, close);
  }

  void ExpectOk(const std::function<int32_t()> &call) { ExpectStatus(Call(call)); }

  // ---- Outputs and handles ----

  void Prefill(th::Str &out) {
    // Writes a host block holding kStale straight into the variable, so the call sees an output
    // that already holds a block.
    if (prefill) *&out = QxStringMake(kStale, -1);
  }
  void Prefill(th::Arr &out) {
    if (prefill) *&out = QxArrayMake(kStaleCount);
  }
  // A string output is as the host left it: null, or the pre-filled text.
  void ExpectUntouched(const th::Str &out) {
    // With pre-filling the stale text must survive; without it the variable must still be null.
    if (prefill)
      EXPECT_EQ(out.text(), kStale);
    else
      EXPECT_TRUE(out.null());
  }
  // Closes a handle at the end (before the held ones).
  uint64_t Keep(uint64_t h, void (*close)(uint64_t) = ZEPNodeClose) {
    // Zero is skipped so rows can keep an output that stayed empty, as ZEPLoadFile does after a
    // failed load.
    if (h != 0) kept_.emplace_back(h, close);
    return h;
  }
  // A new node of the loaded document, free-standing, closed at the end.
  uint64_t NewElement(const char *name) {
    // Kept at once, so the element is closed at the end whether or not the row puts it into the
    // tree.
    th::Str text(name);
    uint64_t h = 0;
    EXPECT_EQ(ZEPCreateElement(s, &text, &h), 0);
    return Keep(h);
  }
  // A file path under the test's directory, unique to this call.
  std::string NewPath(const char *base) {
    // Static, so the count runs across all Env instances and iterations. A file left by an earlier
    // iteration can never make a failed save look as if it wrote.
    static int counter = 0;
    return dir + "/" + base + "-" + std::to_string(++counter) + ".xml";
  }

  // Public so rows can pass these handles straight to the exports.
  uint64_t s = 0, t = 0;  // the loaded session, and a spare empty one
  uint64_t root = 0, e = 0, text = 0, cdata = 0, comment = 0, pi = 0, f = 0, doctype = 0, attr = 0, attrs = 0,
           kids = 0, entities = 0, notations = 0, pic = 0, gif = 0, impl = 0;
  const std::string dir;
  const bool prefill;
  // Both are written by Call. The Expect* helpers and the test loop read them.
  int64_t allocs = 0;
  bool failed = false;

 private:
  // Records the handle with its kind for the destructor's checks, and returns it for the named
  // field.
  uint64_t Hold(int32_t status, Kind kind) {
    EXPECT_EQ(status, 0);
    EXPECT_NE(out_, 0u);
    held_.emplace_back(out_, kind);
    return out_;
  }

  int64_t failAt_;
  // Scratch output shared by every Hold call in the constructor.
  uint64_t out_ = 0;
  // Handles obtained during setup: each is checked and closed once in the destructor.
  std::vector<std::pair<uint64_t, Kind>> held_;
  // Handles a row created, with the function that closes each; they are closed before the held
  // ones.
  std::vector<std::pair<uint64_t, void (*)(uint64_t)>> kept_;
};

// A load or replacement that reports parse errors: the status stays
// DZ_E_PARSE, the messages are what could be stored (nothing, when the host
// could not take them), never text of an earlier call; the exception text is
// left as it was.
void ExpectParseErrors(Env &v, const std::function<int32_t(HostString *, HostString *)> &call) {
  th::Str errors, exception;
  v.Prefill(errors);
  v.Prefill(exception);
  // The parse error status must come through unchanged whether or not an allocation failed.
  EXPECT_EQ(v.Call([&] { return call(&errors, &exception); }), DZ_E_PARSE);
  if (v.failed)
    EXPECT_EQ(errors.text(), "");
  else
    EXPECT_EQ(errors.text().rfind("Line ", 0), 0u) << errors.text();
  v.ExpectUntouched(exception);
}

// An XPath expression with a syntax error: DZ_XPATH_SYNTAX whatever the host
// could store; the message when it could, else a null variable.
void ExpectSyntaxError(Env &v, const std::function<int32_t(HostString *, HostString *)> &call) {
  // "//[" is a syntax error; only the message's storage can fail.
  th::Str expression("//["), error;
  v.Prefill(error);
  EXPECT_EQ(v.Call([&] { return call(&expression, &error); }), DZ_XPATH_SYNTAX);
  if (v.failed)
    EXPECT_TRUE(error.null());
  else
    EXPECT_FALSE(error.text().empty());
}

// One table entry: the export it covers, whether its clean run allocates, and a body that sets up
// and calls through Env.
struct Row {
  const char *name;
  bool allocates;  // whether a typical call allocates host memory at all
  std::function<void(Env &)> run;
};

// Shorthands for rows.
#define S(name, text) th::Str name(text)

const std::vector<Row> &Rows() {
  // Built on the first call and reused for both passes of the test loop.
  static const std::vector<Row> rows = {
      // ---- Sessions and closes ----
      {"ZEPDocumentOpen", false, [](Env &v) {
         v.ExpectHandle([](uint64_t *o) { return ZEPDocumentOpen(0, o); }, ZEPDocumentClose);
       }},
      {"ZEPDocumentClose", false, [](Env &v) {
         // Opened outside Call, so only the close is measured.
         uint64_t h = 0;
         ZEPDocumentOpen(0, &h);
         v.ExpectOk([&] { ZEPDocumentClose(h); return 0; });
       }},
      {"ZEPNodeClose", false, [](Env &v) {
         uint64_t h = v.NewElement("x");
         ZEPAppendChild(v.root, h);  // in the tree: the close only drops the reference
         v.ExpectOk([&] { ZEPNodeClose(h); return 0; });
         ZEPGetLastChild(v.root, 0, &h);
         v.Keep(h);
       }},
      {"ZEPNodeListClose", false, [](Env &v) {
         uint64_t h = 0;
         // The list is closed inside the measured call, so it is not kept.
         ZEPGetChildNodeList(v.e, 0, &h);
         v.ExpectOk([&] { ZEPNodeListClose(h); return 0; });
       }},
      {"ZEPNamedNodeMapClose", false, [](Env &v) {
         uint64_t h = 0;
         ZEPGetAttributes(v.f, 0, &h);
         v.ExpectOk([&] { ZEPNamedNodeMapClose(h); return 0; });
       }},
      {"ZEPImplementationClose", false, [](Env &v) {
         uint64_t h = 0;
         ZEPGetImplementation(v.t, 0, &h);  // a second reference to the held handle
         v.ExpectOk([&] { ZEPImplementationClose(h); return 0; });
       }},

      // ---- Loading and parser options ----
      {"ZEPLoadFile", true, [](Env &v) {
         // good.xml is written by the test before the loop.
         th::Path path(v.dir + "/good.xml");
         th::Str errors, exception;
         v.Prefill(errors);
         v.Prefill(exception);
         v.ExpectStatus(v.Call([&] { return ZEPLoadFile(v.t, path, &errors, &exception); }));
         uint64_t element = 0;
         ZEPGetDocumentElement(v.t, 0, &element);
         EXPECT_EQ(element != 0, !v.failed);  // a failed load leaves the document alone
         v.Keep(element);
         // A successful load stores no error text; a failed one leaves the pre-filled text as it
         // was.
         if (v.failed) {
           v.ExpectUntouched(errors);
         } else {
           EXPECT_TRUE(errors.null());
         }
         v.ExpectUntouched(exception);
       }},
      {"ZEPLoadFile errors", true, [](Env &v) {
         th::Path path(v.dir + "/bad.xml");
         th::Str errors, exception;
         v.Prefill(errors);
         v.Prefill(exception);
         const int32_t status = v.Call([&] { return ZEPLoadFile(v.t, path, &errors, &exception); });
         // The path is converted first: failing that is a plain failure.
         if (status == DZ_E_FAILURE) {
           EXPECT_TRUE(v.failed);
           v.ExpectUntouched(errors);
         } else {
           EXPECT_EQ(status, DZ_E_PARSE);
           // The messages are empty exactly when the failure was injected after path conversion.
           EXPECT_EQ(errors.text().empty(), v.failed) << errors.text();
         }
         v.ExpectUntouched(exception);
       }},
      {"ZEPLoadString", false, [](Env &v) {
         S(xml, "<g/>");
         th::Str errors, exception;
         v.ExpectOk([&] { return ZEPLoadString(v.t, &xml, &errors, &exception); });
       }},
      {"ZEPLoadString errors", true, [](Env &v) {
         // Mismatched end tag: a parse error.
         S(xml, "<g><h></g>");
         ExpectParseErrors(v, [&](HostString *errors, HostString *exception) {
           return ZEPLoadString(v.t, &xml, errors, exception);
         });
       }},
      {"ZEPGetValidateOnLoad", false, [](Env &v) {
         int32_t o = 0;
         v.ExpectOk([&] { return ZEPGetValidateOnLoad(v.s, 0, &o); });
       }},
      {"ZEPSetValidateOnLoad", false, [](Env &v) {
         int32_t i = 2;
         v.ExpectOk([&] { return ZEPSetValidateOnLoad(v.s, 0, &i); });
       }},
      {"ZEPGetPreserveWhitespace", false, [](Env &v) {
         uint8_t o = 0;
         v.ExpectOk([&] { return ZEPGetPreserveWhitespace(v.s, 0, &o); });
       }},
      {"ZEPSetPreserveWhitespace", false, [](Env &v) {
         uint8_t i = 0;
         v.ExpectOk([&] { return ZEPSetPreserveWhitespace(v.s, 0, &i); });
       }},
      {"ZEPGetDoNamespaces", false, [](Env &v) {
         uint8_t o = 0;
         v.ExpectOk([&] { return ZEPGetDoNamespaces(v.s, 0, &o); });
       }},
      {"ZEPSetDoNamespaces", false, [](Env &v) {
         uint8_t i = 1;
         v.ExpectOk([&] { return ZEPSetDoNamespaces(v.s, 0, &i); });
       }},
      {"ZEPGetDoSchema", false, [](Env &v) { uint8_t o = 0; v.ExpectOk([&] { return ZEPGetDoSchema(v.s, 0, &o); }); }},
      {"ZEPSetDoSchema", false, [](Env &v) { uint8_t i = 1; v.ExpectOk([&] { return ZEPSetDoSchema(v.s, 0, &i); }); }},
      {"ZEPGetValidationSchemaFullChecking", false, [](Env &v) {
         uint8_t o = 0;
         v.ExpectOk([&] { return ZEPGetValidationSchemaFullChecking(v.s, 0, &o); });
       }},
      {"ZEPSetValidationSchemaFullChecking", false, [](Env &v) {
         uint8_t i = 1;
         v.ExpectOk([&] { return ZEPSetValidationSchemaFullChecking(v.s, 0, &i); });
       }},
      {"ZEPGetLoadExternalDTD", false, [](Env &v) {
         uint8_t o = 0;
         v.ExpectOk([&] { return ZEPGetLoadExternalDTD(v.s, 0, &o); });
       }},
      {"ZEPSetLoadExternalDTD", false, [](Env &v) {
         uint8_t i = 0;
         v.ExpectOk([&] { return ZEPSetLoadExternalDTD(v.s, 0, &i); });
       }},

      // ---- Serialization and saving ----
      {"ZEPGetXML", true, [](Env &v) { v.ExpectString([&](auto o) { return ZEPGetXML(v.comment, o); }, "<!--c-->"); }},
      {"ZEPGetXMLPP", true, [](Env &v) { v.ExpectString([&](auto o) { return ZEPGetXMLPP(v.text, o); }, "text"); }},
      {"ZEPSaveFile", true, [](Env &v) {
         // A fresh path for every iteration, so ReadFile sees only what this call wrote.
         const std::string file = v.NewPath("saved");
         th::Path path(file);
         th::Str message;
         v.Prefill(message);
         v.ExpectStatus(v.Call([&] { return ZEPSaveFile(v.s, path, &message); }));
         EXPECT_EQ(th::ReadFile(file).empty(), v.failed);  // a failed save writes nothing
         v.ExpectUntouched(message);
       }},
      {"ZEPSaveFilePP", true, [](Env &v) {
         const std::string file = v.NewPath("pretty");
         th::Path path(file);
         th::Str message;
         v.Prefill(message);
         v.ExpectStatus(v.Call([&] { return ZEPSaveFilePP(v.s, path, &message); }));
         EXPECT_EQ(th::ReadFile(file).empty(), v.failed);
         v.ExpectUntouched(message);
       }},
      {"ZEPSaveFile failing", true, [](Env &v) {
         // The missing directory makes the write fail even without an injected failure.
         th::Path path(v.dir + "/missing/saved.xml");
         th::Str message;
         v.Prefill(message);
         const int32_t status = v.Call([&] { return ZEPSaveFile(v.s, path, &message); });
         if (status == DZ_E_FAILURE) {  // the path could not be converted
           EXPECT_TRUE(v.failed);
           v.ExpectUntouched(message);
         } else {
           // With an injected failure the message could not be stored and stays null; otherwise it
           // is the fixed text below.
           EXPECT_EQ(status, DZ_E_SAVE_FAILED);
           if (v.failed) {
             EXPECT_TRUE(message.null());
           } else {
             EXPECT_EQ(message.text(), "Failed to write file");
           }
         }
       }},
      {"ZEPGetEncoding", true, [](Env &v) {
         // Taken from the encoding in the XML declaration.
         v.ExpectString([&](auto o) { return ZEPGetEncoding(v.s, 0, o); }, "UTF-8");
       }},
      {"ZEPSetEncoding", false, [](Env &v) {
         S(name, "ISO-8859-1");
         v.ExpectOk([&] { return ZEPSetEncoding(v.s, 0, &name); });
       }},

      // ---- Element XML replacement ----
      {"ZEPElementSetXML", false, [](Env &v) {
         S(xml, "<g/>");
         th::Str errors, exception;
         v.ExpectOk([&] { return ZEPElementSetXML(v.f, &xml, &errors, &exception); });
       }},
      {"ZEPElementSetXML errors", true, [](Env &v) {
         S(xml, "<g><h></g>");
         ExpectParseErrors(v, [&](HostString *errors, HostString *exception) {
           return ZEPElementSetXML(v.f, &xml, errors, exception);
         });
       }},

      // ---- Implementation and document creation ----
      {"ZEPGetImplementation", false, [](Env &v) {
         v.ExpectHandle([&](auto o) { return ZEPGetImplementation(v.s, 0, o); }, ZEPImplementationClose);
       }},
      {"ZEPHasFeature", false, [](Env &v) {
         // ZEPHasFeature takes the flag before the strings, unlike ZEPIsSupported.
         S(c, "Core");
         S(n, "2.0");
         uint8_t o = 0;
         v.ExpectOk([&] { return ZEPHasFeature(v.impl, &o, &c, &n); });
       }},
      {"ZEPCreateDocumentType", false, [](Env &v) {
         S(name, "x"); S(pub, "p"); S(sys, "s");
         v.ExpectHandle([&](auto o) { return ZEPCreateDocumentType(v.impl, &name, &pub, &sys, o); });
       }},
      {"ZEPCreateDocument", false, [](Env &v) {
         S(uri, "urn:x"); S(name, "x:doc");
         v.ExpectHandle([&](auto o) { return ZEPCreateDocument(v.impl, &uri, &name, 0, o); }, ZEPDocumentClose);
       }},

      // ---- Navigation ----
      {"ZEPGetNodeType", false, [](Env &v) { int32_t o = 0; v.ExpectOk([&] { return ZEPGetNodeType(v.e, 0, &o); }); }},
      {"ZEPGetNodeName", true, [](Env &v) { v.ExpectString([&](auto o) { return ZEPGetNodeName(v.e, 0, o); }, "e"); }},
      {"ZEPGetNodeValue", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetNodeValue(v.text, 0, o); }, "text");
       }},
      {"ZEPGetChildNodes", true, [](Env &v) {
         // <r> has exactly four children: e, the comment, the processing instruction and p:f.
         v.ExpectNodes([&](auto o) { return ZEPGetChildNodes(v.root, 0, o); }, 4);
       }},
      {"ZEPGetChildNodeList", false, [](Env &v) {
         v.ExpectHandle([&](auto o) { return ZEPGetChildNodeList(v.e, 0, o); }, ZEPNodeListClose);
       }},
      {"ZEPGetFirstChild", false, [](Env &v) {
         v.ExpectHandle([&](auto o) { return ZEPGetFirstChild(v.root, 0, o); });
       }},
      {"ZEPGetLastChild", false, [](Env &v) { v.ExpectHandle([&](auto o) { return ZEPGetLastChild(v.e, 0, o); }); }},
      {"ZEPGetParentNode", false, [](Env &v) { v.ExpectHandle([&](auto o) { return ZEPGetParentNode(v.e, 0, o); }); }},
      {"ZEPGetNextSibling", false, [](Env &v) {
         // pi's next sibling is p:f and its previous sibling is the comment, so both calls return
         // a handle.
         v.ExpectHandle([&](auto o) { return ZEPGetNextSibling(v.pi, 0, o); });
       }},
      {"ZEPGetPreviousSibling", false, [](Env &v) {
         v.ExpectHandle([&](auto o) { return ZEPGetPreviousSibling(v.pi, 0, o); });
       }},
      {"ZEPGetOwnerDocument", false, [](Env &v) {
         v.ExpectHandle([&](auto o) { return ZEPGetOwnerDocument(v.e, 0, o); });
       }},
      {"ZEPGetBaseName", true, [](Env &v) { v.ExpectString([&](auto o) { return ZEPGetBaseName(v.f, 0, o); }, "f"); }},
      {"ZEPGetPrefixName", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetPrefixName(v.f, 0, o); }, "p");
       }},
      {"ZEPGetNamespaceName", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetNamespaceName(v.f, 0, o); }, "urn:p");
       }},
      {"ZEPGetAttributes", false, [](Env &v) {
         v.ExpectHandle([&](auto o) { return ZEPGetAttributes(v.f, 0, o); }, ZEPNamedNodeMapClose);
       }},
      {"ZEPCloneNode", false, [](Env &v) { v.ExpectHandle([&](auto o) { return ZEPCloneNode(v.e, 1, o); }); }},
      {"ZEPHasChildNodes", false, [](Env &v) { uint8_t o = 0; v.ExpectOk([&] { return ZEPHasChildNodes(v.e, &o); }); }},
      {"ZEPNormalize", false, [](Env &v) { v.ExpectOk([&] { return ZEPNormalize(v.root); }); }},
      {"ZEPHasAttributes", false, [](Env &v) { uint8_t o = 0; v.ExpectOk([&] { return ZEPHasAttributes(v.e, &o); }); }},
      {"ZEPIsSupported", false, [](Env &v) {
         S(c, "Core");
         S(n, "2.0");
         uint8_t o = 0;
         v.ExpectOk([&] { return ZEPIsSupported(v.e, &c, &n, &o); });
       }},

      // ---- Mutation ----
      {"ZEPSetPrefixName", false, [](Env &v) { S(p, "q"); v.ExpectOk([&] { return ZEPSetPrefixName(v.f, 0, &p); }); }},
      {"ZEPSetNodeValue", false, [](Env &v) {
         S(x, "new");
         v.ExpectOk([&] { return ZEPSetNodeValue(v.text, 0, &x); });
       }},
      {"ZEPGetText", true, [](Env &v) { v.ExpectString([&](auto o) { return ZEPGetText(v.e, o); }, "textcd"); }},
      {"ZEPSetText", false, [](Env &v) { S(x, "new"); v.ExpectOk([&] { return ZEPSetText(v.comment, &x); }); }},
      {"ZEPAppendChild", false, [](Env &v) {
         uint64_t x = v.NewElement("x");
         v.ExpectOk([&] { return ZEPAppendChild(v.root, x); });
       }},
      {"ZEPInsertBefore", false, [](Env &v) {
         uint64_t x = v.NewElement("x");
         v.ExpectOk([&] { return ZEPInsertBefore(v.root, v.e, x); });
       }},
      {"ZEPReplaceChild", false, [](Env &v) {
         // x goes into the tree first so y can replace it.
         uint64_t x = v.NewElement("x"), y = v.NewElement("y");
         ZEPAppendChild(v.root, x);
         v.ExpectOk([&] { return ZEPReplaceChild(v.root, y, x); });
       }},
      {"ZEPRemoveChild", false, [](Env &v) {
         uint64_t x = v.NewElement("x");
         ZEPAppendChild(v.root, x);
         ZEPGetLastChild(v.root, 0, &x);  // a second reference, which the removal consumes
         v.ExpectOk([&] { return ZEPRemoveChild(v.root, x); });
       }},

      // ---- Leaf accessors ----
      {"ZEPGetSpecified", false, [](Env &v) {
         uint8_t o = 0;
         v.ExpectOk([&] { return ZEPGetSpecified(v.attr, 0, &o); });
       }},
      {"ZEPName", true, [](Env &v) { v.ExpectString([&](auto o) { return ZEPName(v.attr, 0, o); }, "a"); }},
      {"ZEPGetAttrValue", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetAttrValue(v.attr, 0, o); }, "1");
       }},
      {"ZEPSetAttrValue", false, [](Env &v) { S(x, "9"); v.ExpectOk([&] { return ZEPSetAttrValue(v.attr, 0, &x); }); }},
      {"ZEPOwnerElement", false, [](Env &v) { v.ExpectHandle([&](auto o) { return ZEPOwnerElement(v.attr, 0, o); }); }},
      {"ZEPSplitText", false, [](Env &v) { v.ExpectHandle([&](auto o) { return ZEPSplitText(v.text, 2, o); }); }},
      {"ZEPGetTarget", true, [](Env &v) { v.ExpectString([&](auto o) { return ZEPGetTarget(v.pi, 0, o); }, "pi"); }},
      {"ZEPGetData", true, [](Env &v) { v.ExpectString([&](auto o) { return ZEPGetData(v.pi, 0, o); }, "data"); }},
      {"ZEPSetData", false, [](Env &v) { S(x, "more"); v.ExpectOk([&] { return ZEPSetData(v.pi, 0, &x); }); }},
      {"ZEPGetEntityPublicId", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetEntityPublicId(v.pic, 0, o); }, "pub-pic");
       }},
      {"ZEPGetEntitySystemId", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetEntitySystemId(v.pic, 0, o); }, "pic.gif");
       }},
      {"ZEPGetNotationName", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetNotationName(v.pic, 0, o); }, "gif");
       }},
      {"ZEPGetName", true, [](Env &v) { v.ExpectString([&](auto o) { return ZEPGetName(v.doctype, 0, o); }, "r"); }},
      {"ZEPGetEntities", false, [](Env &v) {
         v.ExpectHandle([&](auto o) { return ZEPGetEntities(v.doctype, 0, o); }, ZEPNamedNodeMapClose);
       }},
      {"ZEPGetNotations", false, [](Env &v) {
         v.ExpectHandle([&](auto o) { return ZEPGetNotations(v.doctype, 0, o); }, ZEPNamedNodeMapClose);
       }},
      {"ZEPGetDocTypePublicID", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetDocTypePublicID(v.doctype, 0, o); }, "pub-r");
       }},
      {"ZEPGetDocTypeSystemID", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetDocTypeSystemID(v.doctype, 0, o); }, "sys-r");
       }},
      {"ZEPGetInternalSubset", true, [](Env &v) {
         th::Str out;
         v.Prefill(out);
         v.ExpectStatus(v.Call([&] { return ZEPGetInternalSubset(v.doctype, 0, &out); }));
         if (v.failed) {
           EXPECT_TRUE(out.null());
         } else {
           // The internal subset is checked by one declaration it must contain, not by its full
           // text.
           EXPECT_NE(out.text().find("NOTATION gif"), std::string::npos);
         }
       }},
      {"ZEPGetCharacterDataData", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetCharacterDataData(v.cdata, 0, o); }, "cd");
       }},
      {"ZEPSetCharacterDataData", false, [](Env &v) {
         S(x, "dc");
         v.ExpectOk([&] { return ZEPSetCharacterDataData(v.cdata, 0, &x); });
       }},
      {"ZEPGetCharacterDataLength", false, [](Env &v) {
         int32_t o = 0;
         v.ExpectOk([&] { return ZEPGetCharacterDataLength(v.text, 0, &o); });
       }},
      {"ZEPGetSubstringData", true, [](Env &v) {
         // Offset 1, count 2 of "text" gives "ex".
         v.ExpectString([&](auto o) { return ZEPGetSubstringData(v.text, 1, 2, o); }, "ex");
       }},
      {"ZEPAppendData", false, [](Env &v) { S(x, "!"); v.ExpectOk([&] { return ZEPAppendData(v.text, &x); }); }},
      {"ZEPInsertData", false, [](Env &v) { S(x, "!"); v.ExpectOk([&] { return ZEPInsertData(v.text, 1, &x); }); }},
      {"ZEPDeleteData", false, [](Env &v) { v.ExpectOk([&] { return ZEPDeleteData(v.text, 1, 1); }); }},
      {"ZEPReplaceData", false, [](Env &v) {
         S(x, "!");
         v.ExpectOk([&] { return ZEPReplaceData(v.text, 1, 1, &x); });
       }},
      {"ZEPGetNotationPublicID", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetNotationPublicID(v.gif, 0, o); }, "pub-gif");
       }},
      {"ZEPGetNotationSystemID", true, [](Env &v) {
         v.ExpectString([&](auto o) { return ZEPGetNotationSystemID(v.gif, 0, o); }, "sys-gif");
       }},

      // ---- Document factories and queries ----
      {"ZEPGetDocumentElement", false, [](Env &v) {
         v.ExpectHandle([&](auto o) { return ZEPGetDocumentElement(v.s, 0, o); });
       }},
      {"ZEPGetDocType", false, [](Env &v) { v.ExpectHandle([&](auto o) { return ZEPGetDocType(v.s, 0, o); }); }},
      {"ZEPCreateElement", false, [](Env &v) {
         S(n, "x");
         v.ExpectHandle([&](auto o) { return ZEPCreateElement(v.s, &n, o); });
       }},
      {"ZEPCreateDocumentFragment", false, [](Env &v) {
         v.ExpectHandle([&](auto o) { return ZEPCreateDocumentFragment(v.s, o); });
       }},
      {"ZEPCreateTextNode", false, [](Env &v) {
         S(x, "t");
         v.ExpectHandle([&](auto o) { return ZEPCreateTextNode(v.s, &x, o); });
       }},
      {"ZEPCreateComment", false, [](Env &v) {
         S(x, "c");
         v.ExpectHandle([&](auto o) { return ZEPCreateComment(v.s, &x, o); });
       }},
      {"ZEPCreateCDATASection", false, [](Env &v) {
         S(x, "c");
         v.ExpectHandle([&](auto o) { return ZEPCreateCDATASection(v.s, &x, o); });
       }},
      {"ZEPCreateProcessingInstruction", false, [](Env &v) {
         S(t, "t");
         S(d, "d");
         v.ExpectHandle([&](auto o) { return ZEPCreateProcessingInstruction(v.s, &t, &d, o); });
       }},
      {"ZEPCreateAttribute", false, [](Env &v) {
         S(n, "x");
         v.ExpectHandle([&](auto o) { return ZEPCreateAttribute(v.s, &n, o); });
       }},
      {"ZEPCreateEntityReference", false, [](Env &v) {
         S(n, "pic");
         v.ExpectHandle([&](auto o) { return ZEPCreateEntityReference(v.s, &n, o); });
       }},
      {"ZEPGetElementsByTagName", true, [](Env &v) {
         S(n, "*");
         // From the document, "*" matches r, e and p:f, so 3. From the root element below, the
         // root itself is excluded, so 2.
         v.ExpectNodes([&](auto o) { return ZEPGetElementsByTagName(v.s, &n, o); }, 3);
       }},
      {"ZEPGetElementsByTagNameList", false, [](Env &v) {
         S(n, "e");
         v.ExpectHandle([&](auto o) { return ZEPGetElementsByTagNameList(v.s, &n, o); }, ZEPNodeListClose);
       }},
      {"ZEPImportNode", false, [](Env &v) { v.ExpectHandle([&](auto o) { return ZEPImportNode(v.t, v.e, 1, o); }); }},
      {"ZEPCreateElementNS", false, [](Env &v) {
         S(u, "urn:x");
         S(n, "x:y");
         v.ExpectHandle([&](auto o) { return ZEPCreateElementNS(v.s, &u, &n, o); });
       }},
      {"ZEPCreateAttributeNS", false, [](Env &v) {
         S(u, "urn:x");
         S(n, "x:y");
         v.ExpectHandle([&](auto o) { return ZEPCreateAttributeNS(v.s, &u, &n, o); });
       }},
      {"ZEPGetElementsByTagNameNS", false, [](Env &v) {
         S(u, "urn:p");
         S(n, "f");
         v.ExpectHandle([&](auto o) { return ZEPGetElementsByTagNameNS(v.s, &u, &n, o); }, ZEPNodeListClose);
       }},
      {"ZEPGetElementsByTagNameNSArray", true, [](Env &v) {
         S(u, "urn:p");
         S(n, "f");
         v.ExpectNodes([&](auto o) { return ZEPGetElementsByTagNameNSArray(v.s, &u, &n, o); }, 1);
       }},
      {"ZEPGetElementById", false, [](Env &v) {
         S(i, "i1");
         // Found only because the ATTLIST declares id as an ID attribute.
         v.ExpectHandle([&](auto o) { return ZEPGetElementById(v.s, &i, o); });
       }},

      // ---- Element attributes ----
      {"ZEPElementGetElementsByTagNameArray", true, [](Env &v) {
         S(n, "*");
         v.ExpectNodes([&](auto o) { return ZEPElementGetElementsByTagNameArray(v.root, &n, o); }, 2);
       }},
      {"ZEPElementGetElementsByTagName", false, [](Env &v) {
         S(n, "*");
         v.ExpectHandle([&](auto o) { return ZEPElementGetElementsByTagName(v.root, &n, o); }, ZEPNodeListClose);
       }},
      {"ZEPGetTagName", true, [](Env &v) { v.ExpectString([&](auto o) { return ZEPGetTagName(v.f, 0, o); }, "p:f"); }},
      {"ZEPGetAttribute", true, [](Env &v) {
         S(n, "a");
         v.ExpectString([&](auto o) { return ZEPGetAttribute(v.e, &n, o); }, "1");
       }},
      {"ZEPGetAttributeNode", false, [](Env &v) {
         S(n, "id");
         v.ExpectHandle([&](auto o) { return ZEPGetAttributeNode(v.e, &n, o); });
       }},
      {"ZEPSetAttribute", false, [](Env &v) {
         S(n, "z");
         S(x, "v");
         v.ExpectOk([&] { return ZEPSetAttribute(v.e, &n, &x); });
       }},
      {"ZEPSetAttributeNode", false, [](Env &v) {
         S(n, "z");
         uint64_t a = 0;
         ZEPCreateAttribute(v.s, &n, &a);
         v.Keep(a);
         v.ExpectOk([&] { uint64_t o = 0; return ZEPSetAttributeNode(v.e, a, &o); });
       }},
      {"ZEPRemoveAttribute", false, [](Env &v) {
         S(n, "id");
         v.ExpectOk([&] { return ZEPRemoveAttribute(v.e, &n); });
       }},
      {"ZEPRemoveAttributeNode", false, [](Env &v) {
         S(n, "id");
         uint64_t a = 0;
         // The existing id attribute node is fetched and kept, then removed from <e> during the
         // call.
         ZEPGetAttributeNode(v.e, &n, &a);
         v.Keep(a);
         v.ExpectOk([&] { return ZEPRemoveAttributeNode(v.e, a); });
       }},
      {"ZEPGetAttributeNS", true, [](Env &v) {
         S(u, "urn:p");
         S(n, "b");
         v.ExpectString([&](auto o) { return ZEPGetAttributeNS(v.e, &u, &n, o); }, "2");
       }},
      {"ZEPSetAttributeNS", false, [](Env &v) {
         S(u, "urn:p");
         S(n, "p:c");
         S(x, "3");
         v.ExpectOk([&] { return ZEPSetAttributeNS(v.e, &u, &n, &x); });
       }},
      {"ZEPRemoveAttributeNS", false, [](Env &v) {
         S(u, "urn:p");
         S(n, "b");
         v.ExpectOk([&] { return ZEPRemoveAttributeNS(v.e, &u, &n); });
       }},
      {"ZEPGetAttributeNodeNS", false, [](Env &v) {
         S(u, "urn:p");
         S(n, "b");
         v.ExpectHandle([&](auto o) { return ZEPGetAttributeNodeNS(v.e, &u, &n, o); });
       }},
      {"ZEPSetAttributeNodeNS", false, [](Env &v) {
         S(u, "urn:x"); S(n, "x:z");
         uint64_t a = 0;
         ZEPCreateAttributeNS(v.s, &u, &n, &a);
         v.Keep(a);
         v.ExpectOk([&] { uint64_t o = 0; return ZEPSetAttributeNodeNS(v.e, a, &o); });
       }},
      {"ZEPElementGetElementsByTagNameNSArray", true, [](Env &v) {
         S(u, "*");
         S(n, "*");
         v.ExpectNodes([&](auto o) { return ZEPElementGetElementsByTagNameNSArray(v.root, &u, &n, o); }, 2);
       }},
      {"ZEPElementGetElementsByTagNameNS", false, [](Env &v) {
         S(u, "*");
         S(n, "*");
         v.ExpectHandle([&](auto o) { return ZEPElementGetElementsByTagNameNS(v.root, &u, &n, o); }, ZEPNodeListClose);
       }},
      {"ZEPHasAttribute", false, [](Env &v) {
         S(n, "a");
         uint8_t o = 0;
         v.ExpectOk([&] { return ZEPHasAttribute(v.e, &n, &o); });
       }},
      {"ZEPHasAttributeNS", false, [](Env &v) {
         S(u, "urn:p");
         S(n, "b");
         uint8_t o = 0;
         v.ExpectOk([&] { return ZEPHasAttributeNS(v.e, &u, &n, &o); });
       }},

      // ---- Named node maps and node lists ----
      {"ZEPGetArray", true, [](Env &v) { v.ExpectNodes([&](auto o) { return ZEPGetArray(v.attrs, 0, o); }, 3); }},
      {"ZEPGetNamedItem", false, [](Env &v) {
         S(n, "id");
         v.ExpectHandle([&](auto o) { return ZEPGetNamedItem(v.attrs, &n, o); });
       }},
      {"ZEPRemoveNamedItem", false, [](Env &v) {
         S(n, "id");
         v.ExpectHandle([&](auto o) { return ZEPRemoveNamedItem(v.attrs, &n, o); });
       }},
      {"ZEPRemoveNamedItemNS", false, [](Env &v) {
         S(u, "urn:p");
         S(n, "b");
         v.ExpectHandle([&](auto o) { return ZEPRemoveNamedItemNS(v.attrs, &u, &n, o); });
       }},
      {"ZEPSetNamedItem", false, [](Env &v) {
         S(n, "z");
         uint64_t a = 0;
         ZEPCreateAttribute(v.s, &n, &a);
         v.Keep(a);
         v.ExpectOk([&] { uint64_t o = 0; return ZEPSetNamedItem(v.attrs, a, &o); });
       }},
      {"ZEPGetNamedItemNS", false, [](Env &v) {
         S(u, "urn:p");
         S(n, "b");
         v.ExpectHandle([&](auto o) { return ZEPGetNamedItemNS(v.attrs, &u, &n, o); });
       }},
      {"ZEPSetNamedItemNS", false, [](Env &v) {
         S(u, "urn:x"); S(n, "x:z");
         uint64_t a = 0;
         ZEPCreateAttributeNS(v.s, &u, &n, &a);
         v.Keep(a);
         v.ExpectOk([&] { uint64_t o = 0; return ZEPSetNamedItemNS(v.attrs, a, &o); });
       }},
      {"ZEPGetNamedNodeMapItem", false, [](Env &v) {
         v.ExpectHandle([&](auto o) { return ZEPGetNamedNodeMapItem(v.attrs, 0, o); });
       }},
      {"ZEPGetNamedNodeMapLength", false, [](Env &v) {
         int32_t o = 0;
         v.ExpectOk([&] { return ZEPGetNamedNodeMapLength(v.attrs, 0, &o); });
       }},
      {"ZEPGetListLength", false, [](Env &v) {
         int32_t o = 0;
         v.ExpectOk([&] { return ZEPGetListLength(v.kids, 0, &o); });
       }},
      {"ZEPGetNodeListArray", true, [](Env &v) {
         v.ExpectNodes([&](auto o) { return ZEPGetNodeListArray(v.kids, 0, o); }, 4);
       }},
      {"ZEPGetItem", false, [](Env &v) { v.ExpectHandle([&](auto o) { return ZEPGetItem(v.kids, 1, o); }); }},

      // ---- XPath ----
      {"XPathEvaluateContextToNode", false, [](Env &v) {
         S(x, "p:f");
         th::Str error;
         int32_t found = 0;
         v.ExpectHandle([&](auto o) { return XPathEvaluateContextToNode(v.s, &x, o, &found, &error); });
       }},
      {"XPathEvaluateContextToNodeArray", true, [](Env &v) {
         S(x, "//e | //p:f");
         th::Str error;
         // XPath empties a pre-filled array even when a later allocation fails; the error string
         // stays null either way.
         v.ExpectNodes([&](auto o) { return XPathEvaluateContextToNodeArray(v.s, &x, o, &error); }, 2, true);
         EXPECT_TRUE(error.null());
       }},
      {"XPathEvaluateContextToNode syntax", true, [](Env &v) {
         ExpectSyntaxError(v, [&](HostString *x, HostString *error) {
           uint64_t node = 0;
           int32_t found = 0;
           return XPathEvaluateContextToNode(v.s, x, &node, &found, error);
         });
       }},
      {"XPathEvaluateContextToNodeArray syntax", true, [](Env &v) {
         S(x, "//[");
         th::Str error;
         th::Arr nodes;
         v.Prefill(error);
         v.Prefill(nodes);
         EXPECT_EQ(v.Call([&] { return XPathEvaluateContextToNodeArray(v.s, &x, &nodes, &error); }), DZ_XPATH_SYNTAX);
         // A message is required unless the injected failure left the variable null.
         if (!v.failed || !error.null()) {
           EXPECT_FALSE(error.text().empty());
         }
         // Emptied; when the host could not even shrink the block (the
         // message was stored), it is left as it was.
         if (v.prefill) {
           EXPECT_EQ(nodes.count(), v.failed && !error.null() ? kStaleCount : 0u);
         } else {
           EXPECT_TRUE(nodes.null());
         }
       }},
  };
  return rows;
}
#undef S

TEST(OutOfMemory, EveryExportAtEveryAllocation) {
  th::TempDir dir;
  th::WriteFile(dir / "good.xml", "<g/>");
  th::WriteFile(dir / "bad.xml", "<g><h></g>");
  // Baselines for host blocks and converted paths, checked after every iteration.
  const int64_t handles = QxLiveHandles(), paths = QxLivePaths();
  for (bool prefill : {false, true}) {
    for (const Row &row : Rows()) {
      int64_t allocs = 0;
      // The n = 0 pass measures allocs for the row. Later passes fail allocation 1 through allocs
      // in turn: with 3 allocations, n runs 0, 1, 2, 3.
      for (int64_t n = 0; n <= allocs; ++n) {
        SCOPED_TRACE(std::string(row.name) + (prefill ? ", outputs pre-filled" : ", outputs null") +
                     (n == 0 ? ", no failure" : ", allocation " + std::to_string(n) + " fails"));
        {
          // Scoped, so the Env destructor's checks and closes run before the live counts are
          // compared.
          Env env(dir.path(), prefill, n);
          row.run(env);
          if (n == 0) allocs = env.allocs;
          // Every n from 1 to allocs must really be reached, which fails if a call allocates less
          // on a later run.
          EXPECT_EQ(env.failed, n > 0);
        }
        EXPECT_EQ(QxLiveHandles(), handles) << "host blocks left behind";
        EXPECT_EQ(QxLivePaths(), paths);
        EXPECT_EQ(QxMisuseCount(), 0) << QxLastMisuse();
        // Misuse is counted per iteration, so one fault is reported only once.
        QxResetMisuse();
      }
      // The row's allocates flag must match what the clean run measured.
      EXPECT_EQ(allocs > 0, row.allocates) << row.name << " made " << allocs << " allocations";
    }
  }
}

}  // namespace
