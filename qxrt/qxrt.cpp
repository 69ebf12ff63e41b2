// The stand-in host runtime. All state lives in one Runtime object that is
// created on first use and never destroyed, so the functions work before this
// library's static constructors run and after static destruction has begun.
// One internal std::mutex guards the state; host mutexes wait on a condition
// variable of their own under that same lock.

#include "qxrt.h"

#include <algorithm>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

int32_t gQXRTVersion = 1;

namespace {

constexpr unsigned char kUndefinedByte = 0xCD;  // MmAllocHdl contents, resize growth
constexpr unsigned char kMovedOutByte = 0xEF;   // a block left behind by a resize
constexpr unsigned char kFreedByte = 0xDD;      // a block released by MmFreeHdl
// A freed master pointer holds this non-canonical address, so reading through
// a stale handle faults at once.
uint8_t *const kFreedMasterValue = reinterpret_cast<uint8_t *>(uintptr_t{0xDDDDDDDDDDDDDDDDu});
constexpr uint64_t kFirstMutexId = 0x5158000000000001ULL;
constexpr size_t kMastersPerSlab = 1024;

struct HostMutex {
  std::string name;
  bool live = true;
  bool held = false;
  std::thread::id owner;
  int waiters = 0;  // threads waiting in SyLockEnter
  std::condition_variable freed;
};

struct PathObject {
  std::string text;
};

struct Runtime {
  std::mutex lock;

  // Master pointers come from slabs that are never freed and are handed out
  // once each, so a freed handle stays unique and a double free is detected.
  std::vector<uint8_t **> slabs;
  size_t slab_used = kMastersPerSlab;
  std::unordered_map<uint8_t **, size_t> handles;  // live handle -> block size

  std::vector<void *> ptr_blocks;  // kept reachable; never freed

  // Mutex and path records are never deleted: a waiter may still refer to a
  // dropped mutex, and a freed path address must never become valid again.
  // A mutex's id is kFirstMutexId plus its record's index.
  std::vector<HostMutex *> mutex_records;
  int64_t live_mutexes = 0;
  std::unordered_set<void *> paths;
  std::vector<PathObject *> path_records;

  int64_t misuse_count = 0;
  char last_misuse[256] = "";

  int64_t alloc_count = 0;
  int64_t fail_at = 0;  // alloc_count value whose call fails; 0 for none
};

Runtime &rt() {
  static Runtime *const instance = new Runtime;
  return *instance;
}

using Guard = std::unique_lock<std::mutex>;

// Records a misuse; the caller holds the lock.
void misuse(Runtime &r, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
void misuse(Runtime &r, const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(r.last_misuse, sizeof r.last_misuse, fmt, args);
  va_end(args);
  ++r.misuse_count;
  std::fprintf(stderr, "qxrt: misuse: %s\n", r.last_misuse);
}

// Counts one allocation-or-resize call; false when this call must fail.
bool count_alloc(Runtime &r) {
  ++r.alloc_count;
  if (r.fail_at != 0 && r.alloc_count == r.fail_at) {
    r.fail_at = 0;
    return false;
  }
  return true;
}

void *raw_block(size_t size) { return std::malloc(size ? size : 1); }

void release_block(void *block, size_t size, unsigned char pattern) {
  std::memset(block, pattern, size);
  std::free(block);
}

uint8_t **new_master(Runtime &r) {
  if (r.slab_used == kMastersPerSlab) {
    auto *slab = static_cast<uint8_t **>(std::calloc(kMastersPerSlab, sizeof(uint8_t *)));
    if (!slab) return nullptr;
    r.slabs.push_back(slab);
    r.slab_used = 0;
  }
  return r.slabs.back() + r.slab_used++;
}

// Allocates a handle; fill < 0 leaves the block as malloc gave it.
HostHandle make_handle(Runtime &r, size_t size, int fill) {
  void *block = raw_block(size);
  if (!block) return nullptr;
  uint8_t **master = new_master(r);
  if (!master) {
    std::free(block);
    return nullptr;
  }
  if (fill >= 0) std::memset(block, fill, size);
  *master = static_cast<uint8_t *>(block);
  r.handles.emplace(master, size);
  return master;
}

// The size of a live handle, or nullptr (after recording a misuse).
size_t *live_size(Runtime &r, HostHandle h, const char *fn) {
  auto it = h ? r.handles.find(h) : r.handles.end();
  if (it == r.handles.end()) {
    misuse(r, "%s: %s handle %p", fn, h ? "unknown or freed" : "null", static_cast<void *>(h));
    return nullptr;
  }
  return &it->second;
}

// Moves a live handle's block to a new block of `size` bytes. The first
// `keep` bytes are copied from the old block; the rest is filled with `fill`.
bool move_block(HostHandle h, size_t *old_size, size_t size, size_t keep, unsigned char fill) {
  auto *block = static_cast<uint8_t *>(raw_block(size));
  if (!block) return false;
  keep = std::min(keep, size);
  std::memcpy(block, *h, keep);
  std::memset(block + keep, fill, size - keep);
  release_block(*h, *old_size, kMovedOutByte);
  *h = block;
  *old_size = size;
  return true;
}

int32_t resize(HostHandle h, size_t size, unsigned char fill, const char *fn) {
  Runtime &r = rt();
  Guard g(r.lock);
  size_t *old_size = live_size(r, h, fn);
  if (!old_size) return QXRT_MISUSE;
  if (!count_alloc(r)) return QXRT_NO_MEMORY;
  return move_block(h, old_size, size, *old_size, fill) ? QXRT_OK : QXRT_NO_MEMORY;
}

HostHandle alloc_handle(size_t size, int fill) {
  Runtime &r = rt();
  Guard g(r.lock);
  if (!count_alloc(r)) return nullptr;
  return make_handle(r, size, fill);
}

// The live mutex with this id, or nullptr.
HostMutex *find_mutex(Runtime &r, uint64_t id) {
  const uint64_t index = id - kFirstMutexId;  // ids below the first wrap round
  if (index >= r.mutex_records.size() || !r.mutex_records[index]->live) return nullptr;
  return r.mutex_records[index];
}

// The live mutex with this id, or nullptr (after recording a misuse).
HostMutex *live_mutex(Runtime &r, uint64_t id, const char *fn) {
  HostMutex *m = find_mutex(r, id);
  if (!m) misuse(r, "%s: unknown or dropped mutex %#llx", fn, static_cast<unsigned long long>(id));
  return m;
}

PathObject *live_path(Runtime &r, HostPath p) {
  return p && r.paths.count(p) ? static_cast<PathObject *>(p) : nullptr;
}

HostPath make_path(const char *text) {
  Runtime &r = rt();
  Guard g(r.lock);
  auto *path = new PathObject{text ? text : ""};
  r.path_records.push_back(path);
  r.paths.insert(path);
  return path;
}

// The block of a live handle that is at least `min_size` bytes, or nullptr
// (after recording a misuse).
const uint8_t *readable_block(Runtime &r, HostHandle h, size_t min_size, const char *fn) {
  const size_t *size = live_size(r, h, fn);
  if (!size) return nullptr;
  if (*size < min_size) {
    misuse(r, "%s: block of %zu bytes is smaller than %zu", fn, *size, min_size);
    return nullptr;
  }
  return *h;
}

char invalid_path_marker;

}  // namespace

extern "C" {

void *MmAllocPtrZero(size_t size) {
  Runtime &r = rt();
  Guard g(r.lock);
  if (!count_alloc(r)) return nullptr;
  void *block = std::calloc(1, size ? size : 1);
  if (block) r.ptr_blocks.push_back(block);
  return block;
}

int32_t MmFreeHdl(HostHandle h) {
  Runtime &r = rt();
  Guard g(r.lock);
  size_t *size = live_size(r, h, "MmFreeHdl");
  if (!size) return QXRT_MISUSE;
  release_block(*h, *size, kFreedByte);
  *h = kFreedMasterValue;
  r.handles.erase(h);
  return QXRT_OK;
}

int32_t SyLockEnter(uint64_t mutex) {
  Runtime &r = rt();
  Guard g(r.lock);
  HostMutex *m = live_mutex(r, mutex, "SyLockEnter");
  if (!m) return QXRT_MISUSE;
  const auto me = std::this_thread::get_id();
  if (m->held && m->owner == me) {
    misuse(r, "SyLockEnter: mutex \"%s\" already held by this thread", m->name.c_str());
    return QXRT_MISUSE;
  }
  if (m->held) {
    ++m->waiters;
    m->freed.wait(g, [m] { return !m->held || !m->live; });
    --m->waiters;
  }
  if (!m->live) {
    misuse(r, "SyLockEnter: mutex \"%s\" dropped while waiting", m->name.c_str());
    return QXRT_MISUSE;
  }
  m->held = true;
  m->owner = me;
  return QXRT_OK;
}

int32_t MmGrowHdlZero(HostHandle h, size_t size) { return resize(h, size, 0, "MmGrowHdlZero"); }

int32_t SyLockLeave(uint64_t mutex) {
  Runtime &r = rt();
  Guard g(r.lock);
  HostMutex *m = live_mutex(r, mutex, "SyLockLeave");
  if (!m) return QXRT_MISUSE;
  if (!m->held || m->owner != std::this_thread::get_id()) {
    misuse(r, "SyLockLeave: mutex \"%s\" not held by this thread", m->name.c_str());
    return QXRT_MISUSE;
  }
  m->held = false;
  m->owner = std::thread::id();
  if (m->waiters > 0) m->freed.notify_one();
  return QXRT_OK;
}

int32_t PtBlank(HostPath p) {
  Runtime &r = rt();
  Guard g(r.lock);
  const PathObject *path = live_path(r, p);
  if (!path) {
    misuse(r, "PtBlank: not a path %p", p);
    return 1;
  }
  return path->text.empty() ? 1 : 0;
}

HostHandle PtAsNative(HostPath p) {
  Runtime &r = rt();
  Guard g(r.lock);
  const PathObject *path = live_path(r, p);
  if (!path) {
    misuse(r, "PtAsNative: not a path %p", p);
    return nullptr;
  }
  if (!count_alloc(r)) return nullptr;
  HostHandle h = make_handle(r, path->text.size() + 1, -1);
  if (h) std::memcpy(*h, path->text.c_str(), path->text.size() + 1);
  return h;
}

int32_t PtValid(HostPath p) {
  Runtime &r = rt();
  Guard g(r.lock);
  return live_path(r, p) ? 1 : 0;
}

HostHandle MmAllocHdlZero(size_t size) { return alloc_handle(size, 0); }

int32_t MmResizeHdl(HostHandle h, size_t size) {
  return resize(h, size, kUndefinedByte, "MmResizeHdl");
}

HostHandle MmAllocHdl(size_t size) { return alloc_handle(size, kUndefinedByte); }

int32_t TxCountBytes(const char *text) {
  if (!text) {
    Runtime &r = rt();
    Guard g(r.lock);
    misuse(r, "TxCountBytes: null text");
    return 0;
  }
  return static_cast<int32_t>(std::strlen(text));
}

size_t MmHdlBytes(HostHandle h) {
  Runtime &r = rt();
  Guard g(r.lock);
  const size_t *size = live_size(r, h, "MmHdlBytes");
  return size ? *size : 0;
}

int32_t TxFillCounted(HostHandle *var, int32_t count, const char *bytes) {
  Runtime &r = rt();
  Guard g(r.lock);
  if (!var || count < 0 || (!bytes && count > 0)) {
    misuse(r, "TxFillCounted: bad arguments (var %p, count %d, bytes %p)",
           static_cast<void *>(var), count, static_cast<const void *>(bytes));
    return QXRT_MISUSE;
  }
  size_t *old_size = nullptr;
  if (*var && !(old_size = live_size(r, *var, "TxFillCounted"))) return QXRT_MISUSE;
  if (!count_alloc(r)) return QXRT_NO_MEMORY;

  // Build the new block before releasing the old one: `bytes` may point into it.
  const size_t size = static_cast<size_t>(count) + 4;
  auto *block = static_cast<uint8_t *>(raw_block(size));
  if (!block) return QXRT_NO_MEMORY;
  std::memcpy(block, &count, 4);
  if (count > 0) std::memcpy(block + 4, bytes, static_cast<size_t>(count));
  if (old_size) {
    release_block(**var, *old_size, kMovedOutByte);
    **var = block;
    *old_size = size;
    return QXRT_OK;
  }
  uint8_t **master = new_master(r);
  if (!master) {
    std::free(block);
    return QXRT_NO_MEMORY;
  }
  *master = block;
  r.handles.emplace(master, size);
  *var = master;
  return QXRT_OK;
}

int32_t MmCopyBytes(const void *src, void *dst, size_t size) {
  if (size > 0 && (!src || !dst)) {
    Runtime &r = rt();
    Guard g(r.lock);
    misuse(r, "MmCopyBytes: null pointer (src %p, dst %p, size %zu)", src, dst, size);
    return QXRT_MISUSE;
  }
  if (size > 0) std::memmove(dst, src, size);
  return QXRT_OK;
}

#ifndef QXRT_OMIT_SYLOCKMAKE
int32_t SyLockMake(uint64_t *var, const char *name) {
  Runtime &r = rt();
  Guard g(r.lock);
  if (!var) {
    misuse(r, "SyLockMake: null variable for mutex \"%s\"", name ? name : "");
    return QXRT_MISUSE;
  }
  auto *m = new HostMutex;
  m->name = name ? name : "";
  r.mutex_records.push_back(m);
  ++r.live_mutexes;
  *var = kFirstMutexId + (r.mutex_records.size() - 1);
  return QXRT_OK;
}
#endif

int32_t SyLockDrop(uint64_t mutex) {
  Runtime &r = rt();
  Guard g(r.lock);
  HostMutex *m = live_mutex(r, mutex, "SyLockDrop");
  if (!m) return QXRT_MISUSE;
  if (m->held) {
    misuse(r, "SyLockDrop: mutex \"%s\" is held", m->name.c_str());
    return QXRT_MISUSE;
  }
  m->live = false;
  --r.live_mutexes;
  m->freed.notify_all();
  return QXRT_OK;
}

// ---- Helper interface ----------------------------------------------------

HostHandle QxStringMake(const char *bytes, int32_t len) {
  if (len < 0) len = bytes ? static_cast<int32_t>(std::strlen(bytes)) : 0;
  Runtime &r = rt();
  Guard g(r.lock);
  if (!bytes && len > 0) {
    misuse(r, "QxStringMake: null bytes with length %d", len);
    return nullptr;
  }
  HostHandle h = make_handle(r, static_cast<size_t>(len) + 4, 0);
  if (h) {
    std::memcpy(*h, &len, 4);
    if (len > 0) std::memcpy(*h + 4, bytes, static_cast<size_t>(len));
  }
  return h;
}

int32_t QxStringLength(HostHandle s) {
  if (!s) return 0;
  Runtime &r = rt();
  Guard g(r.lock);
  const uint8_t *block = readable_block(r, s, 4, "QxStringLength");
  if (!block) return -1;
  int32_t len;
  std::memcpy(&len, block, 4);
  const size_t size = r.handles[s];
  if (len < 0 || static_cast<size_t>(len) > size - 4) {
    misuse(r, "QxStringLength: length field %d does not fit a block of %zu bytes", len, size);
    return -1;
  }
  return len;
}

const char *QxStringBytes(HostHandle s) {
  if (!s) return nullptr;
  Runtime &r = rt();
  Guard g(r.lock);
  const uint8_t *block = readable_block(r, s, 4, "QxStringBytes");
  return block ? reinterpret_cast<const char *>(block + 4) : nullptr;
}

HostHandle QxArrayMake(uint32_t count) {
  Runtime &r = rt();
  Guard g(r.lock);
  HostHandle h = make_handle(r, static_cast<size_t>(count) * 8 + 8, 0);
  if (h) std::memcpy(*h, &count, 4);
  return h;
}

uint32_t QxArrayCount(HostHandle a) {
  if (!a) return 0;
  Runtime &r = rt();
  Guard g(r.lock);
  const uint8_t *block = readable_block(r, a, 8, "QxArrayCount");
  if (!block) return 0;
  uint32_t count;
  std::memcpy(&count, block, 4);
  const size_t size = r.handles[a];
  if (static_cast<size_t>(count) * 8 + 8 > size) {
    misuse(r, "QxArrayCount: count %u does not fit a block of %zu bytes", count, size);
    return 0;
  }
  return count;
}

uint64_t QxArrayItem(HostHandle a, uint32_t i) {
  Runtime &r = rt();
  Guard g(r.lock);
  const uint8_t *block = readable_block(r, a, 8, "QxArrayItem");
  if (!block) return 0;
  uint32_t count;
  std::memcpy(&count, block, 4);
  if (i >= count || static_cast<size_t>(i) * 8 + 16 > r.handles[a]) {
    misuse(r, "QxArrayItem: index %u out of range (count %u)", i, count);
    return 0;
  }
  uint64_t item;
  std::memcpy(&item, block + 8 + static_cast<size_t>(i) * 8, 8);
  return item;
}

int QxHandleLive(HostHandle h) {
  Runtime &r = rt();
  Guard g(r.lock);
  return h && r.handles.count(h) ? 1 : 0;
}

HostPath QxPathMake(const char *text) { return make_path(text); }

HostPath QxPathEmpty(void) { return make_path(""); }

HostPath QxPathInvalid(void) { return &invalid_path_marker; }

void QxPathFree(HostPath p) {
  if (!p) return;
  Runtime &r = rt();
  Guard g(r.lock);
  if (!r.paths.erase(p)) misuse(r, "QxPathFree: not a path %p", p);
}

int64_t QxLiveHandles(void) {
  Runtime &r = rt();
  Guard g(r.lock);
  return static_cast<int64_t>(r.handles.size());
}

int64_t QxLiveMutexes(void) {
  Runtime &r = rt();
  Guard g(r.lock);
  return r.live_mutexes;
}

int64_t QxLivePaths(void) {
  Runtime &r = rt();
  Guard g(r.lock);
  return static_cast<int64_t>(r.paths.size());
}

int64_t QxLivePtrBlocks(void) {
  Runtime &r = rt();
  Guard g(r.lock);
  return static_cast<int64_t>(r.ptr_blocks.size());
}

int64_t QxMisuseCount(void) {
  Runtime &r = rt();
  Guard g(r.lock);
  return r.misuse_count;
}

const char *QxLastMisuse(void) {
  Runtime &r = rt();
  Guard g(r.lock);
  return r.last_misuse;
}

void QxResetMisuse(void) {
  Runtime &r = rt();
  Guard g(r.lock);
  r.misuse_count = 0;
  r.last_misuse[0] = '\0';
}

void QxFailAfter(int64_t n) {
  Runtime &r = rt();
  Guard g(r.lock);
  r.fail_at = n > 0 ? r.alloc_count + n : 0;
}

int64_t QxAllocCount(void) {
  Runtime &r = rt();
  Guard g(r.lock);
  return r.alloc_count;
}

int QxMutexHeldByMe(uint64_t mutex) {
  Runtime &r = rt();
  Guard g(r.lock);
  const HostMutex *m = find_mutex(r, mutex);
  return m && m->held && m->owner == std::this_thread::get_id() ? 1 : 0;
}

uint64_t QxMutexByName(const char *name) {
  if (!name) return 0;
  Runtime &r = rt();
  Guard g(r.lock);
  for (size_t i = r.mutex_records.size(); i-- > 0;)
    if (r.mutex_records[i]->live && r.mutex_records[i]->name == name) return kFirstMutexId + i;
  return 0;
}

}  // extern "C"
