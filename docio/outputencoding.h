// The encoding a document is written in, and the bytes of its characters.
//
// The document's encoding name chooses it; a document without one is written
// in UTF-8. Every UTF-16 name is written as "UTF-16" with a byte-order mark,
// in the byte order the document was read in (little-endian otherwise).
// US-ASCII, the ISO-8859 family and the windows-125x code pages are written
// as named. Any other encoding a transcoder exists for (EUC-JP, Shift_JIS,
// ISO-2022-JP, UCS-4, EBCDIC code pages, ...) is written as UTF-8 and
// declared so: those are either stateful, ambiguous in their mappings or
// not read alike by other parsers, and UTF-8 loses nothing. A name no
// transcoder knows cannot be written.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/util/TransService.hpp>

namespace dz {

class OutputEncoding {
 public:
  // The encoding for `document` (null: UTF-8). False when its name is one no
  // transcoder knows. Throws std::bad_alloc.
  bool Choose(const xercesc::DOMDocument *document);

  // The name to declare.
  const std::u16string &Name() const { return name_; }
  // The byte-order mark a whole document starts with ("" for none).
  std::string Bom() const;
  // True when the encoding holds the character `c` (a code point).
  bool Holds(char32_t c) const;
  // True when a character below 0x80 is the one byte of its code.
  bool AsciiBytes() const { return form_ != Form::Utf16LE && form_ != Form::Utf16BE; }
  // Appends the bytes of the code point `c`, which Holds.
  void Append(char32_t c, std::string &bytes) const;

 private:
  enum class Form { Utf8, Utf16LE, Utf16BE, Ascii, Latin1, Transcoded };
  Form form_ = Form::Utf8;
  std::u16string name_ = u"UTF-8";
  std::unique_ptr<xercesc::XMLTranscoder> transcoder_;
};

}  // namespace dz
