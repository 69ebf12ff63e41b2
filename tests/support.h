// The tests' layer over the exports: the host-side classes (hostwrap.h) with
// a session that reports through gtest, node handles and temporary folders
// closed at the end of a test, readers of one property of a node, and the
// tables of handles that a family of functions must refuse.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "dazirazi.h"
#include "hostwrap.h"
#include "qxrt.h"

namespace th {

using hostwrap::Arr;
using hostwrap::Path;
using hostwrap::Str;

// A session opened for one test and closed at its end.
class Session : public hostwrap::Session {
 public:
  Session() { EXPECT_EQ(openStatus(), 0); }
  // Loads XML text, expecting success.
  void Load(const std::string &xml) {
    std::string report;
    ASSERT_EQ(hostwrap::Session::Load(xml, &report), 0) << report;
  }
};

// Node handles collected during a test and closed at its end.
class Handles {
 public:
  Handles() = default;
  ~Handles() {
    for (uint64_t h : handles_) ZEPNodeClose(h);
  }
  Handles(const Handles &) = delete;
  Handles &operator=(const Handles &) = delete;
  uint64_t Keep(uint64_t h) {
    handles_.push_back(h);
    return h;
  }

 private:
  std::vector<uint64_t> handles_;
};

// A fresh directory under the system temp dir, removed with its contents at
// the end of the scope.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dazirazi-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    EXPECT_FALSE(path_.empty()) << "cannot make a temporary directory";
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const std::string &path() const { return path_; }
  // The path of an entry of the directory.
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Whole-file helpers for fixtures and results.
inline void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
inline std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---- Nodes ---------------------------------------------------------------------
// Readers of one property of a node for a test to compare, and nodes reached
// by XPath. A refused read gives "status <code>" (a type gives the code
// itself), which no expected value equals, so a test can also expect a
// refusal. They live apart from the classes above, so that a call with a
// Session argument finds a test file's own helper of the same name.
namespace nodes {

inline std::string StatusOr(int32_t status, const Str &text) {
  return status == 0 ? text.text() : "status " + std::to_string(status);
}

// ZEPGetNodeName.
inline std::string NameOf(uint64_t node) {
  Str name;
  return StatusOr(ZEPGetNodeName(node, 0, &name), name);
}

// ZEPGetNodeValue; "(null)" for a node without a value.
inline std::string ValueOf(uint64_t node) {
  Str value;
  const int32_t status = ZEPGetNodeValue(node, 0, &value);
  return status == 0 && value.null() ? "(null)" : StatusOr(status, value);
}

// ZEPGetNodeType.
inline int32_t TypeOf(uint64_t node) {
  int32_t type = 0;
  const int32_t status = ZEPGetNodeType(node, 0, &type);
  return status == 0 ? type : status;
}

// True while the handle names a node.
inline bool Live(uint64_t h) {
  int32_t type = 0;
  return ZEPGetNodeType(h, 0, &type) == 0;
}

// The markup of a node (ZEPGetXML, or ZEPGetXMLPP when `pretty`), expecting
// success; an output the call did not write reads "before".
inline std::string Xml(uint64_t node, bool pretty = false) {
  Str out("before");
  EXPECT_EQ(pretty ? ZEPGetXMLPP(node, &out) : ZEPGetXML(node, &out), 0);
  return out.text();
}

// The first child of a node (0 when none), expecting success.
inline uint64_t First(uint64_t node) {
  uint64_t child = 0;
  EXPECT_EQ(ZEPGetFirstChild(node, 0, &child), 0);
  return child;
}

// The first node an XPath expression selects from the context, expecting one.
inline uint64_t First(uint64_t context, const std::string &expression) {
  Str text(expression), error;
  uint64_t node = 0;
  int32_t found = 0;
  EXPECT_EQ(XPathEvaluateContextToNode(context, &text, &node, &found, &error), 0) << error.text();
  EXPECT_EQ(found, 1) << expression;
  return found == 1 ? node : 0;
}

// Handles of the nodes an XPath expression selects from the context.
inline std::vector<uint64_t> Select(uint64_t context, const std::string &expression) {
  Str text(expression), error;
  Arr nodes;
  EXPECT_EQ(XPathEvaluateContextToNodeArray(context, &text, &nodes, &error), 0) << error.text();
  return nodes.items();
}

}  // namespace nodes

// ---- Rejection tables -------------------------------------------------------------
// A family of functions that accept one kind of handle is checked with a table
// of its functions (name, expected status, what a refusal leaves in the
// output, the call) and a list of handles each must refuse.

namespace rejections {

// Never handed out by the library.
constexpr uint64_t kUnregistered = 0x7FFFFFFFu;

// What a refused call leaves in its output: nothing to check, a cleared
// handle, flag, number, string or array, or the output as the host set it.
enum class Out { None, Handle, KeptHandle, Flag, Int, String, KeptString, Array, KeptArray };

// Outputs as a host sets them before a call.
struct Outputs {
  uint64_t handle = 77;
  uint8_t flag = 9;
  int32_t number = 9;
  Str text{"keep"};
  Arr array{2};
  const HostArray arrayBefore = array.get();
};

inline void ExpectRefusedOutputs(Out out, Outputs &o, const std::string &what) {
  switch (out) {
    case Out::None: break;
    case Out::Handle: EXPECT_EQ(o.handle, 0u) << what; break;
    case Out::KeptHandle: EXPECT_EQ(o.handle, 77u) << what; break;
    case Out::Flag: EXPECT_EQ(o.flag, 0) << what; break;
    case Out::Int: EXPECT_EQ(o.number, 0) << what; break;
    case Out::String: EXPECT_TRUE(o.text.null()) << what; break;
    case Out::KeptString: EXPECT_EQ(o.text.text(), "keep") << what; break;
    case Out::Array: EXPECT_TRUE(o.array.null()) << what; break;
    case Out::KeptArray:
      EXPECT_EQ(o.array.get(), o.arrayBefore) << what;
      EXPECT_EQ(o.array.count(), 2u) << what;
      break;
  }
}

// One function of a table: called with a handle to refuse and the outputs.
struct Rejection {
  const char *name;
  int32_t code;
  Out out;
  std::function<int32_t(uint64_t, Outputs &)> call;
};

// Handles to refuse, each with what it is.
using Refused = std::vector<std::pair<const char *, uint64_t>>;

// The function refuses each handle with its code and leaves its output as `out` says.
inline void ExpectRefused(const Rejection &c, const Refused &refused) {
  for (const auto &[kind, h] : refused) {
    Outputs o;
    const std::string what = std::string(c.name) + " with " + kind;
    EXPECT_EQ(c.call(h, o), c.code) << what;
    ExpectRefusedOutputs(c.out, o, what);
  }
}

// Every function refuses every handle, and the host has the blocks it had.
inline void RunRejections(const std::vector<Rejection> &cases, const Refused &refused) {
  const int64_t blocks = QxLiveHandles();
  for (const Rejection &c : cases) ExpectRefused(c, refused);
  EXPECT_EQ(QxLiveHandles(), blocks);
}

}  // namespace rejections

}  // namespace th
