// Helpers for tests that act as a host: host strings and arrays, paths, and a
// check that a piece of work leaves no host block behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dazirazi.h"
#include "qxrt.h"

namespace th {

// A host string variable that frees its block when it goes out of scope.
class Str {
 public:
  Str() = default;
  explicit Str(const std::string &text) : h_(QxStringMake(text.data(), static_cast<int32_t>(text.size()))) {}
  ~Str() { Free(); }
  Str(const Str &) = delete;
  Str &operator=(const Str &) = delete;
  HostString *operator&() { return &h_; }
  HostString get() const { return h_; }
  bool null() const { return h_ == nullptr; }
  std::string text() const { return h_ == nullptr ? std::string() : QxStringText(h_); }
  void Free() {
    if (h_ != nullptr) MmFreeHdl(h_);
    h_ = nullptr;
  }

 private:
  HostString h_ = nullptr;
};

// A host array variable.
class Arr {
 public:
  Arr() = default;
  explicit Arr(uint32_t count) : h_(QxArrayMake(count)) {}
  ~Arr() { Free(); }
  Arr(const Arr &) = delete;
  Arr &operator=(const Arr &) = delete;
  HostArray *operator&() { return &h_; }
  HostArray get() const { return h_; }
  bool null() const { return h_ == nullptr; }
  uint32_t count() const { return QxArrayCount(h_); }
  uint64_t operator[](uint32_t i) const { return QxArrayItem(h_, i); }
  std::vector<uint64_t> items() const {
    std::vector<uint64_t> v;
    for (uint32_t i = 0; i < count(); ++i) v.push_back((*this)[i]);
    return v;
  }
  void Free() {
    if (h_ != nullptr) MmFreeHdl(h_);
    h_ = nullptr;
  }

 private:
  HostArray h_ = nullptr;
};

// A host path object, freed at the end of the scope.
class Path {
 public:
  explicit Path(const std::string &text) : p_(QxPathMake(text.c_str())) {}
  ~Path() { QxPathFree(p_); }
  Path(const Path &) = delete;
  Path &operator=(const Path &) = delete;
  operator HostPath() const { return p_; }

 private:
  HostPath p_;
};

// A session opened for one test and closed at its end.
class Session {
 public:
  Session() { EXPECT_EQ(ZEPDocumentOpen(0, &h_), 0); }
  ~Session() { ZEPDocumentClose(h_); }
  Session(const Session &) = delete;
  Session &operator=(const Session &) = delete;
  operator uint64_t() const { return h_; }
  // Loads XML text, expecting success.
  void Load(const std::string &xml) {
    Str text(xml), errors, exc;
    ASSERT_EQ(ZEPLoadString(h_, &text, &errors, &exc), 0) << errors.text() << exc.text();
  }

 private:
  uint64_t h_ = 0;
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

}  // namespace th
