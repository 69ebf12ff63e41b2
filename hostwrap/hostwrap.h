// The host side of the library, as the programs of this project hold it: host
// strings, arrays and paths made by the host runtime (libqxrt.so) and given
// back at the end of their scope, and references to library handles given
// back with their kind's close function. The command-line host, the tests and
// the benchmarks share these classes.
//
// Everything here but Session works through the host runtime alone, so a host
// that opens the library at run time (the command-line host) links it without
// the library; Session calls the library's exports directly and is for
// programs that link the library.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dazirazi.h"
#include "qxrt.h"

namespace hostwrap {

// Thrown when the host runtime cannot make a string, array or path.
struct OutOfHostMemory : std::bad_alloc {
  const char *what() const noexcept override { return "out of host memory"; }
};

// A host string variable: null, or a block freed at the end of the scope.
class Str {
 public:
  Str() = default;
  explicit Str(std::string_view text);
  ~Str() { Free(); }
  Str(Str &&other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
  Str(const Str &) = delete;
  Str &operator=(const Str &) = delete;
  // The variable, for an export's string argument or output.
  HostString *operator&() { return &h_; }
  HostString get() const { return h_; }
  bool null() const { return h_ == nullptr; }
  // The bytes; empty for a null string.
  std::string text() const { return QxStringText(h_); }
  void Free();

 private:
  HostString h_ = nullptr;
};

// A host array variable: null, or a block freed at the end of the scope. Its
// items are read through the runtime, which reports a block that does not
// hold the count it claims.
class Arr {
 public:
  Arr() = default;
  // An array of `count` zero items, as a host passes an existing array.
  explicit Arr(uint32_t count);
  ~Arr() { Free(); }
  Arr(const Arr &) = delete;
  Arr &operator=(const Arr &) = delete;
  HostArray *operator&() { return &h_; }
  HostArray get() const { return h_; }
  bool null() const { return h_ == nullptr; }
  uint32_t count() const { return QxArrayCount(h_); }
  uint64_t operator[](uint32_t i) const { return QxArrayItem(h_, i); }
  std::vector<uint64_t> items() const;
  void Free();

 private:
  HostArray h_ = nullptr;
};

// A host path object, freed at the end of the scope.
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

// A session of the library the program links, opened on construction and
// closed at the end of the scope. For programs that link the library only.
class Session {
 public:
  Session();
  ~Session();
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  operator uint64_t() const { return h_; }
  // The status of the open: 0, or why there is no session.
  int32_t openStatus() const { return openStatus_; }
  // Loads XML text into the session; the status, and with `report` the parse
  // errors and the exception text the load gave.
  int32_t Load(const std::string &xml, std::string *report = nullptr);

 private:
  uint64_t h_ = 0;
  int32_t openStatus_;
};

}  // namespace hostwrap
