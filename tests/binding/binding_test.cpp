// Finding and binding the host runtime.
//
// In this process (libqxrt.so linked as usual) the override and the thread
// slot are switched between libqxrt.so and a private second copy of the
// runtime, libqxrt_alt.so, whose own counters tell where a call went.
// Cases that need a process to start in a particular state run the small
// programs of this directory and check their exit status and output exactly.
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "hostbind/hostruntime.h"
#include "qxrt.h"

extern char **environ;

// The stand-in runtime declares each function of the library's list, with the
// list's type.
#define DZ_HOST_FUNCTION(Result, Name, Params, Args) \
  static_assert(std::is_same_v<decltype(&::Name), Result(*) Params>, #Name " has another type in qxrt.h");
#include "hostbind/hostfunctions.h"
#undef DZ_HOST_FUNCTION

namespace {

constexpr uint32_t kNoSlot = 0xFFFFFFFFu;

// ---- In this process --------------------------------------------------------

// The functions of one runtime copy that tell whether a block is its own.
struct Copy {
  void *module = nullptr;
  int (*handleLive)(HostHandle) = nullptr;
  int32_t (*freeHdl)(HostHandle) = nullptr;
  int64_t (*misuseCount)() = nullptr;
  const char *(*lastMisuse)() = nullptr;

  explicit Copy(void *m) : module(m) {
    handleLive = reinterpret_cast<int (*)(HostHandle)>(dlsym(m, "QxHandleLive"));
    freeHdl = reinterpret_cast<int32_t (*)(HostHandle)>(dlsym(m, "MmFreeHdl"));
    misuseCount = reinterpret_cast<int64_t (*)()>(dlsym(m, "QxMisuseCount"));
    lastMisuse = reinterpret_cast<const char *(*)()>(dlsym(m, "QxLastMisuse"));
  }
  bool Complete() const { return module && handleLive && freeHdl && misuseCount && lastMisuse; }
};

class Binding : public ::testing::Test {
 protected:
  // The copy stays loaded for the whole process: the library keeps what it
  // bound from a module for as long as it runs.
  static Copy &Alt() {
    static Copy alt(dlopen(QXRT_ALT_PATH, RTLD_NOW | RTLD_LOCAL));
    return alt;
  }
  static Copy &Main() {
    static Copy main = [] {
      void *m = dlopen("libqxrt.so", RTLD_NOW | RTLD_NOLOAD);
      dlclose(m);  // only the handle value is wanted; the library stays loaded
      return Copy(m);
    }();
    return main;
  }

  void SetUp() override {
    ASSERT_TRUE(Alt().Complete()) << dlerror();
    ASSERT_TRUE(Main().Complete());
    ASSERT_NE(Alt().module, Main().module);
  }
  void TearDown() override {
    SetQXRTModule(nullptr);
    SetQXRTTLSIndex(kNoSlot);
    EXPECT_EQ(dz::host::FindHostRuntimeModule(), Main().module);
    EXPECT_EQ(Alt().misuseCount(), 0) << Alt().lastMisuse();
  }

  // Allocates a block through the library's binding and reports which copy
  // owns it (the block is freed again by that copy).
  static void *AllocatedBy() {
    HostHandle h = dz::host::MmAllocHdl(16);
    void *owner = nullptr;
    for (Copy *c : {&Alt(), &Main()})
      if (c->handleLive(h)) {
        owner = c->module;
        c->freeHdl(h);
      }
    return owner;
  }
};

TEST_F(Binding, WithoutSettingsTheLoadedLibraryIsUsed) {
  EXPECT_EQ(dz::host::FindHostRuntimeModule(), Main().module);
  EXPECT_EQ(AllocatedBy(), Main().module);
}

TEST_F(Binding, OverrideSetThenClearedProbesAgain) {
  SetQXRTModule(Alt().module);
  EXPECT_EQ(dz::host::FindHostRuntimeModule(), Alt().module);
  EXPECT_EQ(AllocatedBy(), Alt().module);
  SetQXRTModule(nullptr);
  EXPECT_EQ(dz::host::FindHostRuntimeModule(), Main().module);
  EXPECT_EQ(AllocatedBy(), Main().module);
}

TEST_F(Binding, ChangingTheOverrideBetweenCallsRebinds) {
  for (Copy *c : {&Alt(), &Main(), &Alt(), &Main()}) {
    SetQXRTModule(c->module);
    EXPECT_EQ(AllocatedBy(), c->module);
  }
}

TEST_F(Binding, AFilledThreadSlotWinsOverTheOverride) {
  pthread_key_t key;
  ASSERT_EQ(pthread_key_create(&key, nullptr), 0);
  ASSERT_EQ(pthread_setspecific(key, Alt().module), 0);
  SetQXRTModule(Main().module);
  SetQXRTTLSIndex(static_cast<uint32_t>(key));
  EXPECT_EQ(dz::host::FindHostRuntimeModule(), Alt().module);
  EXPECT_EQ(AllocatedBy(), Alt().module);

  // Another thread's slot is empty: it falls through to the override, and
  // without one to probing.
  void *seen[4] = {};
  std::thread([&] {
    seen[0] = dz::host::FindHostRuntimeModule();
    seen[1] = AllocatedBy();
    SetQXRTModule(nullptr);
    seen[2] = dz::host::FindHostRuntimeModule();
    seen[3] = AllocatedBy();
  }).join();
  EXPECT_EQ(seen[0], Main().module);
  EXPECT_EQ(seen[1], Main().module);
  EXPECT_EQ(seen[2], Main().module);
  EXPECT_EQ(seen[3], Main().module);
  EXPECT_EQ(AllocatedBy(), Alt().module) << "this thread's slot still wins";

  SetQXRTTLSIndex(kNoSlot);
  ASSERT_EQ(pthread_key_delete(key), 0);
}

TEST_F(Binding, AnEmptyThreadSlotFallsThroughToOverrideThenProbing) {
  pthread_key_t key;
  ASSERT_EQ(pthread_key_create(&key, nullptr), 0);
  SetQXRTTLSIndex(static_cast<uint32_t>(key));
  SetQXRTModule(Alt().module);
  EXPECT_EQ(dz::host::FindHostRuntimeModule(), Alt().module);
  EXPECT_EQ(AllocatedBy(), Alt().module);
  SetQXRTModule(nullptr);
  EXPECT_EQ(dz::host::FindHostRuntimeModule(), Main().module);
  EXPECT_EQ(AllocatedBy(), Main().module);
  // Filling the slot later takes effect at the next call.
  ASSERT_EQ(pthread_setspecific(key, Alt().module), 0);
  EXPECT_EQ(AllocatedBy(), Alt().module);
  ASSERT_EQ(pthread_setspecific(key, nullptr), 0);
  EXPECT_EQ(AllocatedBy(), Main().module);
  SetQXRTTLSIndex(kNoSlot);
  ASSERT_EQ(pthread_key_delete(key), 0);
}

// ---- In a process of its own ------------------------------------------------

struct Outcome {
  int exitCode = -1;  // -1 when the program did not exit normally
  std::string out, err;
};

// Runs a program with its arguments, appending `asanOptions` to ASAN_OPTIONS,
// and collects its exit status, standard output and standard error.
Outcome RunProgram(const std::vector<std::string> &argv, const std::string &asanOptions = "") {
  Outcome o;
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) return o;

  std::vector<std::string> env;
  std::string asan = "ASAN_OPTIONS=";
  for (char **e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "ASAN_OPTIONS=", 13) == 0)
      asan = *e;
    else
      env.emplace_back(*e);
  }
  if (!asanOptions.empty()) asan += (asan.size() > 13 ? ":" : "") + asanOptions;
  env.push_back(asan);
  std::vector<char *> args, envp;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  for (std::string &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    dup2(outPipe[1], 1);
    dup2(errPipe[1], 2);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string *sinks[2] = {&o.out, &o.err};
  int open = 2;
  while (open > 0) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) o.exitCode = WEXITSTATUS(status);
  return o;
}

std::string Describe(const Outcome &o) {
  return "exit " + std::to_string(o.exitCode) + "\nstdout: " + o.out + "\nstderr: " + o.err;
}

TEST(BindingProcess, NoRuntimeEndsTheProcessAtLoad) {
  const Outcome o = RunProgram({BIND_HOST, "none"});
  EXPECT_EQ(o.exitCode, 1) << Describe(o);
  EXPECT_EQ(o.err, "Fatal Error: DAZIRAZI.VAZ was not called from a Quorvex process.\n") << Describe(o);
  EXPECT_EQ(o.out, "");
}

TEST(BindingProcess, ARuntimeWithoutSyLockMakeEndsTheProcessAtLoad) {
  const Outcome o = RunProgram({BIND_HOST, "nolock"});
  EXPECT_EQ(o.exitCode, 1) << Describe(o);
  EXPECT_EQ(o.err, "Fatal Error: DAZIRAZI.VAZ could not locate \"SyLockMake\".\n") << Describe(o);
  EXPECT_EQ(o.out, "");
}

// Each program checks that its runtime, and only it, served the library.
TEST(BindingProcess, DiscoveryFindsTheRuntimeWhereverTheHostKeepsIt) {
  const std::vector<std::vector<std::string>> programs = {
      {RUNTIME_IN_EXE},          // the executable exports gQXRTVersion and the functions
      {ZONE_HOST},               // the executable exports ZoneAllocHdl, libqxrt.so is loaded too
      {BIND_HOST, "libqxrt"},    // libqxrt.so loaded before the library
      {BIND_HOST, "libqxffrt"},  // only libqxffrt.so loaded
      {BIND_HOST, "both"},       // both loaded: libqxrt.so comes first
  };
  for (const auto &program : programs) {
    const Outcome o = RunProgram(program);
    EXPECT_EQ(o.exitCode, 0) << program.back() << "\n" << Describe(o);
    EXPECT_EQ(o.err, "") << program.back();
  }
}

// The sessions are left to the process, as are their documents, so leak
// detection is off for that program.
TEST(BindingProcess, UnloadingWithSessionsOpenFreesNothingAndReportsNothing) {
  const Outcome o = RunProgram({BIND_HOST, "unload"}, "detect_leaks=0");
  EXPECT_EQ(o.exitCode, 0) << Describe(o);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.out, "");
}

}  // namespace
