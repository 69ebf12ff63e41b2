/*
 * Serializes a DOM node and its subtree to bytes for a ByteSink. WriteXml builds one XmlWriter per
 * call, has its OutputEncoding choose the encoding from the document, then calls Write. Write
 * emits the XML declaration and checks the document's children when a whole document is written,
 * and Walk then visits the tree without recursion, calling Start on entering each node and End on
 * leaving each node that pushed a Frame. Output collects in bytes_ and goes to the sink in chunks.
 * Any tree that cannot be written throws Unwritable or SinkFailed, and WriteXml turns these into a
 * WriteOutcome.
 */
#include "docio/writer.h"

#include <cstdio>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMEntity.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMProcessingInstruction.hpp>
#include <xercesc/util/XMLChar.hpp>

#include "docio/nsfixup.h"
#include "docio/outputencoding.h"

namespace dz {

using namespace xercesc;

namespace {

// bytes_ is handed to the sink once it holds at least this many bytes; the check follows each
// append, so one chunk can run slightly past it.
constexpr size_t kFlushAt = 64 * 1024;

// A null string counts as empty, so DOM getters that return null need no separate check.
size_t Length(const XMLCh *text) { return text != nullptr ? XMLString::stringLen(text) : 0; }

bool IsSpace(XMLCh c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// True for null or empty text as well, so an empty text node counts as white space and is dropped
// under pretty-printing.
bool AllSpace(const XMLCh *text) {
  for (const XMLCh *p = text; p != nullptr && *p != 0; ++p)
    if (!IsSpace(*p)) return false;
  return true;
}

// Used only to build error messages: ASCII is kept, and anything else is spelled out, so "é"
// becomes "U+00E9" and each half of a surrogate pair is spelled separately.
std::string Narrow(const std::u16string &text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  return out;
}

// Thrown inside the writer when the tree cannot be written; caught by WriteXml.
struct Unwritable {
  std::string reason;
};
// Carries no reason; WriteXml supplies the message.
struct SinkFailed {};

class XmlWriter {
 public:
  XmlWriter(const DOMDocument *document, bool pretty, ByteSink &sink)
      : document_(document), pretty_(pretty), sink_(sink) {
    const XMLCh *version = document != nullptr ? document->getXmlVersion() : nullptr;
    // Only the exact version string "1.1" selects the XML 1.1 rules; a missing or other version is
    // written under 1.0 rules.
    xml11_ = version != nullptr && XMLString::equals(version, u"1.1");
  }

  OutputEncoding &Encoding() { return encoding_; }

  void Write(const DOMNode *root) {
    // Cached before the walk; when true, ASCII characters are appended as single bytes without
    // going through encoding_.Append.
    asciiBytes_ = encoding_.AsciiBytes();
    wholeDocument_ = root->getNodeType() == DOMNode::DOCUMENT_NODE;
    if (wholeDocument_) {
      bytes_ += encoding_.Bom();
      Markup(u"<?xml version=\"");
      Markup(xml11_ ? u"1.1" : u"1.0");
      Markup(u"\" encoding=\"");
      Markup(encoding_.Name().c_str());
      Markup(document_->getXmlStandalone() ? u"\" standalone=\"yes\" ?>" : u"\" standalone=\"no\" ?>");
      // The document type written is the one among the document's children,
      // which must come before the document element.
      bool element = false;
      // The loop does not stop at the first document type: one seen after the element throws, and
      // if several come before it, the last one is kept.
      for (const DOMNode *c = document_->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        if (c->getNodeType() == DOMNode::ELEMENT_NODE) element = true;
        if (c->getNodeType() != DOMNode::DOCUMENT_TYPE_NODE) continue;
        if (element) throw Unwritable{"a document type after the document element"};
        doctype_ = static_cast<const DOMDocumentType *>(c);
      }
      // The declaration is only in bytes_ at this point and is never flushed on the throw, so the
      // sink receives nothing.
      if (!element) throw Unwritable{"the document has no document element"};
    }
    // The document type node is written by Walk as an ordinary child; doctype_ serves only
    // Declared.
    Walk(root);
    Flush();
  }

 private:
  // An open node whose children are being written.
  struct Frame {
    const DOMNode *node;
    std::u16string close;  // the end tag's name; empty for no end tag
    bool indent;           // children on lines of their own
    bool started;          // a child (or the declaration) written already
    size_t depth;          // indentation of the children
    bool mixed;            // no pretty-printing below
  };

  // ---- Bytes --------------------------------------------------------------

  void Flush() {
    if (bytes_.empty()) return;
    // On failure bytes_ is left as it is; SinkFailed ends the whole write.
    if (!sink_.Put(bytes_.data(), bytes_.size())) throw SinkFailed{};
    bytes_.clear();
  }
  void Put(char32_t c) {
    if (c < 0x80 && asciiBytes_)
      bytes_.push_back(static_cast<char>(c));
    else
      encoding_.Append(c, bytes_);
    if (bytes_.size() >= kFlushAt) Flush();
  }
  // Markup of ASCII characters only.
  void Markup(const char16_t *text) {
    for (const char16_t *p = text; *p != 0; ++p) Put(*p);
  }
  // Hex in upper case, e.g. a carriage return 0xD gives "&#xD;"; every byte of it is ASCII.
  void Reference(char32_t c) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "&#x%X;", static_cast<unsigned>(c));
    for (const char *p = buffer; *p != 0; ++p) Put(static_cast<unsigned char>(*p));
  }

  // ---- Characters ---------------------------------------------------------

  // The character at text[i], i moved past it; false for an unpaired surrogate.
  static bool Next(const XMLCh *text, size_t length, size_t &i, char32_t &c) {
    // For D83D DE00 the pair gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A lone low surrogate,
    // or a high one not followed by a low one, returns false with i already past the first unit.
    c = text[i++];
    if (c >= 0xDC00 && c <= 0xDFFF) return false;
    if (c < 0xD800 || c > 0xDBFF) return true;
    if (i >= length || text[i] < 0xDC00 || text[i] > 0xDFFF) return false;
    c = 0x10000 + ((c - 0xD800) << 10) + (text[i++] - 0xDC00);
    return true;
  }
  // The XML 1.0 Char production; XML 1.1 also admits 0x1 to 0x1F. U+0000, U+FFFE and U+FFFF are
  // never allowed.
  bool Allowed(char32_t c) const {
    if (c >= 0x20 && c <= 0xD7FF) return true;
    if (c == 0x9 || c == 0xA || c == 0xD) return true;
    if (xml11_ && c >= 0x1 && c < 0x20) return true;
    return (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
  }
  // Characters XML 1.1 allows only as references, or reads as line ends.
  bool OnlyAsReference(char32_t c) const {
    if (!xml11_) return false;
    return (c >= 0x1 && c < 0x20 && c != 0x9 && c != 0xA && c != 0xD) || (c >= 0x7F && c <= 0x9F) || c == 0x2028;
  }
  // `where` names the context and ends up in the Unwritable reason.
  char32_t Checked(const XMLCh *text, size_t length, size_t &i, const char *where) const {
    char32_t c;
    if (!Next(text, length, i, c)) throw Unwritable{std::string("an unpaired surrogate in ") + where};
    if (!Allowed(c)) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "the character U+%04X, which XML does not allow, in ", static_cast<unsigned>(c));
      throw Unwritable{buffer + std::string(where)};
    }
    return c;
  }

  // Character data of text (attribute: an attribute value).
  void Text(const XMLCh *text, bool attribute) {
    const size_t length = Length(text);
    for (size_t i = 0; i < length;) {
      // Runs of printable ASCII that need no reference, as they are.
      if (asciiBytes_) {
        size_t end = i;
        while (end < length && text[end] >= 0x20 && text[end] < 0x7F && text[end] != u'&' && text[end] != u'<' &&
               text[end] != u'>' && text[end] != u'"')
          ++end;
        if (end > i) {
          // Each char16_t is narrowed to a char, which keeps its value because every unit in the
          // run is below 0x7F.
          bytes_.append(text + i, text + end);
          i = end;
          if (bytes_.size() >= kFlushAt) Flush();
          continue;
        }
      }
      const char32_t c = Checked(text, length, i, attribute ? "an attribute value" : "text");
      switch (c) {
        case u'&': Markup(u"&amp;"); continue;
        case u'<': Markup(u"&lt;"); continue;
        case u'>': Markup(u"&gt;"); continue;
        // A raw carriage return would be read back as a line feed, so it is always referenced.
        case u'\r': Markup(u"&#xD;"); continue;
        default: break;
      }
      // Attribute-value normalization turns a literal tab or line feed into a space, so in
      // attributes they are referenced. Outside attributes '"' is written as it is.
      if (attribute && (c == u'"' || c == u'\t' || c == u'\n')) {
        Markup(c == u'"' ? u"&quot;" : c == u'\t' ? u"&#x9;" : u"&#xA;");
      } else if (OnlyAsReference(c) || !encoding_.Holds(c)) {
        Reference(c);
      } else {
        Put(c);
      }
    }
  }

  // Text written as it is, where XML allows no reference.
  void Literal(const XMLCh *text, const char *where) {
    const size_t length = Length(text);
    for (size_t i = 0; i < length;) {
      const char32_t c = Checked(text, length, i, where);
      if (c == u'\r' || OnlyAsReference(c)) throw Unwritable{std::string("a character that reads back changed in ") + where};
      if (!encoding_.Holds(c)) throw Unwritable{std::string("a character the encoding cannot hold in ") + where};
      Put(c);
    }
  }

  void Name(const XMLCh *name, const char *what) {
    const size_t length = Length(name);
    // Checked against the Name production of the document's XML version before Literal checks the
    // encoding.
    const bool valid = xml11_ ? XMLChar1_1::isValidName(name, length) : XMLChar1_0::isValidName(name, length);
    if (!valid) throw Unwritable{std::string("an invalid ") + what};
    Literal(name, what);
  }
  void Name(const std::u16string &name, const char *what) { Name(name.c_str(), what); }

  // Example: "a]]>b" is written as "<![CDATA[a]]]]><![CDATA[>b]]>". Empty data gives
  // "<![CDATA[]]>". Data made only of referenced characters, such as a lone carriage return, gives
  // just "&#xD;" with no section at all.
  void CData(const XMLCh *data) {
    const size_t length = Length(data);
    bool open = false, any = false;
    auto openSection = [&] {
      if (!open) Markup(u"<![CDATA[");
      open = any = true;
    };
    for (size_t i = 0; i < length;) {
      if (i + 2 < length && data[i] == u']' && data[i + 1] == u']' && data[i + 2] == u'>') {
        openSection();
        Markup(u"]]]]>");  // the "]]" ends this section; the ">" opens the next
        open = false;
        i += 2;
        continue;
      }
      const char32_t c = Checked(data, length, i, "a CDATA section");
      // A character that cannot appear literally closes any open section and is written as a
      // reference outside it; the next literal character opens a new section.
      if (c == u'\r' || OnlyAsReference(c) || !encoding_.Holds(c)) {
        if (open) Markup(u"]]>");
        open = false;
        any = true;
        Reference(c);
        continue;
      }
      openSection();
      Put(c);
    }
    if (open || !any) Markup(any ? u"]]>" : u"<![CDATA[]]>");
  }

  void Comment(const XMLCh *data) {
    const size_t length = Length(data);
    // patternMatch gives -1 when the pattern is absent. A trailing '-' is refused because it would
    // join the closing "-->" to form "--".
    if (XMLString::patternMatch(data, u"--") != -1 || (length > 0 && data[length - 1] == u'-'))
      throw Unwritable{"a comment holding \"--\" or ending in \"-\""};
    Markup(u"<!--");
    Literal(data, "a comment");
    Markup(u"-->");
  }

  void Instruction(const DOMProcessingInstruction *pi) {
    const XMLCh *target = pi->getTarget(), *data = pi->getData();
    // compareIString ignores case, so targets such as "XML" and "Xml" are refused too.
    if (XMLString::compareIString(target, u"xml") == 0) throw Unwritable{"a processing instruction with the target \"xml\""};
    if (data != nullptr && XMLString::patternMatch(data, u"?>") != -1)
      throw Unwritable{"processing-instruction data holding \"?>\""};
    Markup(u"<?");
    Name(target, "processing-instruction target");
    // The separating space is written only when there is data.
    if (Length(data) > 0) {
      Markup(u" ");
      Literal(data, "a processing instruction");
    }
    Markup(u"?>");
  }

  // A quoted literal of the document type: '"' unless the text holds one.
  void Quoted(const XMLCh *text, bool publicId) {
    // A '"' in a public identifier is always refused, since the public-identifier character set
    // checked below has no '"'. A system identifier holding '"' is written in single quotes.
    const bool dquote = XMLString::indexOf(text, u'"') != -1;
    if (dquote && (publicId || XMLString::indexOf(text, u'\'') != -1))
      throw Unwritable{"a document type identifier holding both quotes"};
    if (publicId) {
      for (const XMLCh *p = text; *p != 0; ++p) {
        const XMLCh c = *p;
        const bool pubid = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           (c < 0x80 && XMLString::indexOf(u" \r\n-'()+,./:=?;!*#@$_%", c) != -1);
        if (!pubid) throw Unwritable{"a public identifier with a character it may not hold"};
      }
    }
    Markup(dquote ? u"'" : u"\"");
    Literal(text, "a document type identifier");
    Markup(dquote ? u"'" : u"\"");
  }

  void DocumentType(const DOMDocumentType *type) {
    Markup(u"<!DOCTYPE ");
    Name(type->getName(), "document type name");
    const XMLCh *publicId = type->getPublicId(), *systemId = type->getSystemId();
    if (Length(publicId) > 0) {
      Markup(u" PUBLIC ");
      Quoted(publicId, true);
      Markup(u" ");
      // PUBLIC requires a system literal, so a missing one is written as "".
      Quoted(systemId != nullptr ? systemId : u"", false);
    } else if (Length(systemId) > 0) {
      Markup(u" SYSTEM ");
      Quoted(systemId, false);
    }
    const XMLCh *subset = type->getInternalSubset();
    if (Length(subset) > 0) {
      Markup(u" [");
      Literal(subset, "the internal subset");
      Markup(u"]");
    }
    Markup(u">");
  }

  // Whether `&name;` reads back as this reference in the text written.
  bool Declared(const XMLCh *name) const {
    static const char16_t *const kPredefined[] = {u"amp", u"lt", u"gt", u"quot", u"apos"};
    for (const char16_t *p : kPredefined)
      if (XMLString::equals(name, p)) return true;
    const DOMDocumentType *type = doctype_;
    if (type == nullptr) return false;
    const DOMNamedNodeMap *entities = type->getEntities();
    const auto *entity = entities != nullptr ? static_cast<const DOMEntity *>(entities->getNamedItem(name)) : nullptr;
    if (entity == nullptr || entity->getSystemId() != nullptr || entity->getPublicId() != nullptr) return false;
    // Declared in the internal subset the text carries.
    const XMLCh *subset = type->getInternalSubset();
    if (subset == nullptr) return false;
    std::u16string declaration = u"<!ENTITY ";
    declaration += name;
    // Each '<' in the subset is tried in turn; the white-space test keeps "<!ENTITY ab" from
    // matching a declaration of "abc".
    for (const XMLCh *at = subset; (at = XMLString::findAny(at, u"<")) != nullptr; ++at) {
      if (XMLString::compareNString(at, declaration.c_str(), declaration.size()) == 0 && IsSpace(at[declaration.size()]))
        return true;
    }
    return false;
  }

  // ---- Elements -------------------------------------------------------------

  // Whether an element's children go on lines of their own.
  static bool ElementOnly(const DOMNode *element) {
    // Elements, comments, processing instructions and white-space-only text allow indentation; any
    // CDATA section, entity reference or other text does not.
    for (const DOMNode *c = element->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
      const auto type = c->getNodeType();
      if (type == DOMNode::CDATA_SECTION_NODE || type == DOMNode::ENTITY_REFERENCE_NODE) return false;
      if (type == DOMNode::TEXT_NODE && !AllSpace(c->getNodeValue())) return false;
    }
    return true;
  }
  static bool Preserves(const DOMElement *element) {
    // First an attribute in the XML namespace, then one literally named "xml:space" made without a
    // namespace. Only this element is checked; descendants are covered through the frame's mixed
    // flag.
    const XMLCh *space = element->getAttributeNS(kXmlNamespace.c_str(), u"space");
    if (Length(space) == 0) space = element->getAttribute(u"xml:space");
    return XMLString::equals(space, u"preserve");
  }

  // Writes the start of `node`; true when a frame was pushed for its children.
  bool Start(const DOMNode *node) {
    Frame *parent = frames_.empty() ? nullptr : &frames_.back();
    const auto type = node->getNodeType();
    // Under an indented parent, white-space-only text is dropped. A newline and the indent come
    // before every child of an element or document; the document frame starts with started set, so
    // the first child follows the declaration on a new line. A fragment's first child gets no
    // newline.
    if (parent != nullptr && parent->indent) {
      if (type == DOMNode::TEXT_NODE && AllSpace(node->getNodeValue())) return false;
      if (parent->started || parent->node->getNodeType() == DOMNode::ELEMENT_NODE) {
        Markup(u"\n");
        for (size_t i = 0; i < parent->depth; ++i) Markup(u"  ");
      }
      parent->started = true;
    }
    // A node with no parent frame is written inline unless pretty is on; the children of a
    // top-level element are indented one level.
    const bool mixed = parent != nullptr ? parent->mixed : !pretty_;
    const size_t depth = parent != nullptr ? parent->depth + 1 : 1;
    switch (type) {
      case DOMNode::DOCUMENT_NODE:
      case DOMNode::DOCUMENT_FRAGMENT_NODE:
        if (node->getFirstChild() == nullptr) return false;
        // Children of a document or fragment are written at column zero. An empty one writes
        // nothing.
        frames_.push_back({node, u"", pretty_, type == DOMNode::DOCUMENT_NODE, 0, !pretty_});
        return true;
      case DOMNode::ELEMENT_NODE: {
        const auto *element = static_cast<const DOMElement *>(node);
        // Open fills start_ (reused for each element) with the name and attribute list to write;
        // false means the element is in the xmlns namespace.
        if (!namespaces_.Open(element, start_)) throw Unwritable{"an element in the xmlns namespace"};
        Markup(u"<");
        Name(start_.name, "element name");
        std::vector<std::u16string> written;
        // Duplicates are found by written name, with a linear search over the names written so far
        // on this element.
        auto attributeName = [&](const std::u16string &name) {
          for (const std::u16string &w : written)
            if (w == name) throw Unwritable{"two attributes named " + Narrow(name) + " on one element"};
          written.push_back(name);
          Markup(u" ");
          Name(name, "attribute name");
          Markup(u"=\"");
        };
        for (const NamespaceFixup::Attribute &a : start_.attributes) {
          attributeName(a.name);
          Text(a.value, true);
          Markup(u"\"");
        }
        // A childless element closes its namespace scope here, since no frame is pushed and End
        // never runs for it.
        if (node->getFirstChild() == nullptr) {
          Markup(u"/>");
          namespaces_.Close();
          return false;
        }
        Markup(u">");
        // Once a frame is inline, every frame below it inherits mixed, so mixed content or
        // xml:space="preserve" turns off indentation for the whole subtree.
        const bool inline_ = mixed || !ElementOnly(node) || Preserves(element);
        // The frame keeps the name written in the start tag, so End writes the same name without
        // looking it up again.
        frames_.push_back({node, start_.name, !inline_, false, depth, inline_});
        return true;
      }
      case DOMNode::TEXT_NODE:
        Text(node->getNodeValue(), false);
        return false;
      case DOMNode::CDATA_SECTION_NODE:
        CData(node->getNodeValue());
        return false;
      case DOMNode::COMMENT_NODE:
        Comment(node->getNodeValue());
        return false;
      case DOMNode::PROCESSING_INSTRUCTION_NODE:
        Instruction(static_cast<const DOMProcessingInstruction *>(node));
        return false;
      case DOMNode::DOCUMENT_TYPE_NODE:
        DocumentType(static_cast<const DOMDocumentType *>(node));
        return false;
      case DOMNode::ENTITY_REFERENCE_NODE:
        if (Declared(node->getNodeName())) {
          Markup(u"&");
          Name(node->getNodeName(), "entity name");
          Markup(u";");
          return false;
        }
        // An undeclared reference's content is written in its place; its frame writes no end tag,
        // keeps the parent's depth and never indents.
        if (node->getFirstChild() == nullptr) return false;
        frames_.push_back({node, u"", false, false, parent != nullptr ? parent->depth : 0, true});
        return true;
      case DOMNode::ATTRIBUTE_NODE:
        // An attribute node given as the root is written as name="value".
        Name(node->getNodeName(), "attribute name");
        Markup(u"=\"");
        Text(node->getNodeValue(), true);
        Markup(u"\"");
        return false;
      default:  // entities and notations are written with the document type
        return false;
    }
  }

  void End() {
    Frame &frame = frames_.back();
    if (frame.node->getNodeType() == DOMNode::ELEMENT_NODE) {
      // The end tag goes on its own line, indented one level less than the children.
      if (frame.indent) {
        Markup(u"\n");
        for (size_t i = 1; i < frame.depth; ++i) Markup(u"  ");
      }
      Markup(u"</");
      Literal(frame.close.c_str(), "element name");
      Markup(u">");
      namespaces_.Close();
    } else if (frame.node->getNodeType() == DOMNode::DOCUMENT_NODE && frame.indent) {
      Markup(u"\n");
    }
    frames_.pop_back();
  }

  // Pre-order: a node whose Start pushed a frame is entered; otherwise the walk moves to the next
  // sibling, or climbs and calls End for each frame it leaves. Both root checks keep the walk
  // inside root's subtree, so root's own siblings are never written.
  void Walk(const DOMNode *root) {
    const DOMNode *node = root;
    for (;;) {
      if (Start(node)) {
        node = node->getFirstChild();
        continue;
      }
      for (;;) {
        if (node == root) return;
        if (const DOMNode *next = node->getNextSibling()) {
          node = next;
          break;
        }
        node = node->getParentNode();
        End();
        if (node == root) return;
      }
    }
  }

  const DOMDocument *document_;
  const bool pretty_;
  ByteSink &sink_;
  bool xml11_ = false;
  bool wholeDocument_ = false;
  bool asciiBytes_ = false;
  const DOMDocumentType *doctype_ = nullptr;  // written with a whole document
  OutputEncoding encoding_;
  // Open and Close stay paired with element frames and with the self-closed elements.
  NamespaceFixup namespaces_;
  NamespaceFixup::Start start_;
  std::vector<Frame> frames_;
  std::string bytes_;
};

}  // namespace

// The encoding is chosen before any byte is produced, so kNoEncoding leaves the sink untouched.
// Bytes flushed before a later failure stay in the sink. Any other exception, such as
// std::bad_alloc, propagates.
WriteOutcome WriteXml(const DOMNode *node, bool pretty, ByteSink &sink) {
  const DOMDocument *document = node->getNodeType() == DOMNode::DOCUMENT_NODE
                                    ? static_cast<const DOMDocument *>(node)
                                    : node->getOwnerDocument();
  XmlWriter writer(document, pretty, sink);
  if (!writer.Encoding().Choose(document)) return {WriteStatus::kNoEncoding, "an encoding no transcoder knows"};
  try {
    writer.Write(node);
  } catch (const Unwritable &e) {
    return {WriteStatus::kUnwritable, e.reason};
  } catch (const SinkFailed &) {
    return {WriteStatus::kSinkFailed, "the output could not take the text"};
  }
  return {WriteStatus::kWritten, std::string()};
}

}  // namespace dz
