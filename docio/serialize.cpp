// Serialization: any node to text, a session's document to a file.
//
// Every byte the writer produces reaches the host, whatever the encoding. A
// save writes a new file beside the target and moves it over the target only
// when the whole document was written, so a failed save leaves the old file
// as it was; where no file can be made beside the target, the target itself
// is written.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <memory>
#include <string>

#include <new>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/impl/DOMDocumentImpl.hpp>

#include "docio/treemeasures.h"
#include "docio/writer.h"
#include "docio/keptmeasures.h"
#include "docio/serialize.h"

namespace dz {

using namespace xercesc;

namespace {

// ---- The writer -------------------------------------------------------------

// Collects the text of a string write, up to what a host string holds.
class StringSink : public ByteSink {
 public:
  bool Put(const char *bytes, size_t count) override {
    if (text.size() + count > static_cast<size_t>(INT32_MAX)) return false;
    text.append(bytes, count);
    return true;
  }
  std::string text;
};

// ---- Serializing to a host string -------------------------------------------

// Pretty-printing indents every element by two spaces per element around it,
// so elements nested this deep make more than the 2 GiB a host string holds
// (n * (n - 1) bytes of indentation alone), whatever else the tree contains.
constexpr size_t kMaxPrettyNesting = 46342;

// ElementNesting up to kMaxPrettyNesting; for a whole document, kept until it
// changes (docio/keptmeasures.h).
size_t NestingOf(const DOMNode *node) {
  if (node->getNodeType() != DOMNode::DOCUMENT_NODE) return ElementNesting(node, kMaxPrettyNesting);
  return KeptMeasure(node, Measure::ElementNesting, [node] { return ElementNesting(node, kMaxPrettyNesting); });
}

}  // namespace

int32_t SerializeNode(const DOMNode *node, bool pretty, std::string &text) {
  if (pretty && NestingOf(node) >= kMaxPrettyNesting) return DZ_E_FAILURE;
  StringSink sink;
  WriteOutcome outcome{WriteStatus::kWritten, {}};
  try {
    outcome = WriteXml(node, pretty, sink);
  } catch (const std::bad_alloc &) {
    throw;
  } catch (...) {
    return DZ_E_WRITE_EXCEPTION;
  }
  if (outcome.status == WriteStatus::kSinkFailed) return DZ_E_FAILURE;  // more than a host string holds
  if (outcome.status != WriteStatus::kWritten) return DZ_DOM_INVALID_CHARACTER;
  text = std::move(sink.text);
  return 0;
}

namespace {

// ---- Saving to a file -------------------------------------------------------

// Writes to an open file descriptor, remembering whether any write failed.
class FileTarget : public ByteSink {
 public:
  explicit FileTarget(int fd) : fd_(fd) {}
  bool Put(const char *bytes, size_t count) override {
    if (failed_) return false;
    pending_.append(bytes, count);
    if (pending_.size() >= kChunk) Drain();
    return !failed_;
  }
  // Writes what is pending; true when every byte reached the file.
  bool Finish() {
    Drain();
    return !failed_;
  }

 private:
  static constexpr size_t kChunk = 64 * 1024;
  void Drain() {
    const char *p = pending_.data();
    size_t left = pending_.size();
    while (left > 0 && !failed_) {
      ssize_t n = ::write(fd_, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = true;
        break;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
    pending_.clear();
  }

  int fd_;
  bool failed_ = false;
  std::string pending_;
};

// The file a path names once symbolic links are followed (a dangling link
// names the file it would point to). False for a loop or an unreadable link.
bool FollowLinks(std::string &path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string link(PATH_MAX, '\0');
    ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) return false;
    link.resize(static_cast<size_t>(n));
    size_t slash = path.rfind('/');
    path = link[0] == '/' || slash == std::string::npos ? link : path.substr(0, slash + 1) + link;
  }
  return false;
}

// Where a save writes: a new file beside the target that replaces it in one
// step on Commit, or, when no file can be made there (or the target is not a
// regular file), the target itself.
class SaveFile {
 public:
  explicit SaveFile(std::string path) : target_(std::move(path)) {}
  ~SaveFile() { Abandon(); }
  SaveFile(const SaveFile &) = delete;
  SaveFile &operator=(const SaveFile &) = delete;

  // Opens the file to write; false when nothing could be opened.
  bool Open() {
    if (!FollowLinks(target_)) return false;
    struct stat st;
    const bool exists = ::stat(target_.c_str(), &st) == 0;
    if (!exists || S_ISREG(st.st_mode)) OpenBeside(exists ? &st : nullptr);
    if (fd_ < 0) fd_ = ::open(target_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd_ >= 0;
  }
  int fd() const { return fd_; }

  // Ends the save: when `written`, the target now holds exactly what was
  // written; otherwise a new file is removed and the target left alone.
  // True when the target holds the new content.
  bool Commit(bool written) {
    if (!written) {
      Abandon();
      return false;
    }
    const bool replacing = !temp_.empty();
    bool ok = !replacing || ::fsync(fd_) == 0;
    ok = ::close(fd_) == 0 && ok;
    fd_ = -1;
    if (!replacing) return ok;
    ok = ok && ::rename(temp_.c_str(), target_.c_str()) == 0;
    if (!ok) ::unlink(temp_.c_str());
    temp_.clear();
    return ok;
  }

 private:
  void OpenBeside(const struct stat *old) {
    static std::atomic<unsigned> counter{0};
    size_t slash = target_.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    std::string base = target_.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 100);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string name = dir + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".tmp";
      int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return;  // no file can be made here
      }
      if (old != nullptr) {
        ::fchmod(fd, old->st_mode & 07777);
        if (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) {
          if (::fchown(fd, old->st_uid, old->st_gid) != 0) {
            // Keeping the owner is best effort: the content matters more.
          }
        }
      }
      fd_ = fd;
      temp_ = name;
      return;
    }
  }

  void Abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
  }

  std::string target_;
  std::string temp_;
  int fd_ = -1;
};

}  // namespace

bool SaveDocument(Session &session, const std::string &path, bool pretty) {
  DOMDocument *document = session.Document();
  DOMTreeErrorReporter &reporter = session.Reporter();
  reporter.fLastSeverity = 0;
  reporter.fLastMessage.clear();
  if (pretty && NestingOf(document) >= kMaxPrettyNesting) return false;
  SaveFile file(path);
  if (!file.Open()) return false;
  FileTarget target(file.fd());
  WriteOutcome outcome = WriteXml(document, pretty, target);
  if (outcome.status != WriteStatus::kWritten) {
    reporter.fLastSeverity = 2;
    reporter.fLastMessage = outcome.reason;
  }
  const bool written = target.Finish() && outcome.status == WriteStatus::kWritten;
  return file.Commit(written);
}

}  // namespace dz
