// Helpers for tables of edits that must leave the tree sound: a node reached
// by child positions, an element's attribute by name, and the markup of a
// whole document (without its XML declaration) to compare before and after.
#pragma once

#include <initializer_list>
#include <string>

#include "support.h"

namespace edits {

// The node reached from `from` through the children at `path` (0-based), or
// 0 when there is none; the handle is kept by `keep`.
inline uint64_t At(th::Handles &keep, uint64_t from, std::initializer_list<uint32_t> path) {
  uint64_t node = from;
  for (uint32_t index : path) {
    th::Arr children;
    if (ZEPGetChildNodes(node, 0, &children) != 0 || index >= children.count()) return 0;
    for (uint64_t child : children.items()) keep.Keep(child);
    node = children[index];
  }
  return node;
}

// The element's attribute of that name (0 when none), kept by `keep`.
inline uint64_t Attr(th::Handles &keep, uint64_t element, const std::string &name) {
  th::Str text(name);
  uint64_t attr = 0;
  EXPECT_EQ(ZEPGetAttributeNode(element, &text, &attr), 0);
  return keep.Keep(attr);
}

// An element's attributes in the order of its map, as name="value" pairs
// separated by spaces.
inline std::string Attributes(uint64_t element) {
  uint64_t map = 0;
  EXPECT_EQ(ZEPGetAttributes(element, 0, &map), 0);
  th::Arr items;
  EXPECT_EQ(ZEPGetArray(map, 0, &items), 0);
  std::string all;
  for (uint64_t attr : items.items()) {
    th::Str name, value;
    EXPECT_EQ(ZEPName(attr, 0, &name), 0);
    EXPECT_EQ(ZEPGetAttrValue(attr, 0, &value), 0);
    all += (all.empty() ? "" : " ") + name.text() + "=\"" + value.text() + "\"";
    ZEPNodeClose(attr);
  }
  ZEPNamedNodeMapClose(map);
  return all;
}

// Loads XML text into the session with its names read with their namespaces.
inline void LoadWithNamespaces(th::Session &session, const std::string &xml) {
  uint8_t on = 1;
  ASSERT_EQ(ZEPSetDoNamespaces(session, 0, &on), 0);
  session.Load(xml);
}

// The document of a session as markup, without the XML declaration.
inline std::string Markup(uint64_t session) {
  th::Str xml;
  EXPECT_EQ(ZEPGetXML(session, &xml), 0);
  std::string text = xml.text();
  if (text.rfind("<?xml", 0) == 0) text.erase(0, text.find("?>") + 2);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace edits
