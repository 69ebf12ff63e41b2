#include "hostbind/hostruntime.h"

#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <mutex>

namespace dz::host {
namespace {

constexpr uint32_t kNoTlsIndex = 0xFFFFFFFFu;

std::atomic<void *> gModuleOverride{nullptr};
std::atomic<uint32_t> gRuntimeTlsIndex{kNoTlsIndex};

// One binding of a row: the function as found in one module. Bindings are
// immutable once published and never freed, so a thread that read one can use
// it while another thread rebinds the row for a different module.
struct Binding {
  void *module;
  void *function;
  Binding *next;  // the row's other bindings, one per module seen
};

struct HostFunctionEntry {
  std::atomic<Binding *> current{nullptr};  // binding of the module last discovered
  const char *name;
  std::atomic<Binding *> all{nullptr};  // every binding made for this row
};

// One row per host runtime function, in the list's order.
enum Row {
#define DZ_HOST_FUNCTION(Result, Name, Params, Args) k##Name,
#include "hostbind/hostfunctions.h"
#undef DZ_HOST_FUNCTION
  kRowCount
};

HostFunctionEntry gTable[kRowCount] = {
#define DZ_HOST_FUNCTION(Result, Name, Params, Args) {{nullptr}, #Name, {nullptr}},
#include "hostbind/hostfunctions.h"
#undef DZ_HOST_FUNCTION
};

[[noreturn]] void Fatal(const char *message) {
  char line[400];
  size_t n = 0;
  for (const char *p : {"Fatal Error: ", message, "\n"}) {
    size_t len = std::strlen(p);
    if (n + len >= sizeof line) len = sizeof line - 1 - n;
    std::memcpy(line + n, p, len);
    n += len;
  }
  ssize_t ignored = ::write(2, line, n);
  (void)ignored;
  _exit(1);
}

[[noreturn]] void FatalMissing(const char *name) {
  char message[300] = {};
  const char *head = "DAZIRAZI.VAZ could not locate \"";
  std::strncat(message, head, sizeof message - 1);
  std::strncat(message, name, sizeof message - 1 - std::strlen(message));
  std::strncat(message, "\".", sizeof message - 1 - std::strlen(message));
  Fatal(message);
}

// True when `name` resolves, from the main program's handle, to a definition
// inside the executable itself rather than in a library of the global scope.
bool ExportedByMainProgram(void *mainHandle, const char *name) {
  void *symbol = dlsym(mainHandle, name);
  if (symbol == nullptr) return false;
  Dl_info info;
  struct link_map *definer = nullptr;
  if (dladdr1(symbol, &info, reinterpret_cast<void **>(&definer), RTLD_DL_LINKMAP) == 0) return false;
  struct link_map *mainMap = nullptr;
  if (dlinfo(mainHandle, RTLD_DI_LINKMAP, &mainMap) != 0) return false;
  return definer != nullptr && definer == mainMap;
}

// An already-loaded library found by its soname; the probe's own reference is
// dropped again, and the handle value stays valid while the library is loaded.
void *AlreadyLoaded(const char *soname) {
  void *handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle;
}

// Probing the process (steps after the TLS slot and the override) can only give
// another answer once a library was loaded or unloaded; the dynamic loader
// counts both, so the last answer is kept with the counts it was found at.
struct LoadCounts {
  unsigned long long adds = 0, subs = 0;
  bool operator==(const LoadCounts &o) const { return adds == o.adds && subs == o.subs; }
};

LoadCounts CurrentLoadCounts() {
  LoadCounts counts;
  dl_iterate_phdr(
      [](struct dl_phdr_info *info, size_t size, void *data) -> int {
        if (size >= offsetof(struct dl_phdr_info, dlpi_subs) + sizeof info->dlpi_subs) {
          auto *c = static_cast<LoadCounts *>(data);
          c->adds = info->dlpi_adds;
          c->subs = info->dlpi_subs;
        }
        return 1;  // the counts are the same in every entry
      },
      &counts);
  return counts;
}

void *ProbeProcess() {
  if (void *mainHandle = dlopen(nullptr, RTLD_LAZY)) {
    bool isHost = ExportedByMainProgram(mainHandle, "gQXRTVersion") || ExportedByMainProgram(mainHandle, "ZoneAllocHdl");
    dlclose(mainHandle);
    if (isHost) return mainHandle;
  }
  if (void *module = AlreadyLoaded("libqxrt.so")) return module;
  return AlreadyLoaded("libqxffrt.so");
}

// The last answer is read without a lock (threads probe at every host call):
// a sequence number, odd while a prober writes, tells a reader whether the
// answer and its counts belong together.
std::mutex gProbeMutex;  // probers
std::atomic<unsigned> gProbeSequence{0};
std::atomic<unsigned long long> gProbeAdds{0}, gProbeSubs{0};
std::atomic<void *> gProbeModule{nullptr};

void *ProbeProcessCached() {
  const LoadCounts now = CurrentLoadCounts();
  if (now.adds != 0) {
    // Acquire loads keep the second read of the sequence after them (no
    // fences: ThreadSanitizer does not model them).
    const unsigned before = gProbeSequence.load(std::memory_order_acquire);
    const unsigned long long adds = gProbeAdds.load(std::memory_order_acquire);
    const unsigned long long subs = gProbeSubs.load(std::memory_order_acquire);
    void *module = gProbeModule.load(std::memory_order_acquire);
    const unsigned after = gProbeSequence.load(std::memory_order_relaxed);
    if (before == after && (before & 1u) == 0 && adds == now.adds && subs == now.subs && module != nullptr)
      return module;
  }
  std::lock_guard<std::mutex> lock(gProbeMutex);
  void *module = ProbeProcess();
  const unsigned sequence = gProbeSequence.load(std::memory_order_relaxed);
  gProbeSequence.store(sequence + 1, std::memory_order_relaxed);
  // Release stores: a reader that sees any of them sees the odd sequence.
  gProbeAdds.store(now.adds, std::memory_order_release);
  gProbeSubs.store(now.subs, std::memory_order_release);
  gProbeModule.store(module, std::memory_order_release);
  gProbeSequence.store(sequence + 2, std::memory_order_release);
  return module;
}

// Discovery, as FindHostRuntimeModule: the slot, the override, then probing.
inline void *Discover() {
  const uint32_t index = gRuntimeTlsIndex.load(std::memory_order_relaxed);
  if (index != kNoTlsIndex) {
    if (void *slot = pthread_getspecific(static_cast<pthread_key_t>(index))) return slot;
  }
  if (void *module = gModuleOverride.load(std::memory_order_relaxed)) return module;
  return ProbeProcessCached();
}

// Binds the row for a module discovery has not bound it for (or no module).
[[gnu::noinline]] void *Rebind(Row row, void *module) {
  if (module == nullptr) Fatal("DAZIRAZI.VAZ was not called from a Quorvex process.");
  HostFunctionEntry &entry = gTable[row];

  // Another module, or not yet bound: reuse the binding made for this module
  // earlier when there is one, else look the name up and publish a new one.
  Binding *found = nullptr;
  for (Binding *b = entry.all.load(std::memory_order_acquire); b != nullptr && found == nullptr; b = b->next)
    if (b->module == module && b->function != nullptr) found = b;
  if (found == nullptr) {
    found = new Binding{module, dlsym(module, entry.name), entry.all.load(std::memory_order_relaxed)};
    while (!entry.all.compare_exchange_weak(found->next, found, std::memory_order_acq_rel)) {
    }
  }
  entry.current.store(found, std::memory_order_release);
  if (found->function == nullptr) FatalMissing(entry.name);
  return found->function;
}

// The row's function for the module discovery yields now. The common case, a
// row bound for that module already, stays inline in every wrapper.
inline void *Bind(Row row) {
  void *module = Discover();
  const Binding *current = gTable[row].current.load(std::memory_order_acquire);
  if (__builtin_expect(module != nullptr && current != nullptr && current->module == module &&
                           current->function != nullptr,
                       1))
    return current->function;
  return Rebind(row, module);
}

template <Row R, class Result, class... Args>
Result Call(Args... args) {
  using Fn = Result (*)(Args...);
  return reinterpret_cast<Fn>(Bind(R))(args...);
}

}  // namespace

void *FindHostRuntimeModule() { return Discover(); }

void UseModule(void *module) { gModuleOverride.store(module, std::memory_order_relaxed); }
void UseTlsIndex(uint32_t index) { gRuntimeTlsIndex.store(index, std::memory_order_relaxed); }

void ForgetBindings() {
  for (HostFunctionEntry &entry : gTable) {
    entry.current.store(nullptr, std::memory_order_relaxed);
    Binding *b = entry.all.exchange(nullptr, std::memory_order_acq_rel);
    while (b != nullptr) {
      Binding *next = b->next;
      delete b;
      b = next;
    }
  }
}

// Each wrapper binds its row and calls the function with its own arguments.
#define DZ_HOST_FUNCTION(Result, Name, Params, Args) \
  Result Name Params { return Call<k##Name, Result> Args; }
#include "hostbind/hostfunctions.h"
#undef DZ_HOST_FUNCTION

}  // namespace dz::host
