// XPath expressions evaluated through the library's exports and through the
// Xalan oracle, from every node of a set of documents (and from the session),
// compared node for node: the same nodes in the same order, or the same
// failure status.
//
// Each expression also states what it must do somewhere: select at least one
// node from some context (so that a row never compares two empty answers
// only), select nothing anywhere, or fail with a given status.
//
// The documents hold no CDATA sections, entity references or characters
// outside the Basic Multilingual Plane, and the expressions use no `xml`
// prefix and no variables: there the library departs from Xalan on purpose,
// and xpath_fixes_test.cpp checks those cases on their own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "domapi/frame.h"
#include "registry/session.h"
#include "support.h"
#include "tests/oracle/differential.h"

namespace {

using xercesc::DOMNode;

std::string Fixture(const std::string &name) {
  const char *dir = std::getenv("FIXTURES");
  return th::ReadFile(std::string(dir != nullptr ? dir : "tests/fixtures") + "/xpath/" + name);
}

// A CDATA section as the same characters in ordinary text.
std::string WithoutCData(const std::string &xml) {
  std::string out;
  size_t at = 0;
  for (size_t open; (open = xml.find("<![CDATA[", at)) != std::string::npos;) {
    const size_t close = xml.find("]]>", open);
    out += xml.substr(at, open - at);
    for (char c : xml.substr(open + 9, close - open - 9)) {
      if (c == '<') out += "&lt;";
      else if (c == '&') out += "&amp;";
      else if (c == '>') out += "&gt;";
      else out += c;
    }
    at = close + 3;
  }
  return out + xml.substr(at);
}

struct Document {
  const char *name;
  std::string xml;
};

std::vector<Document> Documents() {
  return {
      {"catalog.xml", WithoutCData(Fixture("catalog.xml"))},
      {"orders.xml", Fixture("orders.xml")},
      // The Recommendation's examples of location paths need these names.
      {"chapters",
       "<!DOCTYPE doc [<!ATTLIST chapter id ID #IMPLIED> <!ATTLIST para id ID #IMPLIED>]>"
       "<doc lang='doc'>"
       "<chapter id='c1' lang='en'><title>Introduction</title><para type='warning'>w1</para><para id='p1'>p</para>"
       "<olist><item>i1</item><item>i2</item></olist></chapter>"
       "<chapter id='c2'><title>Second</title><section><title>S1</title><para>s</para></section>"
       "<section><para type='warning'>w2</para></section><div><para>in div</para></div></chapter>"
       "<appendix><title>Introduction</title><para>a</para></appendix>"
       "<chapter id='foo'><para type='warning'>w3</para><para type='warning'>w4</para><para>x</para>"
       "<para type='warning'>w5</para><para>y</para><para type='warning'>w6</para></chapter>"
       "<chapter id='c4'/>"
       "<chapter id='c5'><section><title>First</title></section><section name='second'><figure><title>F</title>"
       "</figure></section></chapter>"
       "<employee secretary='s1' assistant='a1'/><employee secretary='s2'/><employee assistant='a3'/>"
       "<div class='appendix'><p>p1</p><div><p>p2</p></div></div>"
       "<para type='warning'>d1</para><para>d2</para><para type='warning'>d3</para><para type='warning'>d4</para>"
       "<para type='warning'>d5</para><para type='warning'>d6</para>"
       "<!--note--><?pi data?>tail"
       "</doc>"},
      // ID attributes declared by the document type, and text naming IDs.
      {"ids",
       "<!DOCTYPE r [<!ATTLIST r id ID #IMPLIED> <!ATTLIST e id ID #IMPLIED>]>"
       "<r id='r0'><e id='i1'>i3 i2</e><e id='i2'><e id='i3'>i1</e></e><ref>i2 i1</ref><ref> i9\ti3 </ref>"
       "<e id='i4' x='i1'/><e>i4</e></r>"},
      // xml:lang inherited, and repeated in other cases and with suffixes
      // (Xalan departs where another language overrides, see
      // xpath_fixes_test.cpp).
      {"langs",
       "<root xml:lang='en'><a><b>t</b></a><c xml:lang='EN-us'><d>u</d></c><e xml:lang='en'><f>v<g/></f></e>"
       "<h xml:lang='en-GB-oed'/><i xml:lang='EN'/><j lang='de'/></root>"},
      // Numbers and strings for the conversion rules.
      {"numbers",
       "<n><v>12</v><v> 12 </v><v>1.5</v><v>-0</v><v>abc</v><v/><v>NaN</v><v>Infinity</v><v>-.5</v><v>1e3</v>"
       "<w a='1' b='2'/><w a='0.5' b='-0.5'/><w a='-2.5' b='2.5'/><w a=' 7 ' b='7'/></n>"},
      // Namespaces: a default one, a prefix bound twice to different names,
      // an undeclared default, prefixed attributes.
      {"namespaces",
       "<root xmlns:p='urn:p1' xmlns='urn:d'><p:a p:x='1' x='2'/><b><p:a xmlns:p='urn:p2' p:x='3'/><a/></b>"
       "<c xmlns=''><d p:y='4'/><p:d/></c></root>"},
  };
}

enum Expect { kSelects, kNone, kFails };

struct Row {
  const char *expression;
  Expect expect = kSelects;
  // kFails: the status of every failure. kSelects, kNone: a status allowed
  // besides success (a prefix that not every document declares).
  int32_t status = 0;
};

// A row with a prefix that only some documents declare.
constexpr int32_t kUndeclared = DZ_XPATH_SYNTAX;

const Row kRows[] = {
    // The Recommendation's location paths, unabbreviated (section 2).
    {"child::para"}, {"child::*"}, {"child::text()"}, {"child::node()"}, {"attribute::name"},
    {"attribute::*"}, {"descendant::para"}, {"ancestor::div"}, {"ancestor-or-self::div"},
    {"descendant-or-self::para"}, {"self::para"}, {"child::chapter/descendant::para"}, {"child::*/child::para"},
    {"/"}, {"/descendant::para"}, {"/descendant::olist/child::item"}, {"child::para[position()=1]"},
    {"child::para[position()=last()]"}, {"child::para[position()=last()-1]"}, {"child::para[position()>1]"},
    {"following-sibling::chapter[position()=1]"}, {"preceding-sibling::chapter[position()=1]"},
    {"/descendant::figure[position()=42]", kNone}, {"/descendant::figure[position()=1]"},
    {"/child::doc/child::chapter[position()=5]/child::section[position()=2]"},
    {"child::para[attribute::type=\"warning\"]"}, {"child::para[attribute::type='warning'][position()=5]"},
    {"child::para[position()=5][attribute::type=\"warning\"]"}, {"child::chapter[child::title='Introduction']"},
    {"child::chapter[child::title]"}, {"child::*[self::chapter or self::appendix]"},
    {"child::*[self::chapter or self::appendix][position()=last()]"},
    // ... and abbreviated (section 2.5).
    {"para"}, {"*"}, {"text()"}, {"@name"}, {"@*"}, {"para[1]"}, {"para[last()]"}, {"*/para"},
    {"/doc/chapter[5]/section[2]"}, {"chapter//para"}, {"//para"}, {"//olist/item"}, {"."}, {".//para"}, {".."},
    {"../@lang"}, {"para[@type=\"warning\"]"}, {"para[@type=\"warning\"][5]"}, {"para[5][@type=\"warning\"]"},
    {"chapter[title=\"Introduction\"]"}, {"chapter[title]"}, {"employee[@secretary and @assistant]"},
    {"id(\"foo\")"}, {"id(\"foo\")/child::para[position()=5]"}, {"id('foo')/para[5]"},
    {"//p[ancestor::div[@class='appendix']]"}, {"//*[position()=1 and self::para]"}, {"//para[last()=1]"},
    {"//olist/item[position()>1]"}, {"//item[position() mod 2 = 1]"}, {"div[@class='appendix']//p"},

    // Positions along reverse axes count backwards; in a filter expression
    // they count in document order.
    {"ancestor::*[1]"}, {"ancestor::*[last()]"}, {"ancestor-or-self::*[2]"}, {"preceding-sibling::*[1]"},
    {"preceding-sibling::*[last()]"}, {"preceding-sibling::node()[position() < 3]"}, {"preceding::*[1]"},
    {"preceding::*[3]"}, {"(preceding::*)[1]"}, {"(preceding::*)[last()]"}, {"(ancestor::*)[1]"},
    {"//para[3]/preceding::para[1]"}, {"//item/ancestor::*[2]"}, {"(//para)[last()]"},
    {"//para[last()]/preceding-sibling::*[last()]"}, {"//title/ancestor-or-self::*[position() > 1]"},
    {"//section/preceding::*[3]"}, {"(//section/preceding::*)[3]"}, {"//p/ancestor::div[1]"},
    {"//p/ancestor::div[last()]"}, {"preceding::text()[1]"}, {"//p[. = 'p2']/preceding::node()[2]"},
    {"following::*[2]"}, {"following::node()[last()]"}, {"preceding-sibling::*[1]/following-sibling::*[1]"},
    {"ancestor::*[2]/descendant::*[3]"},

    // Unions: document order, no duplicates, also inside predicates.
    {"//title | //para"}, {"//para | //para[1] | /doc"}, {"(//title | //para)[3]"}, {"//*[title | para]"},
    {"//*[(@id | @lang)]"}, {"//*[count(@id | @lang) = 2]"}, {"//*[. = (//title | //item)]"},
    {"//book[(author | title)[2] = 'Bob']"}, {"//*[(preceding-sibling::* | following-sibling::*)[@type]]"},
    {"(@* | node())"}, {"//@* | //comment() | //processing-instruction()"}, {"id('i1') | id('i3') | //ref"},

    // id() with several tokens, repeated tokens, other whitespace, node-sets.
    {"id('i1 i3')"}, {"id(' i3  i1 i3 ')"}, {"id('i2 i9')"}, {"id(//ref)"}, {"id(//ref[2])"}, {"id('i1')/.."},
    {"id(id('i1'))"}, {"id(//@x)"}, {"id('r0 i4')/@x"}, {"id(42)", kNone}, {"id('i4')/following::e"},
    {"//*[count(id('i1 i2 i3')) = 3]"}, {"id(//e[not(@id)])"},

    // lang() with xml:lang inherited, in another case, with a suffix, emptied.
    {"//*[lang('en')]"}, {"//*[lang('EN')]"}, {"//*[lang('en-us')]"}, {"//*[lang('de')]", kNone},
    {"//*[lang('en-GB')]"}, {"//*[not(lang('en'))]"}, {"//@*[lang('en')]"}, {"//text()[lang('en')]"},
    {"//*[lang('e')]", kNone}, {"//*[lang('en-')]", kNone},

    // NaN and infinities: comparisons and conversions.
    {"/*[0 div 0 = 0 div 0]", kNone}, {"/*[0 div 0 != 0 div 0]"}, {"/*[not(0 div 0 < 1) and not(0 div 0 >= 1)]"},
    {"/*[1 div 0 > 999999999999]"}, {"/*[-1 div 0 < -999999999999]"}, {"/*[1 div 0 = 2 div 0]"},
    {"/*[1 div 0 != -1 div 0]"}, {"/*[(1 div 0) - (1 div 0) != 0]"}, {"/*[string(1 div 0) = 'Infinity']"},
    {"/*[string(-1 div 0) = '-Infinity']"}, {"/*[string(0 div 0) = 'NaN']"}, {"/*[boolean(0 div 0) = false()]"},
    {"//v[number(.) != number(.)]"}, {"//v[. = 'NaN']"}, {"//v[string(number(.)) = 'NaN']"},
    {"//v[number(.) = 1 div 0]", kNone}, {"/*[sum(//v) != sum(//v)]"}, {"//w[@a < 1 div 0]"},

    // Numbers: conversions, rounding, negative zero, string forms.
    {"/*[number(' 12 ') = 12]"}, {"//v[. = 12]"}, {"//v[number(.) = 12]"}, {"//v[. > 1]"}, {"//v[. = -0]"},
    {"/*[number('12 a') != number('12 a')]"}, {"/*[number('') != number('')]"}, {"/*[number('-.5') = -0.5]"},
    {"/*[string(round(-0.5)) = '0']"}, {"/*[round(-0.5) = 0]"}, {"/*[round(-0.4) = 0]"},
    {"/*[round(-0.6) = -1]"}, {"/*[round(2.5) = 3]"}, {"/*[round(-2.5) = -2]"}, {"/*[round(0.5) = 1]"},
    {"/*[string(round(0 div 0)) = 'NaN']"}, {"/*[1 div ceiling(-0.5) < 0]"}, {"/*[floor(-1.5) = -2]"},
    {"/*[string(-0) = '0']"}, {"/*[1 div -0 < 0]"}, {"/*[string(0.5) = '0.5']"}, {"/*[string(-0.5) = '-0.5']"},
    {"/*[string(1.0) = '1']"}, {"/*[string(100000000000000000000) = '100000000000000000000']"},
    {"/*[string(1 div 3) = '0.3333333333333333']"}, {"/*[string(0.1 + 0.2) = '0.30000000000000004']"},
    {"/*[5 mod 2 = 1 and 5 mod -2 = 1 and -5 mod 2 = -1 and -5 mod -2 = -1]"}, {"/*[string(5.5 mod 2) = '1.5']"},
    {"//w[round(@b) = 0]"}, {"//w[@a = @b * 1]"}, {"//w[@a != @b]"}, {"//w[@a < @b]"}, {"//w[@a >= @b]"},
    {"//w[sum(@*) = 3]"}, {"//w[number(@a) + number(@b) = 0]"}, {"/*[count(//w[@a > 0]) = 3]"},
    {"//*[position() = 2.5]", kNone}, {"//v[position() = last() - 0.5 + 0.5]"}, {"//v[-(-2)]"},

    // Strings: substring() with NaN, infinite and fractional arguments.
    {"/*[substring('12345', 2, 3) = '234']"}, {"/*[substring('12345', 2) = '2345']"},
    {"/*[substring('12345', 1.5, 2.6) = '234']"}, {"/*[substring('12345', 0, 3) = '12']"},
    {"/*[substring('12345', 0 div 0, 3) = '']"}, {"/*[substring('12345', 1, 0 div 0) = '']"},
    {"/*[substring('12345', -42, 1 div 0) = '12345']"}, {"/*[substring('12345', -1 div 0, 1 div 0) = '']"},
    {"/*[substring('12345', 1 div 0) = '']"}, {"/*[substring('12345', -42) = '12345']"},
    {"/*[substring('12345', 2.5) = '345']"}, {"/*[substring('12345', 2.4999) = '2345']"},
    {"/*[substring('12345', 0.5, 1) = '1']"}, {"/*[substring('12345', 3, -1) = '']"},
    {"/*[substring-before('1999/04/01', '/') = '1999']"}, {"/*[substring-after('1999/04/01', '/') = '04/01']"},
    {"/*[substring-after('1999/04/01', '19') = '99/04/01']"}, {"/*[substring-after('abc', '') = 'abc']"},
    {"/*[translate('bar', 'abc', 'ABC') = 'BAr']"}, {"/*[translate('--aaa--', 'abc-', 'ABC') = 'AAA']"},
    {"/*[translate('aba', 'aa', 'xy') = 'xbx']"}, {"/*[normalize-space('  a \t b\n ') = 'a b']"},
    {"/*[concat('a', 1, true()) = 'a1true']"}, {"/*[string-length('') = 0 and string-length('abc') = 3]"},
    {"/*[starts-with('abc', '') and contains('abc', '')]"}, {"//*[starts-with(name(), 'p')]"},
    {"//*[contains(., 'i')]"}, {"//*[string-length(normalize-space()) = 1]"}, {"//*[substring(., 2, 1) = '1']"},
    {"//*[string() = string(.)]"}, {"//*[translate(local-name(), 'ae', 'AE') = 'pArt']"},

    // Names and namespaces.
    {"//p:a", kSelects, kUndeclared}, {"//p:*", kSelects, kUndeclared}, {"//@p:x", kSelects, kUndeclared}, {"//@p:*", kSelects, kUndeclared}, {"//*[namespace-uri() = 'urn:p2']"}, {"//*[namespace-uri() = '']"},
    {"//*[local-name() = 'a']"}, {"//*[name() = 'p:a']"}, {"//d"}, {"//a"}, {"//p:part/@p:code", kSelects, kUndeclared},
    {"//*[local-name() = 'item']"}, {"//*[name(@*) = 'p:code']"}, {"//*[namespace-uri(@*[1]) != '']"},
    {"namespace::*"}, {"//namespace::*"}, {"//*[count(namespace::*) > 1]"}, {"//p:a/namespace::p", kSelects, kUndeclared},
    {"//o:order", kSelects, kUndeclared}, {"//*[name(namespace::*[1]) = 'p']"},

    // Other functions, and node kinds.
    {"//comment()"}, {"//processing-instruction()"}, {"//processing-instruction('pi')"},
    {"//processing-instruction('audit')"}, {"//text()[normalize-space()]"}, {"//node()[not(self::*)]"},
    {"//*[count(*) = 2]"}, {"//*[last() = position()]"}, {"//*[boolean(@id) and not(@type)]"},
    {"//*[true() and not(false())]/@id"}, {"//line[@sku = 'b']/../@n"}, {"//o:order[sum(line) > 2]", kSelects, kUndeclared},
    {"//*[name() = name(/*)]"}, {"//*[. = ../*[1]]"}, {"//*[@* = 'x1']"}, {"//*[../@* = 'x1']"},
    {"/*/*[2]/*[1]/following::*[1]/preceding::*[1]"}, {"//*[* = 'Ann' or * = 'Cid']"}, {"//*[not(*)][. != '']"},

    // Failures: each with the status the library reports.
    {"1 + 1", kFails, DZ_XPATH_NOT_NODES}, {"count(//*)", kFails, DZ_XPATH_NOT_NODES},
    {"'text'", kFails, DZ_XPATH_NOT_NODES}, {"//*[", kFails, DZ_XPATH_SYNTAX}, {"//", kFails, DZ_XPATH_SYNTAX},
    {"", kFails, DZ_XPATH_SYNTAX}, {"foo()", kFails, DZ_XPATH_SYNTAX}, {"count()", kFails, DZ_XPATH_SYNTAX},
    {"//x:y", kFails, DZ_XPATH_SYNTAX}, {"child::", kFails, DZ_XPATH_SYNTAX}, {"1 +", kFails, DZ_XPATH_SYNTAX},
    {"bogus::a", kFails, DZ_XPATH_SYNTAX}, {"//a | 1", kFails, DZ_XPATH_ERROR}, {"(1)[1]", kFails, DZ_XPATH_ERROR},
};

// Every node of the document's tree, in document order, with each element's
// attributes after it.
void Collect(const DOMNode *node, std::vector<const DOMNode *> *out) {
  out->push_back(node);
  if (const xercesc::DOMNamedNodeMap *attributes = node->getAttributes())
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) out->push_back(attributes->item(i));
  for (const DOMNode *child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
    if (child->getNodeType() != DOMNode::DOCUMENT_TYPE_NODE) Collect(child, out);
}

struct Tally {
  bool selected = false;
  std::vector<int32_t> statuses;
};

TEST(XPathAgainstXalan, EveryExpressionFromEveryNodeOfEveryDocument) {
  std::vector<Tally> tallies(std::size(kRows));
  for (const Document &document : Documents()) {
    th::Session session;
    uint8_t on = 1;
    ASSERT_EQ(ZEPSetDoNamespaces(session, 0, &on), 0);
    session.Load(document.xml);
    if (::testing::Test::HasFatalFailure()) return;
    differential::DropDocumentType(session);
    // The contexts: the session, then every node of the tree.
    std::vector<uint64_t> contexts{session};
    std::vector<const DOMNode *> nodes;
    dz::Resolved r = dz::Registry().Lookup(session);
    Collect(static_cast<dz::Session *>(r.object)->Document(), &nodes);
    th::Handles handles;
    for (const DOMNode *node : nodes) contexts.push_back(handles.Keep(dz::HandOut(node)));

    for (size_t row = 0; row < std::size(kRows); ++row) {
      const std::string expression = kRows[row].expression;
      for (size_t c = 0; c < contexts.size(); ++c) {
        const uint64_t context = contexts[c];
        std::string trouble;
        const differential::Answer library = differential::ThroughLibrary(context, expression, &trouble);
        const differential::Answer oracle = differential::ThroughOracle(context, expression);
        const std::string where = std::string(document.name) + ", from " +
                                  (c == 0 ? std::string("the session") : differential::Describe(nodes[c - 1])) +
                                  ": " + expression;
        EXPECT_EQ(trouble, "") << where;
        const std::string disagreement = differential::Disagreement(library, oracle);
        EXPECT_EQ(disagreement, "") << where;
        if (!disagreement.empty()) break;  // one report per row and document
        if (library.status == 0 && !library.nodes.empty()) tallies[row].selected = true;
        if (library.status != 0) tallies[row].statuses.push_back(library.status);
      }
    }
  }
  for (size_t row = 0; row < std::size(kRows); ++row) {
    const Row &r = kRows[row];
    const Tally &t = tallies[row];
    switch (r.expect) {
      case kSelects:
        EXPECT_TRUE(t.selected) << r.expression << ": selects nothing from any context";
        for (int32_t status : t.statuses) EXPECT_EQ(status, r.status) << r.expression;
        break;
      case kNone:
        EXPECT_FALSE(t.selected) << r.expression << ": selects nodes";
        for (int32_t status : t.statuses) EXPECT_EQ(status, r.status) << r.expression;
        break;
      case kFails:
        EXPECT_FALSE(t.selected) << r.expression << ": selects nodes";
        EXPECT_FALSE(t.statuses.empty()) << r.expression << ": never fails";
        for (int32_t status : t.statuses) EXPECT_EQ(status, r.status) << r.expression;
        break;
    }
  }
}

}  // namespace
