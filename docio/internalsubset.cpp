/*
 * Rebuilds internal-subset text in text_ from declarations the parser reports one by one. Each
 * appending method does nothing until Open is called. An attribute list is built from
 * StartAttributes, then one Attribute per definition, then EndAttributes. While the list is open,
 * Space drops white space so the list keeps its own layout. Literal and ExternalId quote public
 * and system identifiers for entity and notation declarations.
 */
#include "docio/internalsubset.h"

#include <cstdio>

#include <xercesc/util/XMLString.hpp>

namespace dz {

using namespace xercesc;

namespace {

// Null text counts as empty, so every append below can skip its own null check.
const XMLCh *Or(const XMLCh *text) { return text != nullptr ? text : u""; }

// A reference to the character c.
void Reference(std::u16string &out, unsigned c) {
  char buffer[16];
  // "&#x", at most eight hex digits and ";" fit in 16 bytes; for example, a tab gives "&#x9;".
  // These are ASCII bytes, so widening each one to char16_t keeps it exact.
  std::snprintf(buffer, sizeof buffer, "&#x%X;", c);
  for (const char *p = buffer; *p != 0; ++p) out.push_back(static_cast<char16_t>(*p));
}

}  // namespace

// A system literal or public identifier: '"' unless it holds one.
void InternalSubsetText::Literal(const XMLCh *text) {
  // Text holding a double quote is wrapped in apostrophes: a"b becomes 'a"b'.
  const char16_t quote = XMLString::indexOf(Or(text), u'"') != -1 ? u'\'' : u'"';
  text_ += quote;
  text_ += Or(text);
  text_ += quote;
}

void InternalSubsetText::ExternalId(const XMLCh *publicId, const XMLCh *systemId) {
  // An empty public id counts as none, so the SYSTEM form is used. A public id with a null system
  // id writes only PUBLIC "id", as notations allow.
  if (publicId != nullptr && *publicId != 0) {
    text_ += u" PUBLIC ";
    Literal(publicId);
    if (systemId != nullptr) {
      text_ += u" ";
      Literal(systemId);
    }
  } else {
    text_ += u" SYSTEM ";
    Literal(systemId);
  }
}

void InternalSubsetText::Element(const DTDElementDecl &decl) {
  if (!open_) return;
  text_ += u"<!ELEMENT ";
  text_ += decl.getFullName();
  text_ += u" ";
  text_ += Or(decl.getFormattedContentModel());
  text_ += u">";
}

void InternalSubsetText::StartAttributes(const DTDElementDecl &decl) {
  if (!open_) return;
  text_ += u"<!ATTLIST ";
  text_ += decl.getFullName();
  attributes_ = true;
}

void InternalSubsetText::Attribute(const DTDAttDef &def) {
  if (!open_) return;
  text_ += u"\n  ";
  text_ += def.getFullName();
  static const char16_t *const kTypes[] = {u"CDATA",    u"ID",       u"IDREF",    u"IDREFS", u"ENTITY",
                                           u"ENTITIES", u"NMTOKEN",  u"NMTOKENS", u"NOTATION"};
  const XMLAttDef::AttTypes type = def.getType();
  // kTypes follows the enum order from CData to Notation. Enumeration has no keyword, so it is
  // written as the bare value list.
  if (type >= XMLAttDef::CData && type <= XMLAttDef::Notation) {
    text_ += u" ";
    text_ += kTypes[type];
  }
  if (type == XMLAttDef::Notation || type == XMLAttDef::Enumeration) {
    // The values, kept separated by white space.
    text_ += u" (";
    bool first = true, inValue = false;
    // Runs of white space separate the values, and "|" goes before every value but the first: " a
    // b\tc" gives "(a|b|c)".
    for (const XMLCh *p = Or(def.getEnumeration()); *p != 0; ++p) {
      const bool space = *p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r';
      if (space) {
        inValue = false;
        continue;
      }
      if (!inValue && !first) text_ += u"|";
      inValue = true;
      first = false;
      text_ += *p;
    }
    text_ += u")";
  }
  // Required and Implied end the definition with no value. Fixed adds its keyword, then the quoted
  // default; any other type writes only the quoted default.
  switch (def.getDefaultType()) {
    case XMLAttDef::Required:
      text_ += u" #REQUIRED";
      return;
    case XMLAttDef::Implied:
      text_ += u" #IMPLIED";
      return;
    case XMLAttDef::Fixed:
      text_ += u" #FIXED";
      break;
    default:
      break;
  }
  text_ += u" \"";
  for (const XMLCh *p = Or(def.getValue()); *p != 0; ++p) {
    switch (*p) {
      case u'&': text_ += u"&amp;"; break;
      case u'<': text_ += u"&lt;"; break;
      case u'"': text_ += u"&quot;"; break;
      // These become references because attribute-value normalization would turn the raw
      // characters into spaces when the text is read back.
      case u'\t': case u'\n': case u'\r': Reference(text_, *p); break;
      default: text_ += *p;
    }
  }
  text_ += u"\"";
}

// The flag is cleared even when closed, so Space is not left blocked.
void InternalSubsetText::EndAttributes() {
  if (open_) text_ += u">";
  attributes_ = false;
}

void InternalSubsetText::Entity(const DTDEntityDecl &decl, bool parameter) {
  if (!open_) return;
  text_ += parameter ? u"<!ENTITY % " : u"<!ENTITY ";
  text_ += decl.getName();
  if (decl.getSystemId() != nullptr || decl.getPublicId() != nullptr) {
    ExternalId(decl.getPublicId(), decl.getSystemId());
    if (decl.getNotationName() != nullptr && *decl.getNotationName() != 0) {
      text_ += u" NDATA ";
      text_ += decl.getNotationName();
    }
  } else {
    // The replacement text: references to characters are replaced as the
    // declaration is read, so each character that would start markup of
    // the literal is written as one.
    text_ += u" \"";
    const XMLCh *value = Or(decl.getValue());
    // The loop stops at the stated length or at a NUL, whichever comes first.
    for (XMLSize_t i = 0, n = decl.getValueLen(); i < n && value[i] != 0; ++i) {
      const XMLCh c = value[i];
      // A raw '%' or '&' would start a reference and '"' would end the literal. A raw '\r' would
      // be changed by line-end handling. For example, 50% is written "50&#x25;".
      if (c == u'%' || c == u'&' || c == u'"' || c == u'\r')
        Reference(text_, c);
      else
        text_ += c;
    }
    text_ += u"\"";
  }
  text_ += u">";
}

void InternalSubsetText::Notation(const XMLNotationDecl &decl) {
  if (!open_) return;
  text_ += u"<!NOTATION ";
  text_ += decl.getName();
  ExternalId(decl.getPublicId(), decl.getSystemId());
  text_ += u">";
}

void InternalSubsetText::Comment(const XMLCh *text) {
  if (!open_) return;
  text_ += u"<!--";
  text_ += Or(text);
  text_ += u"-->";
}

void InternalSubsetText::Instruction(const XMLCh *target, const XMLCh *data) {
  if (!open_) return;
  text_ += u"<?";
  text_ += Or(target);
  if (data != nullptr && *data != 0) {
    text_ += u" ";
    text_ += data;
  }
  text_ += u"?>";
}

void InternalSubsetText::Space(const XMLCh *chars, XMLSize_t length) {
  // White space inside a declaration is the declaration's own.
  if (open_ && !attributes_ && chars != nullptr) text_.append(chars, length);
}

}  // namespace dz
