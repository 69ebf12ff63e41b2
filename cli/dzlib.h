// The library as the command-line host sees it: libdazirazi.so is opened at run
// time with dlopen and every export the host calls is found with dlsym. Host
// strings, arrays and paths come from the host runtime (libqxrt.so), which the
// program links; library handles and host blocks are held by small RAII
// wrappers so that every path, including an error, gives them back.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "dazirazi.h"
#include "qxrt.h"

namespace cli {

// Every export this host calls. Each becomes a pointer of the type the public
// header declares, so a call through it is checked like a direct call.
#define CLI_EXPORTS(X)                                                                                       \
  X(SetQXRTModule)                                                                                           \
  X(ZEPDocumentOpen) X(ZEPDocumentClose) X(ZEPNodeClose) X(ZEPNamedNodeMapClose)                             \
  X(ZEPLoadFile) X(ZEPSetValidateOnLoad) X(ZEPSetDoNamespaces) X(ZEPSetDoSchema) X(ZEPSetLoadExternalDTD)   \
  X(ZEPGetXML) X(ZEPGetXMLPP) X(ZEPSaveFilePP) X(ZEPSetEncoding) X(ZEPElementSetXML)                        \
  X(ZEPGetFirstChild) X(ZEPGetNextSibling) X(ZEPGetNodeType) X(ZEPGetNodeName) X(ZEPGetNodeValue)           \
  X(ZEPGetAttributes) X(ZEPGetNamedNodeMapLength) X(ZEPGetAttribute) X(ZEPRemoveChild)                                                            \
  X(XPathEvaluateContextToNodeArray)

struct Api {
#define CLI_FIELD(name) decltype(&::name) name = nullptr;
  CLI_EXPORTS(CLI_FIELD)
#undef CLI_FIELD
};

// Thrown once the reason has been printed; carries the exit status.
struct Exit {
  int code;
};

// Exit statuses: 0 success; 1 a negative answer (a file failed the check, an
// expression selected nothing); 2 an error.
constexpr int kNegative = 1;
constexpr int kError = 2;

// Opens the host runtime and the library and finds the exports. `path` is the
// library file to open; empty means $DAZIRAZI_LIBRARY, else the
// libdazirazi.so beside the program.
void LoadLibrary(const std::string &path);
const Api &api();
// The file the library was opened from, for messages.
const std::string &LibraryName();

// "-2628 (DZ_E_PARSE)"
std::string StatusText(int32_t status);
// Prints "dazirazi: WHAT failed: STATUS (NAME)" on standard error and throws Exit{kError}.
[[noreturn]] void Fail(const std::string &what, int32_t status);
// Prints "dazirazi: TEXT" on standard error and throws Exit{code}.
[[noreturn]] void Die(const std::string &text, int code = kError);
inline void Check(const std::string &what, int32_t status) {
  if (status != 0) Fail(what, status);
}

// The export, or an error naming it when the library does not export it.
template <class F>
F Need(F f, const char *name) {
  if (f == nullptr) Die(LibraryName() + " does not export " + name);
  return f;
}
#define DZ(name) ::cli::Need(::cli::api().name, #name)

// A host string variable: null, or a block the host frees.
class Str {
 public:
  Str() = default;
  explicit Str(const std::string &text);
  ~Str() { Free(); }
  Str(const Str &) = delete;
  Str &operator=(const Str &) = delete;
  HostString *var() { return &h_; }
  bool null() const { return h_ == nullptr; }
  std::string text() const { return QxStringText(h_); }
  void Free();

 private:
  HostString h_ = nullptr;
};

// A host array variable.
class Arr {
 public:
  Arr() = default;
  ~Arr();
  Arr(const Arr &) = delete;
  Arr &operator=(const Arr &) = delete;
  HostArray *var() { return &h_; }
  uint32_t count() const { return QxArrayCount(h_); }
  uint64_t item(uint32_t i) const { return QxArrayItem(h_, i); }

 private:
  HostArray h_ = nullptr;
};

// A host path object.
class Path {
 public:
  explicit Path(const std::string &text);
  ~Path() { QxPathFree(p_); }
  Path(const Path &) = delete;
  Path &operator=(const Path &) = delete;
  operator HostPath() const { return p_; }

 private:
  HostPath p_;
};

// One reference to a library handle, given back with its kind's close function.
class Handle {
 public:
  using Close = void (*)(uint64_t);
  Handle() = default;
  Handle(uint64_t h, Close close) : h_(h), close_(close) {}
  Handle(Handle &&o) noexcept : h_(std::exchange(o.h_, 0)), close_(o.close_) {}
  Handle &operator=(Handle &&o) noexcept {
    std::swap(h_, o.h_);
    std::swap(close_, o.close_);
    return *this;
  }
  ~Handle() {
    if (h_ != 0) close_(h_);
  }
  uint64_t get() const { return h_; }
  explicit operator bool() const { return h_ != 0; }
  // Gives up the reference without closing it (a call consumed it).
  uint64_t Release() { return std::exchange(h_, 0); }

 private:
  uint64_t h_ = 0;
  Close close_ = nullptr;
};

inline Handle NodeHandle(uint64_t h) { return Handle(h, DZ(ZEPNodeClose)); }
inline Handle MapHandle(uint64_t h) { return Handle(h, DZ(ZEPNamedNodeMapClose)); }

}  // namespace cli
