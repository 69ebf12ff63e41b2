/*
 * Maps a document's declared encoding name, compared in upper case, to one of six forms and a name
 * to declare. Bom, Holds and Append then read only that form and, for a single-byte code page, the
 * transcoder Choose kept. UTF-8, UTF-16, US-ASCII and ISO-8859-1 bytes are made by hand here. Any
 * other name is tried against the library's transcoding service: ISO-8859-n and windows-125x names
 * keep their transcoder, and every other known name falls back to UTF-8. Choose must run before
 * the other methods, and each call first resets the previous choice.
 */
#include "docio/outputencoding.h"

#include <xercesc/util/PlatformUtils.hpp>

namespace dz {

using namespace xercesc;

namespace {

std::u16string Upper(const XMLCh *name) {
  std::u16string out;
  // Only ASCII a-z are folded and every other unit passes through, so "utf-8" becomes "UTF-8"
  // while non-ASCII names stay as they are.
  for (const XMLCh *p = name; *p != 0; ++p) out.push_back(*p >= u'a' && *p <= u'z' ? *p - (u'a' - u'A') : *p);
  return out;
}

bool StartsWith(const std::u16string &text, const std::u16string &prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

bool Contains(const std::u16string &text, const std::u16string &part) { return text.find(part) != std::u16string::npos; }

// "ISO-8859-<n>" or "WINDOWS-125<n>" as the canonical name, or "".
std::u16string SingleByteName(const std::u16string &upper) {
  // True only when at least one character follows `from` and all of them are digits, so a bare
  // "ISO-8859-" is rejected.
  auto digitsFrom = [&](size_t from) {
    if (from >= upper.size()) return false;
    for (size_t i = from; i < upper.size(); ++i)
      if (upper[i] < u'0' || upper[i] > u'9') return false;
    return true;
  };
  if (StartsWith(upper, u"ISO-8859-") && digitsFrom(9)) return upper;
  // For "WINDOWS-1252", the size is 12 and substr(8) is "1252", giving "windows-1252".
  // "WINDOWS-12520" fails the size check.
  if (StartsWith(upper, u"WINDOWS-125") && upper.size() == 12 && digitsFrom(11)) return u"windows-" + upper.substr(8);
  return u"";
}

}  // namespace

bool OutputEncoding::Choose(const DOMDocument *document) {
  const XMLCh *declared = document != nullptr ? document->getXmlEncoding() : nullptr;
  // The reset comes before any test, so a name that is refused still leaves plain UTF-8 with no
  // transcoder.
  transcoder_.reset();
  form_ = Form::Utf8;
  name_ = u"UTF-8";
  if (declared == nullptr || *declared == 0) return true;
  const std::u16string upper = Upper(declared);
  if (upper == u"UTF-8" || upper == u"UTF8") return true;
  if (StartsWith(upper, u"UTF-16") || StartsWith(upper, u"UTF16")) {
    // The byte order the name gives, else the one the text was read in.
    std::u16string order = upper;
    // "UTF-16LE" and "UTF-16BE" settle the order themselves. A bare "UTF-16" takes the input
    // encoding, and with none, order is "" and the result is little-endian.
    if (!Contains(order, u"LE") && !Contains(order, u"BE")) {
      const XMLCh *input = document->getInputEncoding();
      order = input != nullptr ? Upper(input) : u"";
    }
    form_ = Contains(order, u"BE") ? Form::Utf16BE : Form::Utf16LE;
    name_ = u"UTF-16";
    return true;
  }
  if (upper == u"US-ASCII" || upper == u"ASCII") {
    form_ = Form::Ascii;
    name_ = u"US-ASCII";
    return true;
  }
  if (upper == u"ISO-8859-1" || upper == u"LATIN1") {
    form_ = Form::Latin1;
    name_ = u"ISO-8859-1";
    return true;
  }
  XMLTransService::Codes code = XMLTransService::Ok;
  const std::u16string single = SingleByteName(upper);
  // The library gets the canonical single-byte name when there is one, and the declared name
  // otherwise.
  transcoder_.reset(XMLPlatformUtils::fgTransService->makeNewTranscoderFor(
      single.empty() ? declared : single.c_str(), code, 64, XMLPlatformUtils::fgMemoryManager));
  if (transcoder_ == nullptr || code != XMLTransService::Ok) {
    transcoder_.reset();
    return false;
  }
  // For other encodings, opening a transcoder only proves the name is known. It is dropped, and
  // the UTF-8 form set above stands.
  if (single.empty()) {
    transcoder_.reset();
    return true;  // written as UTF-8
  }
  form_ = Form::Transcoded;
  name_ = single;
  return true;
}

std::string OutputEncoding::Bom() const {
  if (form_ == Form::Utf16LE) return std::string("\xFF\xFE", 2);
  if (form_ == Form::Utf16BE) return std::string("\xFE\xFF", 2);
  return std::string();
}

bool OutputEncoding::Holds(char32_t c) const {
  switch (form_) {
    case Form::Utf8:
    case Form::Utf16LE:
    case Form::Utf16BE:
      return true;
    case Form::Ascii:
      return c < 0x80;
    case Form::Latin1:
      return c < 0x100;
    case Form::Transcoded:
      // The transcoder takes one UTF-16 unit at a time in Append, so code points above the BMP are
      // never held in this form.
      return c < 0x80 || (c < 0x10000 && transcoder_->canTranscodeTo(static_cast<unsigned int>(c)));
  }
  return false;
}

void OutputEncoding::Append(char32_t c, std::string &bytes) const {
  switch (form_) {
    case Form::Utf8:
      if (c < 0x80) {
        bytes.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        // c = 0xE9 gives 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
        bytes.push_back(static_cast<char>(0xC0 | (c >> 6)));
        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        bytes.push_back(static_cast<char>(0xE0 | (c >> 12)));
        bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        bytes.push_back(static_cast<char>(0xF0 | (c >> 18)));
        bytes.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        bytes.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
      return;
    case Form::Utf16LE:
    case Form::Utf16BE: {
      auto unit = [&](char32_t u) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        if (form_ == Form::Utf16LE) {
          bytes.push_back(lo);
          bytes.push_back(hi);
        } else {
          bytes.push_back(hi);
          bytes.push_back(lo);
        }
      };
      if (c < 0x10000) {
        unit(c);
      } else {
        // U+1F600 gives 0xF600 after the subtraction, so the units are 0xD800+0x3D = 0xD83D and
        // 0xDC00+0x200 = 0xDE00.
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
      return;
    }
    case Form::Ascii:
    case Form::Latin1:
      // The byte is the code point itself, which holds only because callers pass characters Holds
      // accepted (below 0x80 or 0x100).
      bytes.push_back(static_cast<char>(c));
      return;
    case Form::Transcoded: {
      if (c < 0x80) {
        bytes.push_back(static_cast<char>(c));
        return;
      }
      const XMLCh unit[1] = {static_cast<XMLCh>(c)};
      XMLByte out[16];
      XMLSize_t eaten = 0;
      // UnRep_Throw makes an unmappable character throw, so Holds must have accepted `c` first.
      const XMLSize_t made = transcoder_->transcodeTo(unit, 1, out, sizeof out, eaten, XMLTranscoder::UnRep_Throw);
      bytes.append(reinterpret_cast<const char *>(out), made);
      return;
    }
  }
}

}  // namespace dz
