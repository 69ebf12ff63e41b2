// The pieces under every exported call, measured alone: the handle registry
// at a million live handles, the close of a session whose document holds a
// million handles, and one host runtime call for each way of finding the
// runtime. Links the library's objects (not libdazirazi.so) to reach the
// registry and the host runtime wrappers; the library starts as it does in a
// host, and the stand-in runtime libqxrt.so is linked.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>
#include <pthread.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "dazirazi.h"
#include "hostbind/hostruntime.h"
#include "hostwrap.h"
#include "qxrt.h"
#include "registry/handleregistry.h"

namespace {

using dz::Kind;
using dz::HandleRegistry;
using hostwrap::Str;

constexpr size_t kMillion = 1000000;
constexpr size_t kBatch = 100000;

// Distinct, never dereferenced object addresses and a document they belong to.
const void *FakeObject(size_t i) { return reinterpret_cast<const void *>(uintptr_t{0x100000000} + i * 64); }
const dz::DOMNode *FakeDocument(size_t group) {
  return reinterpret_cast<const dz::DOMNode *>(uintptr_t{0x7f0000000000} + group * 4096);
}

size_t HeapInUse() {
  struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// A registry of its own holding `live` handles (objects of 100 documents).
struct Filled {
  HandleRegistry map;
  std::vector<uint64_t> handles;
  explicit Filled(size_t live) {
    map.Create();
    handles.reserve(live);
    for (size_t i = 0; i < live; ++i) handles.push_back(map.Register(FakeObject(i), Kind::Node, FakeDocument(i % 100)));
  }
  ~Filled() { map.Destroy(); }
};

// Registering a batch of new objects on top of `live` handles; the batch is
// released again outside the timing.
void Register(benchmark::State &state) {
  const auto live = static_cast<size_t>(state.range(0));
  Filled filled(live);
  std::vector<uint64_t> batch(kBatch);
  for (auto _ : state) {
    for (size_t i = 0; i < kBatch; ++i)
      batch[i] = filled.map.Register(FakeObject(live + i), Kind::Node, FakeDocument(i % 100));
    state.PauseTiming();
    for (uint64_t h : batch) filled.map.Release(h);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBatch));
}

// Looking up live handles in random order.
void Lookup(benchmark::State &state) {
  const auto live = static_cast<size_t>(state.range(0));
  Filled filled(live);
  std::vector<uint64_t> order(kBatch);
  std::mt19937_64 random(42);
  for (uint64_t &h : order) h = filled.handles[random() % live];
  uintptr_t sink = 0;
  for (auto _ : state)
    for (uint64_t h : order) sink += reinterpret_cast<uintptr_t>(filled.map.Lookup(h).object);
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBatch));
}

// Releasing (retiring) a batch of handles taken in random order among
// `live`; they are registered again outside the timing.
void Release(benchmark::State &state) {
  const auto live = static_cast<size_t>(state.range(0));
  Filled filled(live);
  std::vector<size_t> picked(kBatch < live ? kBatch : live);
  std::mt19937_64 random(7);
  std::vector<bool> taken(live);
  for (size_t &p : picked) {
    do p = random() % live;
    while (taken[p]);
    taken[p] = true;
  }
  for (auto _ : state) {
    for (size_t p : picked) filled.map.Release(filled.handles[p]);
    state.PauseTiming();
    for (size_t p : picked) filled.handles[p] = filled.map.Register(FakeObject(p), Kind::Node, FakeDocument(p % 100));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(picked.size()));
}

// Heap bytes per live handle: what registering a million handles added.
void Memory(benchmark::State &state) {
  const auto live = static_cast<size_t>(state.range(0));
  double perHandle = 0;
  for (auto _ : state) {
    size_t before = HeapInUse();
    auto *filled = new Filled(live);
    size_t after = HeapInUse();
    perHandle = static_cast<double>(after - before - filled->handles.capacity() * sizeof(uint64_t) - sizeof(Filled)) /
                static_cast<double>(live);
    state.PauseTiming();
    delete filled;
    state.ResumeTiming();
  }
  state.counters["bytes_per_handle"] = perHandle;
}

// ---- Closing a session ------------------------------------------------------------

std::string Elements(size_t n) {
  std::string text = "<r>";
  text.reserve(n * 4 + 8);
  for (size_t i = 0; i < n; ++i) text += "<e/>";
  return text + "</r>";
}

// A session holding a document of kMillion elements, `handles` of which
// (the first ones in document order) have a handle.
uint64_t OpenWithHandles(const std::string &text, size_t handles, std::vector<uint64_t> &kept) {
  uint64_t session = 0;
  ZEPDocumentOpen(0, &session);
  Str xml(text), errors, exc;
  if (ZEPLoadString(session, &xml, &errors, &exc) != 0) std::abort();
  // Every element gets a handle and all but the first `handles` are closed
  // again, so that each case is set up the same way.
  Str name("e");
  hostwrap::Arr all;
  if (ZEPGetElementsByTagName(session, &name, &all) != 0) std::abort();
  uint32_t count = *reinterpret_cast<uint32_t *>(*all.get());
  const uint64_t *items = reinterpret_cast<const uint64_t *>(*all.get() + 8);
  kept.assign(items, items + (handles < count ? handles : count));
  for (uint32_t i = static_cast<uint32_t>(handles); i < count; ++i) ZEPNodeClose(items[i]);
  return session;
}

// The close of the session: its document's release with every handle made a
// tombstone, while another session holds a million handles of its own. The
// tombstones are closed outside the timing.
void CloseSession(benchmark::State &state) {
  const auto handles = static_cast<size_t>(state.range(0));
  static const std::string text = Elements(kMillion);
  std::vector<uint64_t> bystanderHandles, stale;
  uint64_t bystander = OpenWithHandles(text, kMillion, bystanderHandles);
  for (auto _ : state) {
    state.PauseTiming();
    uint64_t session = OpenWithHandles(text, handles, stale);
    state.ResumeTiming();
    ZEPDocumentClose(session);
    state.PauseTiming();
    for (uint64_t h : stale) ZEPNodeClose(h);  // tombstones now
    state.ResumeTiming();
  }
  state.counters["handles"] = static_cast<double>(handles);
  ZEPDocumentClose(bystander);
  for (uint64_t h : bystanderHandles) ZEPNodeClose(h);
}

// ---- One host runtime call ----------------------------------------------------------

void *RuntimeModule() { return dlopen("libqxrt.so", RTLD_LAZY | RTLD_NOLOAD); }

enum Way { kDirect, kTlsSlot, kOverride, kProbe };

// Lets the library find the runtime as `way` says (through a TLS slot, the
// override, or by probing) for as long as it lives.
class RuntimeWay {
 public:
  explicit RuntimeWay(Way way) : runtime_(RuntimeModule()) {
    if (way == kTlsSlot) {
      pthread_setspecific(Slot(), runtime_);
      SetQXRTTLSIndex(static_cast<uint32_t>(Slot()));
    } else if (way == kOverride) {
      SetQXRTModule(runtime_);
    }
  }
  ~RuntimeWay() {
    SetQXRTTLSIndex(0xFFFFFFFFu);
    SetQXRTModule(nullptr);
    pthread_setspecific(Slot(), nullptr);
    if (runtime_ != nullptr) dlclose(runtime_);
  }
  RuntimeWay(const RuntimeWay &) = delete;
  RuntimeWay &operator=(const RuntimeWay &) = delete;

 private:
  static pthread_key_t Slot() {
    static const pthread_key_t slot = [] {
      pthread_key_t key{};
      pthread_key_create(&key, nullptr);
      return key;
    }();
    return slot;
  }
  void *runtime_;
};

// TxCountBytes of a short text: the runtime does no more than strlen, so the
// time is the call's own. kDirect calls the runtime's function itself.
void HostCall(benchmark::State &state) {
  const auto way = static_cast<Way>(state.range(0));
  RuntimeWay found(way);
  int32_t (*direct)(const char *) = TxCountBytes;
  benchmark::DoNotOptimize(direct);
  int64_t sink = 0;
  const char *text = "abc";
  for (auto _ : state) {
    benchmark::DoNotOptimize(text);
    sink += way == kDirect ? direct(text) : dz::host::TxCountBytes(text);
  }
  benchmark::DoNotOptimize(sink);
}

// A lock round trip on a host mutex (enter and leave) through the wrappers.
void HostLockPair(benchmark::State &state) {
  const auto way = static_cast<Way>(state.range(0));
  RuntimeWay found(way);
  uint64_t mutex = 0;
  SyLockMake(&mutex, "bench mutex");
  for (auto _ : state) {
    if (way == kDirect) {
      SyLockEnter(mutex);
      SyLockLeave(mutex);
    } else {
      dz::host::HostLock lock(mutex);
    }
  }
  SyLockDrop(mutex);
}

// Storing a short name into a host string the host keeps reusing, as a walk
// does for every node: the runtime's own cost of one string result.
void HostString(benchmark::State &state) {
  HostHandle name = QxStringMake("", 0);
  const char text[] = "d:section";
  for (auto _ : state) TxFillCounted(&name, static_cast<int32_t>(sizeof text - 1), text);
  MmFreeHdl(name);
}

void RegisterAll(bool quick) {
  using benchmark::RegisterBenchmark;
  const int reps = quick ? 1 : 5;
  for (long live : {1000L, static_cast<long>(kMillion)}) {
    const std::string size = live == 1000 ? "1K" : "1M";
    RegisterBenchmark(("registry_register/internal/" + size).c_str(), Register)->Arg(live)->Repetitions(reps)->Unit(benchmark::kMillisecond);
    RegisterBenchmark(("registry_lookup/internal/" + size).c_str(), Lookup)->Arg(live)->Repetitions(reps)->Unit(benchmark::kMillisecond);
    RegisterBenchmark(("registry_release/internal/" + size).c_str(), Release)->Arg(live)->Repetitions(reps)->Unit(benchmark::kMillisecond);
  }
  RegisterBenchmark("registry_memory/internal/1M", Memory)->Arg(kMillion)->Iterations(1)->Unit(benchmark::kMillisecond);
  for (long handles : {0L, 100000L, static_cast<long>(kMillion)}) {
    const std::string size = handles == 0 ? "0" : handles == 100000 ? "100K" : "1M";
    RegisterBenchmark(("session_close/internal/" + size).c_str(), CloseSession)
        ->Arg(handles)->Iterations(quick ? 1 : 3)->Repetitions(quick ? 1 : 5)->Unit(benchmark::kMillisecond);
  }
  RegisterBenchmark("host_string/direct/1", HostString)->Repetitions(reps);
  const char *ways[] = {"direct", "tls", "override", "probe"};
  for (int way = kDirect; way <= kProbe; ++way) {
    RegisterBenchmark((std::string("host_call/") + ways[way] + "/1").c_str(), HostCall)->Arg(way)->Repetitions(reps);
    RegisterBenchmark((std::string("host_lock/") + ways[way] + "/1").c_str(), HostLockPair)->Arg(way)->Repetitions(reps);
  }
}

}  // namespace

int main(int argc, char **argv) {
  bool quick = false;
  std::vector<char *> rest;
  for (int i = 0; i < argc; ++i) {
    if (std::string(argv[i]) == "--quick")
      quick = true;
    else
      rest.push_back(argv[i]);
  }
  RegisterAll(quick);
  int count = static_cast<int>(rest.size());
  benchmark::Initialize(&count, rest.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
