// API sequences: the input is a program of export calls drawn from every
// family, run by a host that keeps every handle it was given.
//
// Each call is one op byte followed by its arguments. A handle argument is a
// byte choosing among every number the program has seen (live, closed,
// tombstoned, of every kind), 0, and numbers nothing was given; a string is
// a text of a small pool, fuzzed bytes, the current content of an output
// variable, a null handle or a null pointer; offsets and flags are fuzzed.
// Op bytes past the table repeat it with null output pointers.
//
// Every input starts from two new sessions, one holding a fixed document,
// and ends by closing once per hand-out everything it was given (with the
// matching close function) and freeing every host block it owns. Throughout,
// the strict host runtime must record no misuse and every status must be one
// of the library's; at the end no handle may still resolve, and the host
// runtime's live blocks, mutexes and paths must be back where they were.
// Before the closing, every open session's document that ZEPGetXML writes
// must read back as the tree the library holds (writecheck.h).
//
// After every call the tree of each session's document is checked, through
// the exports alone: parent, child and sibling links agree both ways (with
// one handle per node, every way to a node gives the same number); every
// attribute is found by its name and by its namespace and local name on its
// element, whose map holds no two of one name; a call that failed left every
// session's serialized document byte for byte as it was (loads and document
// creation aside); and a node a removal released is refused at once.
//
// Set DZ_FUZZ_TRACE=1 to print each call with its arguments and status.
#include <unistd.h>

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "fuzzhost.h"
#include "writecheck.h"

namespace {

using namespace fz;

constexpr int kMaxCalls = 200;     // per input
constexpr int kMaxSessions = 8;    // opened or created per input
constexpr size_t kSlots = 6;       // output variables owned by the host

// What the host was given under a number, for choosing the close function.
enum class Got : uint8_t { Node, Session, List, Map, Implementation, DocumentType };

const char *const kTexts[] = {
    "", "a", "b", "r", "item", "p:x", "p:", ":a", "xmlns", "xmlns:q", "xml:lang", "id", "i1", "kind", "urn:p",
    "urn:q", "http://www.w3.org/2000/xmlns/", "http://www.w3.org/XML/1998/namespace", "*", "1bad", "a b",
    "text & <stuff>", "]]>", "--", "?>", "UTF-8", "UTF-16", "ISO-8859-1", "US-ASCII", "no-such-encoding", "Core",
    "XML", "LS", "2.0", "3.0", "//*", "//@*", "/r/*[1]", "..", "//p:*", "node()", "count(//*)", "id('i1')",
    "//text()", "namespace::*", "//comment() | //processing-instruction()", "<x/>", "<y a='1'><z/></y>",
    "<p:y xmlns:p='urn:p' p:a='2'>t</p:y>", "<bad", "-//X//DTD x//EN", "x.dtd",
    "0123456789012345678901234567890123456789012345678901234567890123456789", "x", "q", "e"};

const char kRich[] =
    "<?xml version='1.0' encoding='UTF-8'?>\n"
    "<!DOCTYPE r [\n"
    "<!ELEMENT r ANY>\n"
    "<!ENTITY e 'entity <b>text</b>'>\n"
    "<!ENTITY ext SYSTEM 'ext.xml'>\n"
    "<!NOTATION gif PUBLIC '-//X//NOTATION gif//EN' 'viewer'>\n"
    "<!ENTITY pic SYSTEM 'pic.gif' NDATA gif>\n"
    "<!ATTLIST item id ID #IMPLIED kind CDATA 'plain'>\n"
    "]>\n"
    "<!--before--><?pi first?>\n"
    "<r xmlns:p='urn:p' xml:lang='en'>"
    "<a p:x='1' b='2'>text<b/>&e;<![CDATA[cd]]></a>"
    "<p:c><item id='i1'>one</item><item id='i2' kind='k'/><!--note--><?pi data?></p:c>"
    "<d xmlns='urn:q'><e>  </e></d>"
    "</r>";

const char *const kDocuments[] = {
    kRich,
    "<a xmlns:p='urn:p'><p:b p:x='1'>t</p:b><c/></a>",
    "<a><b></a>",
    "",
    "<?xml version='1.0' encoding='ISO-8859-1'?><r>\xe9</r>",
    "<a><a><a><a><a><a><a><a><a><a><a><a><a><a><a><a>x</a></a></a></a></a></a></a></a></a></a></a></a></a></a></a></a>",
    "<!--c--><?p d?><r/><!--after-->",
    "<!DOCTYPE x [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>]><x>&b;</x>",
};

// Files for loading and saving, made once in a directory of their own.
struct Files {
  std::string dir, rich, bad, out;
  Files() {
    char pattern[] = "/tmp/dazirazi-fuzz-api-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) Fail("mkdtemp");
    dir = pattern;
    rich = dir + "/rich.xml";
    bad = dir + "/bad.xml";
    out = dir + "/out.xml";
    std::ofstream(rich) << kRich;
    std::ofstream(bad) << "<r><unclosed></r>";
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Get().dir, ignored);
    });
  }
  // Never destroyed: the exit handler that removes the directory needs it.
  static const Files &Get() {
    static const Files *files = new Files;
    return *files;
  }
};

bool Tracing() {
  static const bool on = std::getenv("DZ_FUZZ_TRACE") != nullptr;
  return on;
}

// Reads the input from the front, one byte at a time; past the end, zeros.
class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : next_(data), end_(data + size) {}
  uint8_t Byte() { return next_ < end_ ? *next_++ : 0; }
  size_t Remaining() const { return static_cast<size_t>(end_ - next_); }
  // A length byte (at most `max`), then that many bytes.
  std::string Text(size_t max) {
    const size_t length = std::min<size_t>(Byte() % (max + 1), Remaining());
    std::string text(reinterpret_cast<const char *>(next_), length);
    next_ += length;
    return text;
  }

 private:
  const uint8_t *next_, *end_;
};

class Program {
 public:
  Program(const uint8_t *data, size_t size) : in_(data, size) {}
  ~Program() {
    for (HostHandle &slot : slots_) Free(slot);
  }
  Program(const Program &) = delete;
  Program &operator=(const Program &) = delete;

  void Run();

  // ---- what the ops use ---------------------------------------------------
  Reader in_;
  bool nullOut_ = false;  // this call passes null output pointers
  std::string args_;      // trace of the current call's arguments

  uint64_t H();              // a handle argument
  HostString *S();           // a string argument
  HostString *So();          // a string output variable
  HostArray *Ao();           // an array output variable (count cleared)
  HostPath P(bool save);     // a path argument (freed after the call)
  uint8_t F() { return Note(in_.Byte()); }
  uint32_t U();              // an offset or count
  int32_t R() { return static_cast<int8_t>(in_.Byte()); }  // a reserved argument
  template <class T>
  T *Out(T &value) {
    value = 0;
    return nullOut_ ? nullptr : &value;
  }

  void Took(uint64_t handle, Got kind);        // one more hand-out of `handle`
  bool HeldOnce(uint64_t handle) const;
  void Consumed(uint64_t handle, bool released);  // a call took one reference
  void Released(uint64_t handle) const;           // must be refused now
  const char *lastName_ = "";  // the last call made, and its status
  int32_t lastStatus_ = 0;
  void TookArray(HostArray *array, int32_t status);  // a hand-out per item
  void Close(void (*close)(uint64_t), uint64_t handle);
  bool MaySession() { return sessions_ < kMaxSessions ? (++sessions_, true) : false; }
  int32_t Done(const char *name, int32_t status);

 private:
  std::vector<uint64_t> seen_;                         // every number, in order
  std::map<uint64_t, std::pair<int, Got>> held_;       // hand-outs not yet closed
  HostHandle slots_[kSlots] = {};
  std::vector<std::unique_ptr<Block>> temps_;          // string arguments of this call
  std::vector<HostPath> paths_;                        // path arguments of this call
  int sessions_ = 0;

  // The serialized document of every session the host holds.
  std::vector<std::pair<int32_t, std::string>> Snapshot();
  void CheckTrees();

  template <class T>
  T Note(T value) {
    if (Tracing()) args_ += " " + std::to_string(value);
    return value;
  }
  void Saw(uint64_t handle) {
    if (handle != 0 && std::find(seen_.begin(), seen_.end(), handle) == seen_.end()) seen_.push_back(handle);
  }
  static void Free(HostHandle &h) {
    if (h != nullptr && MmFreeHdl(h) != 0) Fail("freeing a host block the host owns");
    h = nullptr;
  }
  void EndCall();
  void CloseEverything();
};

uint64_t Program::H() {
  const uint8_t b = in_.Byte();
  uint64_t handle = 0;
  if (b < 224 && !seen_.empty()) {
    handle = seen_[b % seen_.size()];
  } else if (b < 240) {
    handle = 0;
  } else if (b < 248) {
    // Numbers above every one seen: nothing was given under them (yet).
    handle = (seen_.empty() ? 0 : *std::max_element(seen_.begin(), seen_.end())) + 1 + (b - 240);
  } else {
    static const uint64_t kFar[] = {~uint64_t{0}, uint64_t{1} << 32, 0x7FFFFFFF, 0x80000000, uint64_t{1} << 63,
                                    1000000, 65535, 4096};
    handle = kFar[b - 248];
  }
  if (Tracing()) args_ += " h" + std::to_string(handle);
  return handle;
}

HostString *Program::S() {
  const uint8_t b = in_.Byte();
  std::string text;
  if (b < 160) {
    text = kTexts[b % std::size(kTexts)];
  } else if (b < 200) {
    text = in_.Text(64);
  } else if (b < 230) {
    // The current content of an output variable, read in place.
    HostString *slot = &slots_[b % kSlots];
    if (Tracing()) args_ += " slot" + std::to_string(b % kSlots);
    return slot;
  } else if (b < 250) {
    temps_.push_back(std::make_unique<Block>());
    if (Tracing()) args_ += " null";
    return &*temps_.back();
  } else {
    if (Tracing()) args_ += " nullptr";
    return nullptr;
  }
  if (Tracing()) args_ += " \"" + text + "\"";
  temps_.push_back(std::make_unique<Block>(text));
  return &*temps_.back();
}

HostString *Program::So() {
  const uint8_t b = in_.Byte();
  if (Tracing()) args_ += " out" + std::to_string(b % kSlots);
  return nullOut_ ? nullptr : &slots_[b % kSlots];
}

HostArray *Program::Ao() {
  HostArray *slot = So();
  // The host clears the count, so that an array the call leaves alone reads
  // as empty and nothing is counted twice.
  if (slot != nullptr && *slot != nullptr) std::memset(**slot, 0, 4);
  return slot;
}

HostPath Program::P(bool save) {
  const Files &files = Files::Get();
  const uint8_t b = in_.Byte() % 6;
  if (Tracing()) args_ += " path" + std::to_string(b);
  HostPath path = nullptr;
  switch (b) {
    case 0: path = QxPathMake((save ? files.out : files.rich).c_str()); break;
    case 1: path = QxPathMake(save ? (files.dir + "/no/such/dir/out.xml").c_str() : files.bad.c_str()); break;
    case 2: path = QxPathMake((files.dir + "/missing.xml").c_str()); break;
    case 3: path = QxPathEmpty(); break;
    case 4: return QxPathInvalid();  // not a path object: nothing to free
    // Loading a directory is left out: the parser itself loses a little
    // memory on every such attempt.
    default: path = QxPathMake(save ? files.dir.c_str() : ("file://" + files.rich).c_str()); break;
  }
  paths_.push_back(path);
  return path;
}

uint32_t Program::U() {
  const uint8_t b = in_.Byte();
  static const uint32_t kEdges[] = {0xFFFFFFFF, 0x7FFFFFFF, 0x80000000, 0x10000, 1000, 64, 63, 100};
  return Note(b < 248 ? uint32_t{b} % 24 : kEdges[b - 248]);
}

void Program::Took(uint64_t handle, Got kind) {
  if (handle == 0) return;
  Saw(handle);
  auto &entry = held_[handle];
  ++entry.first;
  entry.second = kind;
  if (Tracing()) std::fprintf(stderr, "  -> h%llu\n", static_cast<unsigned long long>(handle));
}

// On failure an array output may be left as it was (ZEPGetNodeListArray
// leaves it alone) and nothing was registered; on success it is an array.
void Program::TookArray(HostArray *array, int32_t status) {
  if (array == nullptr || *array == nullptr || status != 0) return;
  if (MmHdlBytes(*array) < 8) Fail("success without an array");
  for (uint64_t item : ArrayItems(*array)) Took(item, Got::Node);
}

// Any close drops one reference. The last reference of a session or of a
// document type that belongs to no document goes with the matching close:
// the others would leave the object to the process for good (a host error
// the library does not repair).
void Program::Close(void (*close)(uint64_t), uint64_t handle) {
  auto it = held_.find(handle);
  if (it != held_.end() && it->second.first == 1) {
    if (it->second.second == Got::Session) close = ZEPDocumentClose;
    if (it->second.second == Got::DocumentType) close = ZEPNodeClose;
  }
  close(handle);
  if (it != held_.end() && it->second.first > 0) --it->second.first;
}

bool Program::HeldOnce(uint64_t handle) const {
  auto it = held_.find(handle);
  return it != held_.end() && it->second.first == 1;
}

void Program::Consumed(uint64_t handle, bool released) {
  auto it = held_.find(handle);
  if (it != held_.end() && it->second.first > 0) --it->second.first;
  if (released) Released(handle);
}

void Program::Released(uint64_t handle) const {
  int32_t type = 0;
  if (ZEPGetNodeType(handle, 0, &type) != DZ_E_GET_NODE_TYPE) Fail("a released node is not refused after", lastName_);
}

int32_t Program::Done(const char *name, int32_t status) {
  lastName_ = name;
  lastStatus_ = status;
  if (Tracing()) std::fprintf(stderr, "%s%s%s = %d\n", name, nullOut_ ? " (null outputs)" : "", args_.c_str(), status);
  CheckStatus(status, name);
  CheckNoMisuse();
  for (HostHandle slot : slots_)
    if (slot != nullptr && !QxHandleLive(slot)) Fail("an output variable holds a dead block after", name);
  EndCall();
  return status;
}

void Program::EndCall() {
  temps_.clear();
  for (HostPath path : paths_) QxPathFree(path);
  paths_.clear();
  args_.clear();
}

// ---- the ops ----------------------------------------------------------------

using Op = void (*)(Program &);
#define OP(body) [](Program & p) { body; }
#define CALL(fn, ...) p.Done(#fn, fn(__VA_ARGS__))

// handle -> string out
#define STRING_GETTER(fn) OP(uint64_t h = p.H(); int32_t r = p.R(); CALL(fn, h, r, p.So()))
// handle -> handle out
#define NODE_GETTER(fn, got)      \
  OP(uint64_t out; uint64_t h = p.H(); int32_t r = p.R(); \
     CALL(fn, h, r, p.Out(out)); p.Took(out, got))
// handle, string in
#define STRING_SETTER(fn) OP(uint64_t h = p.H(); int32_t r = p.R(); CALL(fn, h, r, p.S()))
// handle -> flag out (with a reserved argument)
#define FLAG_GETTER(fn) OP(uint8_t out; uint64_t h = p.H(); int32_t r = p.R(); CALL(fn, h, r, p.Out(out)))
#define FLAG_SETTER(fn) \
  OP(uint8_t v = p.F(); uint64_t h = p.H(); int32_t r = p.R(); CALL(fn, h, r, p.nullOut_ ? nullptr : &v))
#define INT_GETTER(fn) OP(int32_t out; uint64_t h = p.H(); int32_t r = p.R(); CALL(fn, h, r, p.Out(out)))

const Op kOps[] = {
    // Sessions and closes.
    OP(uint64_t out; if (!p.MaySession()) return; CALL(ZEPDocumentOpen, 0, p.Out(out)); p.Took(out, Got::Session)),
    OP(p.Close(ZEPDocumentClose, p.H()); p.Done("ZEPDocumentClose", 0)),
    OP(p.Close(ZEPNodeClose, p.H()); p.Done("ZEPNodeClose", 0)),
    OP(p.Close(ZEPNodeListClose, p.H()); p.Done("ZEPNodeListClose", 0)),
    OP(p.Close(ZEPNamedNodeMapClose, p.H()); p.Done("ZEPNamedNodeMapClose", 0)),
    OP(p.Close(ZEPImplementationClose, p.H()); p.Done("ZEPImplementationClose", 0)),

    // Loading and parser options.
    OP(uint64_t h = p.H(); uint8_t b = p.F(); Block fixed(b < 200 ? kDocuments[b % std::size(kDocuments)] : "");
       HostString *xml = b < 200 ? &fixed : p.S();
       HostString *errors = p.So(); CALL(ZEPLoadString, h, xml, errors, p.So())),
    OP(uint64_t h = p.H(); HostPath path = p.P(false); HostString *errors = p.So();
       CALL(ZEPLoadFile, h, path, errors, p.So())),
    OP(int32_t out; uint64_t h = p.H(); int32_t r = p.R(); CALL(ZEPGetValidateOnLoad, h, r, p.Out(out))),
    OP(int32_t v = p.R(); uint64_t h = p.H(); int32_t r = p.R();
       CALL(ZEPSetValidateOnLoad, h, r, p.nullOut_ ? nullptr : &v)),
    FLAG_GETTER(ZEPGetPreserveWhitespace), FLAG_SETTER(ZEPSetPreserveWhitespace),
    FLAG_GETTER(ZEPGetDoNamespaces), FLAG_SETTER(ZEPSetDoNamespaces),
    FLAG_GETTER(ZEPGetDoSchema), FLAG_SETTER(ZEPSetDoSchema),
    FLAG_GETTER(ZEPGetValidationSchemaFullChecking), FLAG_SETTER(ZEPSetValidationSchemaFullChecking),
    FLAG_GETTER(ZEPGetLoadExternalDTD), FLAG_SETTER(ZEPSetLoadExternalDTD),

    // Serialization and saving.
    OP(uint64_t h = p.H(); CALL(ZEPGetXML, h, p.So())),
    OP(uint64_t h = p.H(); CALL(ZEPGetXMLPP, h, p.So())),
    OP(uint64_t h = p.H(); HostPath path = p.P(true); CALL(ZEPSaveFile, h, path, p.So())),
    OP(uint64_t h = p.H(); HostPath path = p.P(true); CALL(ZEPSaveFilePP, h, path, p.So())),
    STRING_GETTER(ZEPGetEncoding), STRING_SETTER(ZEPSetEncoding),

    // Element replacement, implementation and document creation.
    OP(uint64_t h = p.H(); HostString *xml = p.S(); HostString *errors = p.So();
       CALL(ZEPElementSetXML, h, xml, errors, p.So())),
    NODE_GETTER(ZEPGetImplementation, Got::Implementation),
    OP(uint8_t out; uint64_t h = p.H(); uint8_t *result = p.Out(out); HostString *feature = p.S();
       CALL(ZEPHasFeature, h, result, feature, p.S())),
    OP(uint64_t out; uint64_t h = p.H(); HostString *name = p.S(); HostString *pub = p.S(); HostString *sys = p.S();
       CALL(ZEPCreateDocumentType, h, name, pub, sys, p.Out(out)); p.Took(out, Got::DocumentType)),
    OP(uint64_t out; if (!p.MaySession()) return; uint64_t h = p.H(); HostString *uri = p.S();
       HostString *name = p.S(); uint64_t type = p.H();
       CALL(ZEPCreateDocument, h, uri, name, type, p.Out(out)); p.Took(out, Got::Session)),

    // Navigation and properties.
    INT_GETTER(ZEPGetNodeType), STRING_GETTER(ZEPGetNodeName), STRING_GETTER(ZEPGetNodeValue),
    OP(uint64_t h = p.H(); int32_t r = p.R(); HostArray *a = p.Ao(); p.TookArray(a, CALL(ZEPGetChildNodes, h, r, a))),
    NODE_GETTER(ZEPGetChildNodeList, Got::List), NODE_GETTER(ZEPGetFirstChild, Got::Node),
    NODE_GETTER(ZEPGetLastChild, Got::Node), NODE_GETTER(ZEPGetParentNode, Got::Node),
    NODE_GETTER(ZEPGetNextSibling, Got::Node), NODE_GETTER(ZEPGetPreviousSibling, Got::Node),
    NODE_GETTER(ZEPGetOwnerDocument, Got::Session), STRING_GETTER(ZEPGetBaseName),
    STRING_GETTER(ZEPGetPrefixName), STRING_GETTER(ZEPGetNamespaceName), NODE_GETTER(ZEPGetAttributes, Got::Map),
    OP(uint64_t out; uint64_t h = p.H(); uint8_t deep = p.F(); CALL(ZEPCloneNode, h, deep, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint8_t out; uint64_t h = p.H(); CALL(ZEPHasChildNodes, h, p.Out(out))),
    OP(CALL(ZEPNormalize, p.H())),
    OP(uint8_t out; uint64_t h = p.H(); CALL(ZEPHasAttributes, h, p.Out(out))),
    OP(uint8_t out; uint64_t h = p.H(); HostString *feature = p.S(); HostString *version = p.S();
       CALL(ZEPIsSupported, h, feature, version, p.Out(out))),

    // Tree mutation.
    STRING_SETTER(ZEPSetPrefixName), STRING_SETTER(ZEPSetNodeValue),
    OP(uint64_t h = p.H(); CALL(ZEPGetText, h, p.So())),
    OP(uint64_t h = p.H(); CALL(ZEPSetText, h, p.S())),
    OP(uint64_t a = p.H(); CALL(ZEPAppendChild, a, p.H())),
    OP(uint64_t a = p.H(); uint64_t b = p.H(); CALL(ZEPInsertBefore, a, b, p.H())),
    OP(uint64_t a = p.H(); uint64_t b = p.H(); CALL(ZEPReplaceChild, a, b, p.H())),
    OP(uint64_t a = p.H(); uint64_t c = p.H(); const bool last = p.HeldOnce(c);
       if (CALL(ZEPRemoveChild, a, c) == 0) p.Consumed(c, last)),

    // Leaf accessors.
    FLAG_GETTER(ZEPGetSpecified), STRING_GETTER(ZEPName), STRING_GETTER(ZEPGetAttrValue),
    STRING_SETTER(ZEPSetAttrValue), NODE_GETTER(ZEPOwnerElement, Got::Node),
    OP(uint64_t out; uint64_t h = p.H(); uint32_t offset = p.U(); CALL(ZEPSplitText, h, offset, p.Out(out));
       p.Took(out, Got::Node)),
    STRING_GETTER(ZEPGetTarget), STRING_GETTER(ZEPGetData), STRING_SETTER(ZEPSetData),
    STRING_GETTER(ZEPGetEntityPublicId), STRING_GETTER(ZEPGetEntitySystemId), STRING_GETTER(ZEPGetNotationName),
    STRING_GETTER(ZEPGetName), NODE_GETTER(ZEPGetEntities, Got::Map), NODE_GETTER(ZEPGetNotations, Got::Map),
    STRING_GETTER(ZEPGetDocTypePublicID), STRING_GETTER(ZEPGetDocTypeSystemID), STRING_GETTER(ZEPGetInternalSubset),
    STRING_GETTER(ZEPGetCharacterDataData), STRING_SETTER(ZEPSetCharacterDataData),
    INT_GETTER(ZEPGetCharacterDataLength),
    OP(uint64_t h = p.H(); uint32_t offset = p.U(); uint32_t count = p.U();
       CALL(ZEPGetSubstringData, h, offset, count, p.So())),
    OP(uint64_t h = p.H(); CALL(ZEPAppendData, h, p.S())),
    OP(uint64_t h = p.H(); uint32_t offset = p.U(); CALL(ZEPInsertData, h, offset, p.S())),
    OP(uint64_t h = p.H(); uint32_t offset = p.U(); CALL(ZEPDeleteData, h, offset, p.U())),
    OP(uint64_t h = p.H(); uint32_t offset = p.U(); uint32_t count = p.U();
       CALL(ZEPReplaceData, h, offset, count, p.S())),
    STRING_GETTER(ZEPGetNotationPublicID), STRING_GETTER(ZEPGetNotationSystemID),

    // Document factories and queries.
    NODE_GETTER(ZEPGetDocumentElement, Got::Node), NODE_GETTER(ZEPGetDocType, Got::Node),
    OP(uint64_t out; uint64_t h = p.H(); HostString *s = p.S(); CALL(ZEPCreateElement, h, s, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); CALL(ZEPCreateDocumentFragment, h, p.Out(out)); p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *s = p.S(); CALL(ZEPCreateTextNode, h, s, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *s = p.S(); CALL(ZEPCreateComment, h, s, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *s = p.S(); CALL(ZEPCreateCDATASection, h, s, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *t = p.S(); HostString *d = p.S();
       CALL(ZEPCreateProcessingInstruction, h, t, d, p.Out(out)); p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *s = p.S(); CALL(ZEPCreateAttribute, h, s, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *s = p.S(); CALL(ZEPCreateEntityReference, h, s, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t h = p.H(); HostString *s = p.S(); HostArray *a = p.Ao();
       p.TookArray(a, CALL(ZEPGetElementsByTagName, h, s, a))),
    OP(uint64_t out; uint64_t h = p.H(); HostString *s = p.S(); CALL(ZEPGetElementsByTagNameList, h, s, p.Out(out));
       p.Took(out, Got::List)),
    OP(uint64_t out; uint64_t h = p.H(); uint64_t node = p.H(); uint8_t deep = p.F();
       CALL(ZEPImportNode, h, node, deep, p.Out(out)); p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S();
       CALL(ZEPCreateElementNS, h, u, n, p.Out(out)); p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S();
       CALL(ZEPCreateAttributeNS, h, u, n, p.Out(out)); p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S();
       CALL(ZEPGetElementsByTagNameNS, h, u, n, p.Out(out)); p.Took(out, Got::List)),
    OP(uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S(); HostArray *a = p.Ao();
       p.TookArray(a, CALL(ZEPGetElementsByTagNameNSArray, h, u, n, a))),
    OP(uint64_t out; uint64_t h = p.H(); HostString *s = p.S(); CALL(ZEPGetElementById, h, s, p.Out(out));
       p.Took(out, Got::Node)),

    // Element attributes.
    OP(uint64_t h = p.H(); HostString *s = p.S(); HostArray *a = p.Ao();
       p.TookArray(a, CALL(ZEPElementGetElementsByTagNameArray, h, s, a))),
    OP(uint64_t out; uint64_t h = p.H(); HostString *s = p.S();
       CALL(ZEPElementGetElementsByTagName, h, s, p.Out(out)); p.Took(out, Got::List)),
    STRING_GETTER(ZEPGetTagName),
    OP(uint64_t h = p.H(); HostString *s = p.S(); CALL(ZEPGetAttribute, h, s, p.So())),
    OP(uint64_t out; uint64_t h = p.H(); HostString *s = p.S(); CALL(ZEPGetAttributeNode, h, s, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t h = p.H(); HostString *n = p.S(); CALL(ZEPSetAttribute, h, n, p.S())),
    OP(uint64_t out; uint64_t h = p.H(); uint64_t attr = p.H(); CALL(ZEPSetAttributeNode, h, attr, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t h = p.H(); CALL(ZEPRemoveAttribute, h, p.S())),
    OP(uint64_t h = p.H(); uint64_t a = p.H(); if (CALL(ZEPRemoveAttributeNode, h, a) == 0) p.Released(a)),
    OP(uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S(); CALL(ZEPGetAttributeNS, h, u, n, p.So())),
    OP(uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S(); CALL(ZEPSetAttributeNS, h, u, n, p.S())),
    OP(uint64_t h = p.H(); HostString *u = p.S(); CALL(ZEPRemoveAttributeNS, h, u, p.S())),
    OP(uint64_t out; uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S();
       CALL(ZEPGetAttributeNodeNS, h, u, n, p.Out(out)); p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); uint64_t attr = p.H(); CALL(ZEPSetAttributeNodeNS, h, attr, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S(); HostArray *a = p.Ao();
       p.TookArray(a, CALL(ZEPElementGetElementsByTagNameNSArray, h, u, n, a))),
    OP(uint64_t out; uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S();
       CALL(ZEPElementGetElementsByTagNameNS, h, u, n, p.Out(out)); p.Took(out, Got::List)),
    OP(uint8_t out; uint64_t h = p.H(); HostString *n = p.S(); CALL(ZEPHasAttribute, h, n, p.Out(out))),
    OP(uint8_t out; uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S();
       CALL(ZEPHasAttributeNS, h, u, n, p.Out(out))),

    // Named node maps and node lists.
    OP(uint64_t h = p.H(); int32_t r = p.R(); HostArray *a = p.Ao(); p.TookArray(a, CALL(ZEPGetArray, h, r, a))),
    OP(uint64_t out; uint64_t h = p.H(); HostString *n = p.S(); CALL(ZEPGetNamedItem, h, n, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *n = p.S(); CALL(ZEPRemoveNamedItem, h, n, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S();
       CALL(ZEPRemoveNamedItemNS, h, u, n, p.Out(out)); p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); uint64_t node = p.H(); CALL(ZEPSetNamedItem, h, node, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); HostString *u = p.S(); HostString *n = p.S();
       CALL(ZEPGetNamedItemNS, h, u, n, p.Out(out)); p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); uint64_t node = p.H(); CALL(ZEPSetNamedItemNS, h, node, p.Out(out));
       p.Took(out, Got::Node)),
    OP(uint64_t out; uint64_t h = p.H(); uint32_t i = p.U(); CALL(ZEPGetNamedNodeMapItem, h, i, p.Out(out));
       p.Took(out, Got::Node)),
    INT_GETTER(ZEPGetNamedNodeMapLength), INT_GETTER(ZEPGetListLength),
    OP(uint64_t h = p.H(); int32_t r = p.R(); HostArray *a = p.Ao();
       p.TookArray(a, CALL(ZEPGetNodeListArray, h, r, a))),
    OP(uint64_t out; uint64_t h = p.H(); uint32_t i = p.U(); CALL(ZEPGetItem, h, i, p.Out(out));
       p.Took(out, Got::Node)),

    // XPath.
    OP(uint64_t out; int32_t found; uint64_t h = p.H(); HostString *e = p.S(); uint64_t *node = p.Out(out);
       int32_t *f = p.Out(found); CALL(XPathEvaluateContextToNode, h, e, node, f, p.So());
       if (found == 1) p.Took(out, Got::Node)),
    OP(uint64_t h = p.H(); HostString *e = p.S(); HostArray *a = p.Ao(); HostString *error = p.So();
       p.TookArray(a, CALL(XPathEvaluateContextToNodeArray, h, e, a, error))),
};

constexpr size_t kOpCount = std::size(kOps);
static_assert(kOpCount < 256, "an op is one byte");

void Program::Run() {
  // Two sessions, one of them holding the rich document.
  for (int i = 0; i < 2; ++i) {
    uint64_t session = 0;
    if (ZEPDocumentOpen(0, &session) != 0) Fail("ZEPDocumentOpen");
    ++sessions_;
    Took(session, Got::Session);
  }
  {
    Block text(kRich), errors, exception;
    if (ZEPLoadString(seen_[0], &text, &errors, &exception) != 0) Fail("the fixed document did not load");
  }
  args_.clear();

  for (int calls = 0; calls < kMaxCalls && in_.Remaining() > 0; ++calls) {
    const uint8_t op = in_.Byte();
    nullOut_ = op >= kOpCount;
    const auto before = Snapshot();
    lastName_ = "";
    lastStatus_ = 0;
    kOps[op % kOpCount](*this);
    EndCall();
    const std::string name = lastName_;
    if (lastStatus_ != 0 && name != "ZEPLoadString" && name != "ZEPLoadFile" && name != "ZEPCreateDocument" &&
        Snapshot() != before)
      Fail("a failing call changed a document:", name + " = " + std::to_string(lastStatus_));
    CheckTrees();
  }
  nullOut_ = false;
  for (const auto &[handle, entry] : held_)
    if (entry.second == Got::Session && entry.first > 0) CheckWrittenDocument(handle);
  CloseEverything();
}

std::vector<std::pair<int32_t, std::string>> Program::Snapshot() {
  std::vector<std::pair<int32_t, std::string>> documents;
  for (const auto &[handle, entry] : held_) {
    if (entry.second != Got::Session || entry.first == 0) continue;
    Block xml;
    const int32_t status = ZEPGetXML(handle, &xml);
    documents.emplace_back(status, xml.text());
  }
  return documents;
}

namespace {

// One hand-out taken by a check, closed at the end of its scope (the checks
// walk trees only, where a close releases nothing).
class Ref {
 public:
  Ref() = default;
  ~Ref() {
    if (h_ != 0) ZEPNodeClose(h_);
  }
  Ref(const Ref &) = delete;
  Ref &operator=(const Ref &) = delete;
  uint64_t *operator&() { return &h_; }
  operator uint64_t() const { return h_; }

 private:
  uint64_t h_ = 0;
};

std::string Text(int32_t (*get)(uint64_t, int32_t, HostString *), uint64_t handle) {
  Block out;
  if (get(handle, 0, &out) != 0) Fail("reading a name of a node in the tree failed");
  return out.text();
}

std::string Where(uint64_t handle) { return Text(ZEPGetNodeName, handle) + " h" + std::to_string(handle); }

// An element's attributes: each found by name and by namespace and local
// name, owned by the element, and no two of one name.
void CheckAttributes(uint64_t element) {
  uint64_t map = 0;
  if (ZEPGetAttributes(element, 0, &map) != 0 || map == 0) Fail("an element without an attribute map");
  int32_t length = 0;
  if (ZEPGetNamedNodeMapLength(map, 0, &length) != 0) Fail("an attribute map without a length");
  std::vector<std::string> names;
  for (int32_t i = 0; i < length; ++i) {
    Ref attr, byName, byKey, owner;
    if (ZEPGetNamedNodeMapItem(map, static_cast<uint32_t>(i), &attr) != 0 || attr == 0)
      Fail("an attribute map item is missing");
    const std::string name = Text(ZEPGetNodeName, attr);
    if (std::find(names.begin(), names.end(), name) != names.end())
      Fail("two attributes of one name:", name + " on " + Where(element));
    names.push_back(name);
    Block nameText(name);
    if (ZEPGetAttributeNode(element, &nameText, &byName) != 0 || byName != attr)
      Fail("an attribute is not found by its name:", name + " on " + Where(element));
    std::string local = Text(ZEPGetBaseName, attr);
    if (local.empty()) local = name;
    Block uri(Text(ZEPGetNamespaceName, attr)), localText(local);
    if (ZEPGetAttributeNodeNS(element, &uri, &localText, &byKey) != 0 || byKey != attr)
      Fail("an attribute is not found by its namespace and local name:", name + " on " + Where(element));
    if (ZEPOwnerElement(attr, 0, &owner) != 0 || owner != element)
      Fail("an attribute names another owner element:", name);
  }
  ZEPNamedNodeMapClose(map);
}

// The links below `node`; `budget` bounds the nodes visited.
void CheckLinks(uint64_t node, int &budget) {
  int32_t type = 0;
  if (ZEPGetNodeType(node, 0, &type) != 0) Fail("a node of the tree does not resolve");
  if (type == 1) CheckAttributes(node);
  Ref last;
  if (ZEPGetLastChild(node, 0, &last) != 0) Fail("a last child unreadable");
  std::vector<uint64_t> taken;  // every reference taken here, closed at the end
  uint64_t child = 0, previous = 0;
  if (ZEPGetFirstChild(node, 0, &child) != 0) Fail("a first child unreadable");
  if (child != 0) taken.push_back(child);
  while (child != 0 && --budget >= 0) {
    Ref parent, before;
    if (ZEPGetParentNode(child, 0, &parent) != 0 || parent != node)
      Fail("a child names another parent:", Where(child) + " under " + Where(node));
    const int32_t status = ZEPGetPreviousSibling(child, 0, &before);
    if (before != previous || (status != 0) != (previous == 0))
      Fail("a previous sibling disagrees with the next one:", Where(child) + " under " + Where(node));
    CheckLinks(child, budget);
    uint64_t next = 0;
    const int32_t nextStatus = ZEPGetNextSibling(child, 0, &next);
    if ((nextStatus != 0) != (next == 0)) Fail("a next sibling with a failure, or none with success");
    if (next != 0) taken.push_back(next);
    previous = child;
    child = next;
  }
  if (budget >= 0 && previous != last) Fail("the last child is not the end of the siblings:", Where(node));
  for (uint64_t h : taken) ZEPNodeClose(h);
}

}  // namespace

void Program::CheckTrees() {
  for (const auto &[handle, entry] : held_) {
    if (entry.second != Got::Session || entry.first == 0) continue;
    // The document node: the parent of the session's first child.
    Ref first, document;
    if (ZEPGetFirstChild(handle, 0, &first) != 0) continue;  // a closed session
    if (first == 0) continue;
    if (ZEPGetParentNode(first, 0, &document) != 0 || document == 0) Fail("a document's child has no parent");
    int budget = 2000;
    CheckLinks(document, budget);
  }
  CheckNoMisuse();
}

void Program::CloseEverything() {
  // Nodes, lists, maps and implementations first, then the sessions.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto &[handle, entry] : held_) {
      if ((entry.second == Got::Session) != (pass == 1)) continue;
      void (*close)(uint64_t) = ZEPNodeClose;
      switch (entry.second) {
        case Got::Session: close = ZEPDocumentClose; break;
        case Got::List: close = ZEPNodeListClose; break;
        case Got::Map: close = ZEPNamedNodeMapClose; break;
        case Got::Implementation: close = ZEPImplementationClose; break;
        default: break;
      }
      for (; entry.first > 0; --entry.first) close(handle);
    }
  }
  CheckNoMisuse();
  // Nothing the host was ever given may still resolve.
  for (uint64_t handle : seen_) {
    int32_t type = 0, length = 0;
    uint8_t flag = 0;
    if (ZEPGetNodeType(handle, 0, &type) != DZ_E_GET_NODE_TYPE || ZEPGetListLength(handle, 0, &length) == 0 ||
        ZEPGetNamedNodeMapLength(handle, 0, &length) == 0 || ZEPHasFeature(handle, &flag, nullptr, nullptr) == 0)
      Fail("a handle still resolves after every hand-out was closed:", std::to_string(handle));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Files::Get();
  const Baseline baseline;
  {
    Program program(data, size);
    program.Run();
  }
  baseline.Check();
  return 0;
}
