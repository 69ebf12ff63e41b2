/*
 * Converts text between host strings and DOM text, and hands DOM nodes out to host arrays as
 * registered handles. InText and OutText each take a shortcut for pure-ASCII text: InText widens
 * short text into its own buffer, and OutText narrows text without transcoding. Both fall back to
 * the XML runtime's transcoder for anything else. AsciiIsAscii decides once whether those
 * shortcuts match the transcoder. OutNodeList and OutNodeMap copy a collection's items into a
 * vector and pass it to OutNodes, which registers every node in one call.
 */
#include "domapi/frame.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include <xercesc/dom/impl/DOMCasts.hpp>

#include "hostbind/hostruntime.h"

namespace dz {

namespace {

// Whether the process's code page reads ASCII as ASCII, as every code page a
// POSIX system runs in does; checked once against the converter itself, so
// the shortcuts below give exactly what the conversion gives.
bool AsciiIsAscii() {
  // The lambda runs only once, as a function-local static, and round-trips all 127 nonzero ASCII
  // codes through both conversions.
  static const bool same = [] {
    try {
      char narrow[128];
      XMLCh wide[128];
      for (int c = 1; c < 128; ++c) {
        narrow[c - 1] = static_cast<char>(c);
        wide[c - 1] = static_cast<XMLCh>(c);
      }
      narrow[127] = '\0';
      wide[127] = 0;
      XMLCh *toWide = XMLString::transcode(narrow);
      char *toNarrow = XMLString::transcode(wide);
      // The memcmp covers the terminating NUL as well, and a null result counts as a mismatch.
      const bool ok = toWide != nullptr && toNarrow != nullptr && XMLString::equals(toWide, wide) &&
                      std::memcmp(toNarrow, narrow, sizeof narrow) == 0;
      XMLString::release(&toWide);
      XMLString::release(&toNarrow);
      return ok;
    } catch (...) {
      // A throwing transcoder turns the shortcuts off, so all text then goes through the
      // transcoder.
      return false;
    }
  }();
  return same;
}

}  // namespace

InText::InText(HostString *in) {
  // The handle's block holds a 32-bit length, followed by the bytes.
  HostHandle h = in != nullptr ? *in : nullptr;
  int32_t length = 0;
  if (h != nullptr) std::memcpy(&length, *h, sizeof length);
  const char *bytes = h != nullptr && length > 0 ? reinterpret_cast<const char *>(*h + 4) : "";
  // The text ends at the first NUL within the length: a length of 5 over "ab\0cd" gives n = 2.
  const size_t n = length > 0 ? strnlen(bytes, static_cast<size_t>(length)) : 0;
  // The limit leaves room for the terminator: 127 characters fit inline, 128 do not.
  if (n < kInline && AsciiIsAscii()) {
    size_t i = 0;
    while (i < n && static_cast<unsigned char>(bytes[i]) < 0x80) {
      inline_[i] = static_cast<XMLCh>(bytes[i]);
      ++i;
    }
    // A non-ASCII byte stops the loop with i < n, and the partly filled buffer is abandoned for
    // the transcoder.
    if (i == n) {
      inline_[n] = 0;
      text_ = inline_;
      return;
    }
  }
  // The copy is freed on both the success and the throwing path.
  char *copy = TextFromHostString(in);
  try {
    text_ = XMLString::transcode(copy);
  } catch (...) {
    delete[] copy;
    throw;
  }
  delete[] copy;
}

InText::~InText() {
  // Only a transcoder block is released, never the inline buffer.
  if (text_ != inline_) XMLString::release(&text_);
}

void RefuseReadOnly(const DOMNode *node) {
  if (xercesc::castToNodeImpl(node)->isReadOnly()) throw DOMException(DOMException::NO_MODIFICATION_ALLOWED_ERR);
}

int32_t OutText(HostString *out, const XMLCh *text) {
  if (text == nullptr) return HostStringFromText(nullptr, out);
  // ASCII text goes to the host as it is: no conversion, no block of ours.
  if (AsciiIsAscii()) {
    char small[256];
    size_t n = 0;
    // The loop stops at 256 characters, at the NUL, or at the first non-ASCII unit.
    while (n < sizeof small && text[n] != 0 && text[n] < 0x80) {
      small[n] = static_cast<char>(text[n]);
      ++n;
    }
    // For example, "id" gives n = 2 and is sent straight from the stack buffer.
    if (n < sizeof small && text[n] == 0) return HostStringFromBytes(small, static_cast<int32_t>(n), out);
    while (text[n] != 0 && text[n] < 0x80) ++n;
    // The length must fit the host's 32-bit count.
    if (text[n] == 0 && n <= static_cast<size_t>(INT32_MAX)) {
      std::string narrow(n, '\0');
      for (size_t i = 0; i < n; ++i) narrow[i] = static_cast<char>(text[i]);
      return HostStringFromBytes(narrow.data(), static_cast<int32_t>(n), out);
    }
  }
  char *narrow = XMLString::transcode(text);
  // A null transcoder result is sent as "".
  int32_t status = HostStringFromText(narrow != nullptr ? narrow : "", out);
  XMLString::release(&narrow);
  return status;
}

int32_t OutNodes(HostArray *out, const std::vector<const DOMNode *> &nodes) {
  const auto count = static_cast<uint32_t>(nodes.size());
  std::vector<uint64_t> handles(count);
  // If the host cannot size the array, the call returns before anything is registered.
  HostHandle array = SizeHostArray(out, count);
  if (array == nullptr) return DZ_E_FAILURE;
  // The registry writes one handle per node, in the vector's order.
  Registry().RegisterNodes(const_cast<DOMNode *const *>(nodes.data()), handles.data(), count);
  for (uint32_t i = 0; i < count; ++i) SetHostArrayItem(array, i, handles[i]);
  return 0;
}

namespace {

template <class Collection>
int32_t OutCollection(HostArray *out, const Collection *items) {
  // A null collection leaves the host array untouched and reports success.
  if (items == nullptr) return 0;
  const auto count = static_cast<uint32_t>(items->getLength());
  std::vector<const DOMNode *> nodes(count);
  for (uint32_t i = 0; i < count; ++i) nodes[i] = items->item(i);
  return OutNodes(out, nodes);
}

}  // namespace

int32_t OutNodeList(HostArray *out, const DOMNodeList *list) { return OutCollection(out, list); }
int32_t OutNodeMap(HostArray *out, const DOMNamedNodeMap *map) { return OutCollection(out, map); }

}  // namespace dz
