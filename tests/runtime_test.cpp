// Tests of the stand-in host runtime libqxrt.so: moving resizes, misuse
// detection, error-checking mutexes, failure injection, host strings and
// path objects.

#include "qxrt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Checks that `body` records exactly one misuse whose message starts with
// `function`, then clears the misuse record.
void ExpectOneMisuse(const char *function, const std::function<void()> &body) {
  // The record is reset first so the count starts at 0, and again at the end so that TearDown,
  // which demands no misuse, passes.
  QxResetMisuse();
  body();
  EXPECT_EQ(QxMisuseCount(), 1) << function;
  // rfind with position 0 is a starts-with test on the recorded message.
  EXPECT_EQ(std::string(QxLastMisuse()).rfind(function, 0), 0u) << QxLastMisuse();
  QxResetMisuse();
}

// Byte i holds i + 1, which keeps moved contents apart from the 0 and 0xCD fills for the sizes
// used here, at most 40.
HostHandle FilledHandle(size_t size) {
  HostHandle h = MmAllocHdl(size);
  for (size_t i = 0; i < size; ++i) (*h)[i] = static_cast<uint8_t>(i + 1);
  return h;
}

// SetUp snapshots the live counts of handles, paths and mutexes, and TearDown requires the same
// counts again, so each test must free what it makes. TearDown also requires that no misuse is
// left unreset. Its QxFailAfter(0) switches failure injection off even when a test stopped midway.
class RuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QxResetMisuse();
    handles_ = QxLiveHandles();
    paths_ = QxLivePaths();
    mutexes_ = QxLiveMutexes();
  }
  void TearDown() override {
    QxFailAfter(0);
    EXPECT_EQ(QxMisuseCount(), 0) << QxLastMisuse();
    EXPECT_EQ(QxLiveHandles(), handles_);
    EXPECT_EQ(QxLivePaths(), paths_);
    EXPECT_EQ(QxLiveMutexes(), mutexes_);
  }
  int64_t handles_ = 0, paths_ = 0, mutexes_ = 0;
};

TEST_F(RuntimeTest, AllocationsFillAsDocumented) {
  // MmAllocHdlZero fills with zeros and MmAllocHdl with 0xCD. A zero-size handle is still a live
  // handle with its own entry.
  HostHandle zero = MmAllocHdlZero(64);
  HostHandle garbage = MmAllocHdl(64);
  HostHandle empty = MmAllocHdlZero(0);
  ASSERT_TRUE(zero && garbage && empty);
  EXPECT_EQ(QxLiveHandles(), handles_ + 3);
  for (size_t i = 0; i < 64; ++i) {
    EXPECT_EQ((*zero)[i], 0) << i;
    EXPECT_EQ((*garbage)[i], 0xCD) << i;
  }
  EXPECT_EQ(MmHdlBytes(zero), 64u);
  EXPECT_EQ(MmHdlBytes(empty), 0u);
  EXPECT_TRUE(QxHandleLive(empty));
  for (HostHandle h : {zero, garbage, empty}) EXPECT_EQ(MmFreeHdl(h), QXRT_OK);
  EXPECT_FALSE(QxHandleLive(zero));

  // Pointer blocks have their own live count, which the fixture does not compare.
  const int64_t ptr_blocks = QxLivePtrBlocks();
  auto *ptr = static_cast<const uint8_t *>(MmAllocPtrZero(32));
  ASSERT_NE(ptr, nullptr);
  for (size_t i = 0; i < 32; ++i) EXPECT_EQ(ptr[i], 0) << i;
  EXPECT_EQ(QxLivePtrBlocks(), ptr_blocks + 1);
}

// `gained` is -1 where the size does not grow; in those cases every index is below `from`, so it
// is never read.
TEST_F(RuntimeTest, EveryResizeMovesTheBlockAndKeepsContents) {
  struct Case {
    const char *name;
    int32_t (*resize)(HostHandle, size_t);
    size_t from, to;
    int gained;  // expected value of bytes gained
  };
  const Case cases[] = {
      {"resize grow", MmResizeHdl, 16, 40, 0xCD},  {"resize shrink", MmResizeHdl, 40, 16, -1},
      {"resize same", MmResizeHdl, 24, 24, -1},    {"grow zero", MmGrowHdlZero, 16, 40, 0},
      {"grow zero shrink", MmGrowHdlZero, 40, 8, -1}, {"grow zero same", MmGrowHdlZero, 8, 8, -1},
      {"resize to empty", MmResizeHdl, 8, 0, -1},  {"grow from empty", MmGrowHdlZero, 0, 8, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HostHandle h = FilledHandle(c.from);
    const uint8_t *before = *h;
    ASSERT_EQ(c.resize(h, c.to), QXRT_OK);
    // Even same-size and shrinking resizes hand back a new block, so code that keeps *h across a
    // resize is left holding the old block.
    EXPECT_NE(*h, before);
    EXPECT_EQ(MmHdlBytes(h), c.to);
    for (size_t i = 0; i < c.to; ++i) {
      // For example, in "resize grow" bytes 0..15 keep 1..16 and bytes 16..39 must be 0xCD; "grow
      // zero" expects 0 there instead.
      const int expected = i < c.from ? static_cast<int>(i + 1) : c.gained;
      EXPECT_EQ((*h)[i], expected) << i;
    }
    EXPECT_EQ(MmFreeHdl(h), QXRT_OK);
  }
}

TEST_F(RuntimeTest, HandleMisuseIsCaughtWithoutCrashing) {
  HostHandle freed = MmAllocHdl(8);
  ASSERT_EQ(MmFreeHdl(freed), QXRT_OK);
  uint8_t *stranger_block = nullptr;
  // A pointer to a local pointer: a handle the runtime never handed out.
  HostHandle stranger = &stranger_block;

  struct Case {
    const char *function;
    std::function<int64_t(HostHandle)> call;  // returns the status or result
  };
  const Case calls[] = {
      {"MmFreeHdl", [](HostHandle h) { return MmFreeHdl(h); }},
      {"MmResizeHdl", [](HostHandle h) { return MmResizeHdl(h, 16); }},
      {"MmGrowHdlZero", [](HostHandle h) { return MmGrowHdlZero(h, 16); }},
      {"TxFillCounted", [](HostHandle h) { return TxFillCounted(&h, 2, "ab"); }},
  };
  for (const Case &c : calls) {
    for (HostHandle bad : {freed, stranger, static_cast<HostHandle>(nullptr)}) {
      // A null variable is valid input to TxFillCounted, where it makes a new string, so the null
      // case is skipped for it.
      if (bad == nullptr && std::strcmp(c.function, "TxFillCounted") == 0) continue;
      SCOPED_TRACE(c.function);
      ExpectOneMisuse(c.function, [&] { EXPECT_NE(c.call(bad), 0); });
    }
  }
  ExpectOneMisuse("MmHdlBytes", [&] { EXPECT_EQ(MmHdlBytes(freed), 0u); });
  // The runtime did not write through the stranger handle.
  EXPECT_EQ(stranger_block, nullptr);

  // A freed master pointer is never reused, so a double free stays detectable.
  std::vector<HostHandle> fresh;
  // Makes 2000 allocations after the free; none may come back at the freed handle's address.
  for (int i = 0; i < 2000; ++i) fresh.push_back(MmAllocHdl(1));
  for (HostHandle h : fresh) {
    EXPECT_NE(h, freed);
    MmFreeHdl(h);
  }
}

// Each misuse writes one line to standard error, starting with "qxrt: misuse: " and the function
// name. Resetting also clears the recorded message.
TEST_F(RuntimeTest, MisuseIsReportedOnStandardError) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(MmFreeHdl(nullptr), QXRT_MISUSE);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.rfind("qxrt: misuse: MmFreeHdl", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(QxMisuseCount(), 1);
  QxResetMisuse();
  EXPECT_STREQ(QxLastMisuse(), "");
}

// The mutexes are error-checking: re-entry by the owner, leaving from another thread, dropping
// while held and leaving when not held each count one misuse and return nonzero. The mutex is
// still held afterwards, as the later SyLockLeave shows.
TEST_F(RuntimeTest, MutexesAreNamedAndErrorChecking) {
  uint64_t m = 0;
  ASSERT_EQ(SyLockMake(&m, "Test Mutex"), QXRT_OK);
  EXPECT_EQ(QxMutexByName("Test Mutex"), m);
  EXPECT_EQ(QxLiveMutexes(), mutexes_ + 1);

  ASSERT_EQ(SyLockEnter(m), QXRT_OK);
  EXPECT_TRUE(QxMutexHeldByMe(m));
  ExpectOneMisuse("SyLockEnter", [&] { EXPECT_NE(SyLockEnter(m), 0); });  // re-enter
  std::thread([m] {
    EXPECT_FALSE(QxMutexHeldByMe(m));
    ExpectOneMisuse("SyLockLeave", [&] { EXPECT_NE(SyLockLeave(m), 0); });  // held by another
  }).join();
  ExpectOneMisuse("SyLockDrop", [&] { EXPECT_NE(SyLockDrop(m), 0); });  // held
  ASSERT_EQ(SyLockLeave(m), QXRT_OK);
  EXPECT_FALSE(QxMutexHeldByMe(m));
  ExpectOneMisuse("SyLockLeave", [&] { EXPECT_NE(SyLockLeave(m), 0); });  // not held

  ASSERT_EQ(SyLockDrop(m), QXRT_OK);
  // Once dropped, the name no longer finds the mutex. The dropped handle, 0, 1 and all bits set
  // are then rejected by each lock call.
  EXPECT_EQ(QxMutexByName("Test Mutex"), 0u);
  for (uint64_t bad : {m, uint64_t{0}, uint64_t{1}, ~uint64_t{0}}) {
    ExpectOneMisuse("SyLockEnter", [&] { EXPECT_NE(SyLockEnter(bad), 0); });
    ExpectOneMisuse("SyLockLeave", [&] { EXPECT_NE(SyLockLeave(bad), 0); });
    ExpectOneMisuse("SyLockDrop", [&] { EXPECT_NE(SyLockDrop(bad), 0); });
  }
}

TEST_F(RuntimeTest, MutexExcludesOtherThreads) {
  uint64_t m = 0;
  ASSERT_EQ(SyLockMake(&m, "Counter Mutex"), QXRT_OK);
  constexpr int kThreads = 4, kRounds = 2000;
  // The read and the write are split around host calls. Without exclusion, threads would overwrite
  // each other's increments and the total would fall short of 4 × 2000 = 8000.
  long counter = 0;  // guarded only by the host mutex
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        ASSERT_EQ(SyLockEnter(m), QXRT_OK);
        const long seen = counter;
        HostHandle h = MmAllocHdl(8);  // host calls from several threads at once
        MmResizeHdl(h, 16);
        MmFreeHdl(h);
        counter = seen + 1;
        ASSERT_EQ(SyLockLeave(m), QXRT_OK);
      }
    });
  }
  for (std::thread &t : threads) t.join();
  EXPECT_EQ(counter, kThreads * kRounds);
  EXPECT_EQ(SyLockDrop(m), QXRT_OK);
}

// QxFailAfter(k) makes the k-th counted call after it fail while the rest succeed. Each round runs
// all eight calls once and moves the failure one call later.
TEST_F(RuntimeTest, FailureInjectionHitsExactlyTheNthCall) {
  HostPath path = QxPathMake("/tmp/a.xml");
  HostHandle target = FilledHandle(12);
  // Each counted call; true when it succeeded. Successful allocations are freed.
  struct Case {
    const char *name;
    std::function<bool()> call;
  };
  auto keep = [](HostHandle h) { return h ? (MmFreeHdl(h), true) : false; };
  const Case cases[] = {
      {"MmAllocHdl", [&] { return keep(MmAllocHdl(4)); }},
      {"MmAllocHdlZero", [&] { return keep(MmAllocHdlZero(4)); }},
      {"MmAllocPtrZero", [&] { return MmAllocPtrZero(4) != nullptr; }},
      {"PtAsNative", [&] { return keep(PtAsNative(path)); }},
      {"TxFillCounted new", [&] {
         HostHandle s = nullptr;
         const int32_t status = TxFillCounted(&s, 3, "abc");
         EXPECT_EQ(status == QXRT_OK, s != nullptr);
         return keep(s);
       }},
      {"MmResizeHdl", [&] { return MmResizeHdl(target, 12) == QXRT_OK; }},
      {"MmGrowHdlZero", [&] { return MmGrowHdlZero(target, 12) == QXRT_OK; }},
      {"TxFillCounted existing", [&] { return TxFillCounted(&target, 8, "12345678") == QXRT_OK; }},
  };
  const int n = static_cast<int>(std::size(cases));
  for (int fail = 1; fail <= n; ++fail) {
    SCOPED_TRACE(cases[fail - 1].name);
    // This runs before QxFailAfter, so it never takes the injected failure. It restores 12 bytes
    // holding 1..12 for the failure checks, since a successful "TxFillCounted existing" leaves 4 +
    // 8 = 12 bytes of other contents.
    ASSERT_EQ(MmResizeHdl(target, 12), QXRT_OK);
    for (uint8_t b = 0; b < 12; ++b) (*target)[b] = b + 1;
    QxFailAfter(fail);
    const int64_t start = QxAllocCount();
    for (int i = 0; i < n; ++i) {
      const uint8_t *block = *target;
      const bool ok = cases[i].call();
      EXPECT_EQ(ok, i != fail - 1) << cases[i].name;
      // For calls that never touch the target, these checks hold trivially.
      if (!ok) {  // a failed resize leaves the block exactly as it was
        EXPECT_EQ(*target, block);
        EXPECT_EQ(MmHdlBytes(target), 12u);
        for (size_t b = 0; b < 12; ++b) EXPECT_EQ(block[b], b + 1) << b;
      }
    }
    // The failed call is counted too, so each round adds exactly eight.
    EXPECT_EQ(QxAllocCount() - start, n);
  }
  QxFailAfter(2);
  // Setting 0 cancels the pending failure, so both calls after it succeed.
  QxFailAfter(0);  // disabled again
  EXPECT_TRUE(cases[0].call());
  EXPECT_TRUE(cases[0].call());
  MmFreeHdl(target);
  QxPathFree(path);
}

// A host string is a 4-byte length followed by its bytes with no terminator, so "hello" takes 9
// bytes. An existing variable keeps its handle but gets a new block, and embedded NULs are kept.
TEST_F(RuntimeTest, TxFillCountedWritesAnExactHostString) {
  struct Case {
    const char *name;
    const char *initial;  // nullptr: the variable starts null
    std::string bytes;
  };
  const Case cases[] = {
      {"new", nullptr, "hello"},
      {"new empty", nullptr, ""},
      {"grow existing", "ab", std::string("x\0yz", 4)},
      {"shrink existing", "a longer text", "b"},
      {"same length", "abc", "xyz"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HostHandle var = c.initial ? QxStringMake(c.initial, -1) : nullptr;
    const HostHandle handle_before = var;
    const uint8_t *block_before = var ? *var : nullptr;
    const auto count = static_cast<int32_t>(c.bytes.size());
    ASSERT_EQ(TxFillCounted(&var, count, c.bytes.data()), QXRT_OK);
    ASSERT_NE(var, nullptr);
    if (handle_before) {
      EXPECT_EQ(var, handle_before);
      EXPECT_NE(*var, block_before);
    }
    EXPECT_EQ(MmHdlBytes(var), c.bytes.size() + 4);
    int32_t length = -1;
    std::memcpy(&length, *var, 4);
    EXPECT_EQ(length, count);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(*var) + 4, c.bytes.size()), c.bytes);
    EXPECT_EQ(QxStringText(var), c.bytes);
    QxDispose(&var);
  }

  // The source bytes may lie inside the block being replaced.
  HostHandle s = QxStringMake("0123456789", -1);
  // Copying 4 bytes from offset 3 of the string's own block leaves "3456".
  ASSERT_EQ(TxFillCounted(&s, 4, QxStringBytes(s) + 3), QXRT_OK);
  EXPECT_EQ(QxStringText(s), "3456");

  // A failure leaves the variable and its block alone.
  const uint8_t *block = *s;
  // The next counted call fails with QXRT_NO_MEMORY, and the block and text stay unchanged. A null
  // variable stays null.
  QxFailAfter(1);
  EXPECT_EQ(TxFillCounted(&s, 2, "zz"), QXRT_NO_MEMORY);
  EXPECT_EQ(*s, block);
  EXPECT_EQ(QxStringText(s), "3456");
  HostHandle none = nullptr;
  QxFailAfter(1);
  EXPECT_EQ(TxFillCounted(&none, 2, "zz"), QXRT_NO_MEMORY);
  EXPECT_EQ(none, nullptr);
  MmFreeHdl(s);

  // A null variable pointer and a negative count are both misuse, and the variable is not written.
  ExpectOneMisuse("TxFillCounted", [] { EXPECT_NE(TxFillCounted(nullptr, 1, "a"), 0); });
  ExpectOneMisuse("TxFillCounted", [] {
    HostHandle v = nullptr;
    EXPECT_NE(TxFillCounted(&v, -1, "a"), 0);
    EXPECT_EQ(v, nullptr);
  });
}

// Length -1 takes the text up to its NUL, and a count takes that many bytes, so "abc" gives 4 + 3
// = 7 bytes. A null handle reads as length 0, with no bytes and empty text.
TEST_F(RuntimeTest, HelperStringsAndArraysUseTheHostLayouts) {
  HostHandle s = QxStringMake("abc", -1);
  HostHandle part = QxStringMake("abcdef", 2);
  HostHandle empty = QxStringMake(nullptr, 0);
  EXPECT_EQ(MmHdlBytes(s), 7u);
  EXPECT_EQ(QxStringLength(s), 3);
  EXPECT_EQ(std::memcmp(QxStringBytes(s), "abc", 3), 0);
  EXPECT_EQ(QxStringText(part), "ab");
  EXPECT_EQ(MmHdlBytes(empty), 4u);
  EXPECT_EQ(QxStringLength(empty), 0);
  EXPECT_EQ(QxStringLength(nullptr), 0);
  EXPECT_EQ(QxStringBytes(nullptr), nullptr);
  EXPECT_EQ(QxStringText(nullptr), "");

  // An array is an 8-byte header, whose bytes 4 to 7 stay zero, followed by 8 bytes per item: 8 +
  // 3 × 8 = 32 bytes, with item 2 at offset 24. An index equal to the count is misuse and reads 0.
  HostHandle a = QxArrayMake(3);
  EXPECT_EQ(MmHdlBytes(a), 32u);
  EXPECT_EQ(QxArrayCount(a), 3u);
  const uint64_t item = 0x1122334455667788ULL;
  std::memcpy(*a + 8 + 2 * 8, &item, 8);
  EXPECT_EQ(QxArrayItem(a, 0), 0u);
  EXPECT_EQ(QxArrayItem(a, 2), item);
  for (size_t b = 4; b < 8; ++b) EXPECT_EQ((*a)[b], 0) << b;  // the gap
  ExpectOneMisuse("QxArrayItem", [&] { EXPECT_EQ(QxArrayItem(a, 3), 0u); });
  EXPECT_EQ(QxArrayCount(nullptr), 0u);

  // A length field of 100 claims more than the 3 bytes stored, so QxStringLength reports misuse
  // and returns -1.
  const int32_t bad_length = 100;
  std::memcpy(*s, &bad_length, 4);
  ExpectOneMisuse("QxStringLength", [&] { EXPECT_EQ(QxStringLength(s), -1); });
  for (HostHandle h : {s, part, empty, a}) MmFreeHdl(h);
}

// A path is valid only while it is among the runtime's live paths. The invalid sentinel, null, a
// pointer to a local int and a freed path are all refused, with PtAsNative returning null and
// PtBlank nonzero. For a valid path, PtAsNative gives a handle of the text with its NUL, strlen +
// 1 bytes.
TEST_F(RuntimeTest, PathObjectsAreValidatedByMembership) {
  HostPath file = QxPathMake("/tmp/some dir/file.xml");
  HostPath blank_text = QxPathMake("");
  HostPath blank = QxPathEmpty();
  EXPECT_EQ(QxLivePaths(), paths_ + 3);

  struct Case {
    const char *name;
    HostPath path;
    bool blank;
    const char *text;
  };
  const Case valid[] = {
      {"file", file, false, "/tmp/some dir/file.xml"},
      {"made from empty text", blank_text, true, ""},
      {"empty", blank, true, ""},
  };
  for (const Case &c : valid) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(PtValid(c.path), 0);
    EXPECT_EQ(PtBlank(c.path) != 0, c.blank);
    HostHandle native = PtAsNative(c.path);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(MmHdlBytes(native), std::strlen(c.text) + 1);
    EXPECT_STREQ(reinterpret_cast<const char *>(*native), c.text);
    EXPECT_EQ(MmFreeHdl(native), QXRT_OK);
  }

  QxPathFree(blank_text);
  int local = 0;
  for (HostPath bad : {QxPathInvalid(), static_cast<HostPath>(nullptr),
                       static_cast<HostPath>(&local), blank_text}) {
    EXPECT_EQ(PtValid(bad), 0);
    ExpectOneMisuse("PtAsNative", [&] { EXPECT_EQ(PtAsNative(bad), nullptr); });
    ExpectOneMisuse("PtBlank", [&] { EXPECT_NE(PtBlank(bad), 0); });
  }
  // Freeing the same path twice is recorded as misuse.
  ExpectOneMisuse("QxPathFree", [&] { QxPathFree(blank_text); });
  // Nothing was written through the pointer to `local`.
  EXPECT_EQ(local, 0);
  QxPathFree(file);
  QxPathFree(blank);
}

}  // namespace
