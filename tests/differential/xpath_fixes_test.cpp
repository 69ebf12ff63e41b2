// Where the library departs from Xalan on purpose: cases in which Xalan's
// answer is not XPath 1.0's, each with the answer the library must give and
// a check that Xalan (the oracle) really answers otherwise, so that each row
// stays an explained difference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "tests/oracle/differential.h"

namespace {

struct Fix {
  const char *why;
  const char *xml;
  const char *expression;
  std::vector<std::string> nodes;  // the selected nodes, described
  int32_t status = 0;
  bool xalanFaults = false;  // Xalan ends the process: not asked
};

std::vector<std::string> Described(const differential::Answer &answer) {
  std::vector<std::string> out;
  for (const xercesc::DOMNode *node : answer.nodes) out.push_back(differential::Describe(node));
  return out;
}

TEST(XPathDepartsFromXalan, WhereXalanIsNotXPath) {
  const char *cdata = "<a>x<![CDATA[y]]>z<b><![CDATA[only]]></b></a>";
  const char *entity = "<!DOCTYPE r [<!ENTITY e 'in <i>x</i> and'>]><r>a &e; b</r>";
  const char *lang = "<r xml:lang='de'><f xml:lang=''><g/></f><h/></r>";
  const Fix fixes[] = {
      // Each text or CDATA node of the DOM is one text node.
      {"CDATA is text", cdata, "/a/text()", {"/a#1/text()#1", "/a#1/cdata()#2", "/a#1/text()#3"}},
      {"CDATA is text", cdata, "//b/text()", {"/a#1/b#4/cdata()#1"}},
      {"CDATA is text", cdata, "/a/text()[2]", {"/a#1/cdata()#2"}},
      {"CDATA is text", cdata, "//text()[. = 'only']/..", {"/a#1/b#4"}},
      // An entity reference is transparent: its children are children of its
      // parent.
      {"entity references are transparent", entity, "/r/node()",
       {"/r#2/text()#1", "/r#2/&e;#2/text()#1", "/r#2/&e;#2/i#2", "/r#2/&e;#2/text()#3", "/r#2/text()#3"}},
      {"entity references are transparent", entity, "//i/..", {"/r#2"}},
      {"entity references are transparent", entity, "/r/i[1]/preceding-sibling::node()",
       {"/r#2/text()#1", "/r#2/&e;#2/text()#1"}},
      // Characters, not UTF-16 units.
      {"string functions count characters", "<s>\xF0\x9F\x98\x80" "a</s>", "/s[string-length() = 2]", {"/s#1"}},
      {"string functions count characters", "<s>\xF0\x9F\x98\x80" "a</s>", "/s[substring(., 2) = 'a']", {"/s#1"}},
      {"string functions count characters", "<s>\xF0\x9F\x98\x80" "a</s>",
       "/s[translate(., 'a\xF0\x9F\x98\x80', 'xyz') = 'yx']", {"/s#1"}},
      // The xml prefix is bound without a declaration.
      {"xml prefix", lang, "//@xml:lang", {"/r#1/@xml:lang", "/r#1/f#1/@xml:lang"}},
      {"xml prefix", lang, "//*[@xml:lang = 'de']", {"/r#1"}},
      // A variable reference: the exports take no variables.
      {"variables", lang, "$v", {}, DZ_XPATH_ERROR},
      {"variables", lang, "//*[$v]", {}, DZ_XPATH_ERROR},
      // lang(): the nearest xml:lang decides, not any of them (4.3).
      {"nearest xml:lang", "<r xml:lang='en'><e xml:lang='de'><f/></e><i xml:lang='english'/></r>",
       "//*[lang('en')]", {"/r#1"}},
      {"nearest xml:lang", "<r xml:lang='en'><e xml:lang='de'><f/></e><i xml:lang='english'/></r>",
       "//*[not(lang('en'))]", {"/r#1/e#1", "/r#1/e#1/f#1", "/r#1/i#2"}},
      // lang(): an empty xml:lang is a language of its own, "" (4.3).
      {"empty xml:lang", lang, "//*[lang('')]", {"/r#1/f#1", "/r#1/f#1/g#1"}},
      {"empty xml:lang", lang, "//*[lang('de')]", {"/r#1", "/r#1/h#2"}},
      // round() of a number in [-0.5, 0) is negative zero (4.4).
      {"round to negative zero", lang, "/*[1 div round(-0.5) < 0]", {"/r#1"}},
      {"round to negative zero", lang, "/*[1 div round(-0.25) < 0]", {"/r#1"}},
      // A comparison of two strings by < is a boolean like any other: false
      // is 0, and 0 < NaN is false (3.4).
      {"relational comparison of two strings", lang, "/*[('1' < '1') < 'a']", {}},
      // mod is the remainder of a truncating division, as % of ECMAScript (3.5).
      {"mod", lang, "/*[string((1 div 0) mod 1.5) = 'NaN']", {"/r#1"}},
      {"mod", lang, "/*[5 mod (1 div 0) = 5]", {"/r#1"}},
      {"mod", lang, "/*[5.5 mod 1.5 = 1]", {"/r#1"}},
      // substring-after() gives a string, also after an empty one (4.2).
      {"substring-after", lang, "/r/*[substring-after(2, '')]", {"/r#1/f#1", "/r#1/h#2"}},
      // substring() from minus infinity takes the whole string (4.2).
      {"substring from -Infinity", lang, "/*[substring('12345', -1 div 0) = '12345']", {"/r#1"}},
      // The document type is no node of XPath's tree (5.1).
      {"no document type node", "<!DOCTYPE r><!--c--><r/>", "/node()", {"/comment()#2", "/r#3"}},
      {"no document type node", "<!DOCTYPE r><r/>", "/r/preceding::node()", {}},
      // The root alone is a location path anywhere an expression may be (2).
      {"/ alone", lang, "//h[/]", {"/r#1/h#2"}},
      {"/ alone", lang, "/ | //h", {"/", "/r#1/h#2"}},
      {"/ alone", lang, "//h[/ = /]", {"/r#1/h#2"}},
      // A union is a set, with the document node first in document order
      // (3.3, 5).
      {"root first", lang, "//h | (/)", {"/", "/r#1/h#2"}},
      {"root first", lang, "//h | ..", {"/", "/r#1/h#2"}},
      {"no duplicates", lang, "//h | //.", {"/", "/r#1", "/r#1/f#1", "/r#1/f#1/g#1", "/r#1/h#2"}},
      // Namespace declarations are no attributes, for node() as for * (5.3).
      {"no xmlns attributes", "<a xmlns:p='urn:p' xmlns='urn:d' x='1'/>", "//@node()", {"/a#1/@x"}},
      {"no xmlns attributes", "<a xmlns:p='urn:p' xmlns='urn:d' x='1'/>", "/*[count(attribute::node()) = 1]",
       {"/a#1"}},
      // Namespace nodes have no namespace name: prefix:* selects none of them.
      {"namespace axis with prefix:*", "<r xmlns:p='urn:p'><p:a/></r>", "//namespace::p:*", {}, 0, true},
  };
  for (const Fix &fix : fixes) {
    th::Session session;
    uint8_t on = 1;
    ASSERT_EQ(ZEPSetDoNamespaces(session, 0, &on), 0);
    session.Load(fix.xml);
    if (::testing::Test::HasFatalFailure()) return;
    const std::string where = std::string(fix.why) + ": " + fix.expression;
    std::string trouble;
    const differential::Answer library = differential::ThroughLibrary(session, fix.expression, &trouble);
    EXPECT_EQ(trouble, "") << where;
    EXPECT_EQ(library.status, fix.status) << where << ": " << library.message;
    EXPECT_EQ(Described(library), fix.nodes) << where;
    if (fix.xalanFaults) continue;
    const differential::Answer oracle = differential::ThroughOracle(session, fix.expression);
    EXPECT_TRUE(oracle.status != fix.status || Described(oracle) != fix.nodes)
        << where << ": Xalan gives the same answer; the case belongs in the table of xpath_table_test.cpp";
  }
}

}  // namespace
