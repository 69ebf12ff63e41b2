// Host layouts byte for byte: the string and array conversions, checked
// against the strict runtime (exact block sizes, no misuse, no leaked handle),
// and their behaviour when the host cannot supply memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "domapi/frame.h"
#include "hostbind/hostdata.h"
#include "registry/handleregistry.h"
#include "registry/ownership.h"
#include "support.h"

using namespace dz;

namespace {

// Every byte of a host block.
std::string Block(HostHandle h) {
  // MmHdlBytes gives the block's current size and *h its first byte, so the copy holds exactly
  // what the runtime allocated; a conversion that left the block larger or smaller than its
  // content fails the byte comparison.
  const size_t size = MmHdlBytes(h);
  return std::string(reinterpret_cast<const char *>(*h), size);
}

// The bytes a host string block must hold: int32 length, then the text.
std::string StringBlock(const std::string &text) {
  // The length's four bytes are copied raw, in host byte order, with no NUL after the text: "abc"
  // gives the bytes of 3 followed by "abc", seven bytes in all.
  const int32_t length = static_cast<int32_t>(text.size());
  return std::string(reinterpret_cast<const char *>(&length), 4) + text;
}

// The bytes of a host array block: uint32 count, a 4-byte gap, the items.
std::string ArrayBlock(const std::vector<uint64_t> &items, const std::string &gap = std::string(4, '\0')) {
  // Size is 8 + 8 per item: three handles give 4 + 4 + 24 = 32 bytes, and no items give 8, the
  // sizes the array tests check.
  const uint32_t count = static_cast<uint32_t>(items.size());
  std::string bytes(reinterpret_cast<const char *>(&count), 4);
  // The gap defaults to zeros; tests that wrote their own gap pass those bytes so the expected
  // block matches them.
  bytes += gap;
  for (uint64_t item : items) bytes.append(reinterpret_cast<const char *>(&item), 8);
  return bytes;
}

// A host string built with the runtime's own helper.
HostString MakeString(const std::string &text) {
  // The length is passed explicitly, so text with an embedded NUL, such as "ab\0cd", keeps all its
  // bytes.
  return QxStringMake(text.data(), static_cast<int32_t>(text.size()));
}

// Every test must leave as many host blocks as it found.
class HostData : public ::testing::Test {
 protected:
  // Snapshot taken in SetUp and compared in TearDown: a test that creates a block and never
  // disposes it fails here even when its own checks pass.
  int64_t liveBefore_ = 0;
  void SetUp() override { liveBefore_ = QxLiveHandles(); }
  void TearDown() override { EXPECT_EQ(QxLiveHandles(), liveBefore_) << "host blocks leaked"; }
};

// ---- Strings ----------------------------------------------------------------

TEST_F(HostData, StringFromTextWritesLengthAndBytesWithoutNul) {
  struct Case {
    const char *text;
    // When false, the conversion starts from an existing 5-byte string and must resize that block
    // rather than make a new one.
    bool startNull;  // the output variable holds null at the start
  } cases[] = {{"abc", true}, {"abc", false}, {"", true}, {"", false}, {"h\xC3\xA9llo", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.text) + (c.startNull ? " into null" : " into a 5-byte string"));
    HostString var = c.startNull ? nullptr : MakeString("12345");
    HostString before = var;
    ASSERT_EQ(HostStringFromText(c.text, &var), 0);
    ASSERT_NE(var, nullptr);
    if (!c.startNull) {
      // Resizing keeps the variable's handle; only the block it points to may change.
      EXPECT_EQ(var, before) << "an existing string keeps its handle";
    }
    // Comparing the whole block catches a block left at its old 5-byte size when the new text is
    // shorter.
    EXPECT_EQ(Block(var), StringBlock(c.text));
    QxDispose(&var);
  }
}

TEST_F(HostData, StringFromNullTextFreesTheOutputAndLeavesNull) {
  HostString var = MakeString("abc");
  const int64_t withString = QxLiveHandles();
  // Null text frees the existing block instead of writing an empty string, so the live count drops
  // by one and the variable becomes null.
  EXPECT_EQ(HostStringFromText(nullptr, &var), 0);
  EXPECT_EQ(var, nullptr);
  EXPECT_EQ(QxLiveHandles(), withString - 1);
  HostString none = nullptr;
  // With nothing to free and nothing to write, a null variable stays null and nothing is
  // allocated.
  EXPECT_EQ(HostStringFromText(nullptr, &none), 0);
  EXPECT_EQ(none, nullptr);
}

TEST_F(HostData, StringFromBytesKeepsEmbeddedNuls) {
  HostString var = nullptr;
  // The byte count, not a NUL, bounds the input, so the NUL between 'a' and 'b' reaches the block.
  ASSERT_EQ(HostStringFromBytes("a\0b", 3, &var), 0);
  EXPECT_EQ(Block(var), StringBlock(std::string("a\0b", 3)));
  QxDispose(&var);
}

TEST_F(HostData, TextFromHostStringIsNulTerminatedAndCutAtTheFirstNul) {
  struct Case {
    std::string bytes;
    bool null;
    std::string expected;
  } cases[] = {
      {"", true, ""}, {"", false, ""}, {"abc", false, "abc"}, {std::string("ab\0cd", 5), false, "ab"},
  };
  for (const Case &c : cases) {
    HostString var = c.null ? nullptr : MakeString(c.bytes);
    // The result is a new[] buffer that the caller owns, held here by unique_ptr<char[]>.
    std::unique_ptr<char[]> text(TextFromHostString(&var));
    ASSERT_NE(text, nullptr);
    // Reading as a C string stops at the first NUL: "ab\0cd" yields "ab".
    EXPECT_EQ(std::string(text.get()), c.expected);
    // The bytes after an embedded NUL are copied too, then a NUL ends them.
    EXPECT_EQ(std::memcmp(text.get(), c.bytes.data(), c.bytes.size()), 0);
    // All five bytes of "ab\0cd" are copied and a sixth, NUL, is added at index 5.
    EXPECT_EQ(text[c.bytes.size()], '\0');
    QxDispose(&var);
  }
  // A null variable address, not only a null variable, also yields an empty, NUL-ended buffer.
  std::unique_ptr<char[]> none(TextFromHostString(nullptr));
  EXPECT_STREQ(none.get(), "");
}

TEST_F(HostData, DomTextCrossesInBothDirectionsAndEndsAtTheFirstNul) {
  // Nine bytes: 'x', the two UTF-8 bytes of é, 'y', a NUL, then "tail"; InText decodes only up to
  // the NUL.
  HostString var = MakeString(std::string("x\xC3\xA9y\0tail", 9));
  {
    // The inner braces end `in` before OutText rewrites the same variable.
    InText in(&var);
    EXPECT_EQ(std::u16string(in.get()), u"x\u00e9y");
  }
  ASSERT_EQ(OutText(&var, u"\u00e9t\u00e9"), 0);
  // UTF-16 "été" becomes five UTF-8 bytes (2 + 1 + 2), so the block is 4 + 5 = 9 bytes.
  EXPECT_EQ(Block(var), StringBlock("\xC3\xA9t\xC3\xA9"));
  // Absent DOM text reaches the host as a null string.
  EXPECT_EQ(OutText(&var, nullptr), 0);
  // The block is freed, not emptied; TearDown's live count would catch it otherwise.
  EXPECT_EQ(var, nullptr);
  InText empty(nullptr);
  EXPECT_EQ(std::u16string(empty.get()), u"");
}

TEST_F(HostData, AppendBuildsOneStringOfExactSize) {
  HostString var = nullptr;
  // Appending to a null variable creates the block; later appends grow that one block, "ab" then
  // "cd" giving 4 + 4 = 8 bytes.
  ASSERT_EQ(AppendTextToHostString(&var, "ab"), 0);
  EXPECT_EQ(Block(var), StringBlock("ab"));
  ASSERT_EQ(AppendTextToHostString(&var, "cd"), 0);
  EXPECT_EQ(Block(var), StringBlock("abcd"));
  HostString before = var;
  // Null text changes neither the handle nor the bytes.
  EXPECT_EQ(AppendTextToHostString(&var, nullptr), 0);
  EXPECT_EQ(var, before);
  EXPECT_EQ(Block(var), StringBlock("abcd"));
  ASSERT_EQ(AppendTextToHostString(&var, ""), 0);
  EXPECT_EQ(Block(var), StringBlock("abcd"));
  QxDispose(&var);

  HostString none = nullptr;
  // Null text appended to a null variable allocates nothing.
  EXPECT_EQ(AppendTextToHostString(&none, nullptr), 0);
  EXPECT_EQ(none, nullptr);
}

TEST_F(HostData, CopyHostStringSizesTheOutputToTheSource) {
  struct Case {
    const char *source;  // null: no source string
    const char *output;  // null: the output variable holds null
    bool expectNull;
    std::string expected;
  } cases[] = {
      {nullptr, "12345", false, StringBlock("")},  // 4-byte block, length 0
      {nullptr, nullptr, true, ""},
      {"", nullptr, true, ""},
      {"hello", nullptr, false, StringBlock("hello")},
      {"hello", "ab", false, StringBlock("hello")},
      {"hi", "a longer text", false, StringBlock("hi")},
      {"", "abc", false, StringBlock("")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.source ? c.source : "(null)") + " over " + (c.output ? c.output : "(null)"));
    HostString src = c.source ? MakeString(c.source) : nullptr;
    HostString out = c.output ? MakeString(c.output) : nullptr;
    HostString before = out;
    EXPECT_EQ(CopyHostString(src, &out), 0);
    if (c.expectNull) {
      EXPECT_EQ(out, nullptr);
    } else {
      ASSERT_NE(out, nullptr);
      // Handle identity can only be checked when the output existed; a fresh block has no earlier
      // handle.
      if (before != nullptr) {
        EXPECT_EQ(out, before);
      }
      EXPECT_EQ(Block(out), c.expected);
    }
    QxDispose(&src);
    QxDispose(&out);
  }
}

TEST_F(HostData, CopyHostStringOfEqualLengthDoesNotResize) {
  HostString src = MakeString("abc"), out = MakeString("xyz");
  // The block's address is taken before the copy; since the runtime moves any resized block, an
  // unchanged address and allocation count show the copy wrote in place.
  const uint8_t *block = *out;
  const int64_t allocations = QxAllocCount();
  EXPECT_EQ(CopyHostString(src, &out), 0);
  EXPECT_EQ(*out, block) << "the runtime moves every resized block";
  EXPECT_EQ(QxAllocCount(), allocations);
  EXPECT_EQ(Block(out), StringBlock("abc"));
  // A null output address returns 1 and touches nothing.
  EXPECT_EQ(CopyHostString(src, nullptr), 1);
  QxDispose(&src);
  QxDispose(&out);
}

TEST_F(HostData, DisposeFreesAndClearsTheVariable) {
  HostHandle var = MakeString("abc");
  EXPECT_EQ(DisposeHostOutput(&var), 0);
  EXPECT_EQ(var, nullptr);
  // A second call on the now-null variable, and a call with a null address, both return 0.
  EXPECT_EQ(DisposeHostOutput(&var), 0);
  EXPECT_EQ(DisposeHostOutput(nullptr), 0);
}

// ---- Arrays -----------------------------------------------------------------

// A document whose root element has `children` child elements and no attribute.
class HostArrays : public HostData {
 protected:
  xercesc::DOMDocument *doc_ = nullptr;
  xercesc::DOMElement *root_ = nullptr;
  size_t registeredBefore_ = 0;

  void SetUp() override {
    HostData::SetUp();
    // Snapshot so TearDown can check that every handle a conversion registered was released.
    registeredBefore_ = Registry().RegisteredCount();
    auto *impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
    ASSERT_NE(impl, nullptr);
    doc_ = impl->createDocument(nullptr, u"root", nullptr);
    root_ = doc_->getDocumentElement();
    // The tree is <root><a/><b/><c/></root>: three element children and no attributes.
    for (const char16_t *name : {u"a", u"b", u"c"}) root_->appendChild(doc_->createElement(name));
  }
  void TearDown() override {
    // The document is released before the registry count is compared, then the base check on host
    // blocks runs.
    ReleaseDocument(doc_);
    EXPECT_EQ(Registry().RegisteredCount(), registeredBefore_) << "handles left registered";
    HostData::TearDown();
  }
  // The handles of the three children, as the registry knows them.
  std::vector<uint64_t> ChildHandles() {
    std::vector<uint64_t> handles;
    for (DOMNode *n = root_->getFirstChild(); n != nullptr; n = n->getNextSibling())
      handles.push_back(Registry().FindHandle(n, Kind::Node));
    return handles;
  }
  void ReleaseChildren(int times = 1) {
    // Each conversion adds one reference per item, so tests release once for each conversion they
    // made.
    for (uint64_t h : ChildHandles())
      for (int i = 0; i < times; ++i) Registry().Release(h);
  }
};

TEST_F(HostArrays, NodeListIntoNullVariableIsA32ByteBlock) {
  HostArray var = nullptr;
  ASSERT_EQ(OutNodeList(&var, root_->getChildNodes()), 0);
  ASSERT_NE(var, nullptr);
  std::vector<uint64_t> handles = ChildHandles();
  ASSERT_EQ(handles.size(), 3u);
  for (uint64_t h : handles) EXPECT_NE(h, 0u);
  // 4-byte count, 4-byte gap, three 8-byte handles: 32.
  EXPECT_EQ(MmHdlBytes(var), 32u);
  EXPECT_EQ(Block(var), ArrayBlock(handles));
  // The second slot names the second child, so items keep the list's order.
  EXPECT_EQ(Registry().Lookup(handles[1]).object, static_cast<const void *>(root_->getChildNodes()->item(1)));
  QxDispose(&var);
  ReleaseChildren();
}

TEST_F(HostArrays, NodeListIntoLargerArrayResizesItDownAndKeepsTheGap) {
  HostArray var = QxArrayMake(10);
  const HostArray master = var;
  // The gap belongs to the host: whatever it holds stays.
  std::memset(*var + 4, 0xAB, 4);
  ASSERT_EQ(OutNodeList(&var, root_->getChildNodes()), 0);
  EXPECT_EQ(var, master) << "the host's handle is kept";
  // The 10-item array shrinks to the 32 bytes that three items need, under the same handle.
  EXPECT_EQ(MmHdlBytes(var), 32u);
  EXPECT_EQ(Block(var), ArrayBlock(ChildHandles(), std::string(4, '\xAB')));
  QxDispose(&var);
  ReleaseChildren();
}

TEST_F(HostArrays, EachArrayItemCarriesItsOwnReference) {
  HostArray first = nullptr, second = nullptr;
  ASSERT_EQ(OutNodeList(&first, root_->getChildNodes()), 0);
  ASSERT_EQ(OutNodeList(&second, root_->getChildNodes()), 0);
  // Both conversions write the same handles, since each node keeps one registered handle.
  EXPECT_EQ(Block(first), Block(second));
  ReleaseChildren();
  // After one release per conversion, the second conversion's reference still keeps every handle
  // found.
  for (uint64_t h : ChildHandles()) EXPECT_NE(h, 0u) << "one reference is left";
  ReleaseChildren();
  for (uint64_t h : ChildHandles()) EXPECT_EQ(h, 0u);
  QxDispose(&first);
  QxDispose(&second);
}

TEST_F(HostArrays, EmptyMapIsAnEightByteBlock) {
  for (bool startNull : {true, false}) {
    // Both starting points end in the same 8-byte block with count 0; an array from QxArrayMake is
    // expected to hold zeros in its gap.
    HostArray var = startNull ? nullptr : QxArrayMake(4);
    ASSERT_EQ(OutNodeMap(&var, root_->getAttributes()), 0);
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(Block(var), ArrayBlock({}));
    QxDispose(&var);
  }
}

TEST_F(HostArrays, MapItemsAreItsAttributes) {
  root_->setAttribute(u"x", u"1");
  root_->setAttribute(u"y", u"2");
  HostArray var = nullptr;
  ASSERT_EQ(OutNodeMap(&var, root_->getAttributes()), 0);
  const std::vector<uint64_t> handles = {Registry().FindHandle(root_->getAttributeNode(u"x"), Kind::Node),
                                         Registry().FindHandle(root_->getAttributeNode(u"y"), Kind::Node)};
  // Two attributes: 4 + 4 + 2 * 8 = 24 bytes.
  EXPECT_EQ(MmHdlBytes(var), 24u);
  EXPECT_EQ(Block(var), ArrayBlock(handles));
  // One release each, matching the single conversion.
  for (uint64_t h : handles) Registry().Release(h);
  QxDispose(&var);
}

TEST_F(HostArrays, NullListLeavesTheVariableAsItWas) {
  HostArray var = nullptr;
  // A null list writes nothing: a null variable stays null and an existing block keeps its bytes.
  EXPECT_EQ(OutNodeList(&var, nullptr), 0);
  EXPECT_EQ(var, nullptr);
  var = QxArrayMake(2);
  const std::string before = Block(var);
  EXPECT_EQ(OutNodeList(&var, nullptr), 0);
  EXPECT_EQ(Block(var), before);
  QxDispose(&var);
}

TEST_F(HostArrays, EmptyHostArrayShrinksToEightBytes) {
  HostArray var = QxArrayMake(3);
  const HostArray master = var;
  std::memset(*var + 4, 0xAB, 4);
  // The array shrinks to 8 bytes with count 0 under the same handle, keeping the host's 0xAB gap.
  EXPECT_EQ(EmptyHostArray(&var), 0);
  EXPECT_EQ(var, master);
  EXPECT_EQ(Block(var), ArrayBlock({}, std::string(4, '\xAB')));
  QxDispose(&var);
  HostArray none = nullptr;
  // A null variable and a null address both return 0 and allocate nothing.
  EXPECT_EQ(EmptyHostArray(&none), 0);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(EmptyHostArray(nullptr), 0);
}

// ---- The host cannot supply memory ------------------------------------------

// Each conversion, with the next allocation or resize failing: the host's
// status (or the library's failure code) comes back, a null variable stays
// null, and an existing block is either left exactly as it was or, where the
// conversion promises it, freed.
TEST_F(HostArrays, FailedAllocationsReturnTheStatusAndWriteNothing) {
  // Null means the conversion freed any block it started with; Unchanged means the handle and
  // every byte survived.
  enum class After { Unchanged, Null };
  struct Case {
    const char *name;
    std::function<HostHandle()> start;  // the variable's initial value
    std::function<int32_t(HostHandle *)> run;
    int32_t status;
    After after;
  };
  // Factories, not values, so each case starts from a fresh variable.
  auto none = [] { return HostHandle{nullptr}; };
  auto text = [] { return MakeString("ab"); };
  auto array = [] { return QxArrayMake(5); };
  const Case cases[] = {
      {"HostStringFromText into null", none, [](HostHandle *v) { return HostStringFromText("abc", v); },
       QXRT_NO_MEMORY, After::Null},
      {"HostStringFromText over a string", text, [](HostHandle *v) { return HostStringFromText("abc", v); },
       QXRT_NO_MEMORY, After::Null},
      {"OutText over a string", text, [](HostHandle *v) { return OutText(v, u"abc"); }, QXRT_NO_MEMORY,
       After::Null},
      {"AppendTextToHostString into null", none, [](HostHandle *v) { return AppendTextToHostString(v, "cd"); }, 2,
       After::Null},
      {"AppendTextToHostString to a string", text,
       [](HostHandle *v) { return AppendTextToHostString(v, "cd"); }, QXRT_NO_MEMORY, After::Unchanged},
      {"CopyHostString into null",
       none,
       [](HostHandle *v) {
         HostString src = MakeString("hello");
         int32_t status = CopyHostString(src, v);
         // The source is freed whatever the status, so the live-count check reflects only the
         // output variable.
         MmFreeHdl(src);
         return status;
       },
       2, After::Null},
      {"CopyHostString over a shorter string",
       text,
       [](HostHandle *v) {
         HostString src = MakeString("hello");
         int32_t status = CopyHostString(src, v);
         MmFreeHdl(src);
         return status;
       },
       QXRT_NO_MEMORY, After::Unchanged},
      {"OutNodeList into null", none, [this](HostHandle *v) { return OutNodeList(v, root_->getChildNodes()); },
       DZ_E_FAILURE, After::Null},
      {"OutNodeList over an array", array,
       [this](HostHandle *v) { return OutNodeList(v, root_->getChildNodes()); }, DZ_E_FAILURE, After::Unchanged},
      {"OutNodeMap into null", none, [this](HostHandle *v) { return OutNodeMap(v, root_->getAttributes()); },
       DZ_E_FAILURE, After::Null},
      {"EmptyHostArray", array, [](HostHandle *v) { return EmptyHostArray(v); }, QXRT_NO_MEMORY,
       After::Unchanged},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HostHandle var = c.start();
    const HostHandle master = var;
    // Block is read only from a non-null variable.
    const std::string before = var != nullptr ? Block(var) : std::string();
    const int64_t live = QxLiveHandles();
    const size_t registered = Registry().RegisteredCount();
    // Failure injection is armed just around the call and disarmed with 0 before any checks, so
    // Block, disposal and TearDown can allocate.
    QxFailAfter(1);
    EXPECT_EQ(c.run(&var), c.status);
    QxFailAfter(0);
    if (c.after == After::Null) {
      EXPECT_EQ(var, nullptr);
      // One block fewer when the case started with one, since that block was freed; none
      // otherwise.
      EXPECT_EQ(QxLiveHandles(), live - (master != nullptr ? 1 : 0));
    } else {
      EXPECT_EQ(var, master);
      EXPECT_EQ(Block(var), before);
      EXPECT_EQ(QxLiveHandles(), live);
    }
    EXPECT_EQ(Registry().RegisteredCount(), registered) << "nothing is registered on failure";
    // A nonzero misuse count prints the runtime's last misuse message.
    EXPECT_EQ(QxMisuseCount(), 0) << QxLastMisuse();
    QxDispose(&var);
  }
}

// A line the host cannot append is dropped; what was collected stays.
TEST_F(HostData, FailedAppendKeepsWhatWasCollected) {
  HostString var = nullptr;
  ASSERT_EQ(AppendTextToHostString(&var, "ab"), 0);
  QxFailAfter(1);
  EXPECT_EQ(AppendTextToHostString(&var, "cd"), QXRT_NO_MEMORY);
  // The failed append leaves the 6-byte "ab" block as it was.
  EXPECT_EQ(Block(var), StringBlock("ab"));
  // This append succeeds without disarming, so the armed failure applied only once; the result
  // "abef" shows the earlier failure left the block usable.
  ASSERT_EQ(AppendTextToHostString(&var, "ef"), 0);
  EXPECT_EQ(Block(var), StringBlock("abef"));
  QxDispose(&var);
}

}  // namespace
