// Test documents for the benchmarks, generated from a fixed pattern so that
// every run measures the same text: a catalog of sections holding items, with
// attributes in and out of namespaces, namespace declarations on the root and
// on some sections, mixed text, entity references, comments and CDATA.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace bench {

// The document at roughly `bytes` bytes (never less than one section). Item i
// (from 1) carries id="i<i>", code="C<i % 1000>" and x:rank="<i % 7>"; section
// s (from 1) carries id="s<s>" and holds kItemsPerSection items.
inline constexpr int kItemsPerSection = 50;

inline std::string MakeDocument(size_t bytes) {
  std::string doc;
  doc.reserve(bytes + 4096);
  doc +=
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- generated benchmark catalog -->\n"
      "<d:catalog xmlns:d=\"urn:example:catalog\" xmlns:x=\"urn:example:extra\" version=\"1\">\n";
  char line[512];
  long item = 0;
  for (long section = 1; section == 1 || doc.size() < bytes; ++section) {
    // Every fourth section declares a default namespace of its own.
    if (section % 4 == 0)
      std::snprintf(line, sizeof line,
                    "  <d:section id=\"s%ld\" title=\"Section %ld\" xmlns=\"urn:example:plain\">\n", section,
                    section);
    else
      std::snprintf(line, sizeof line, "  <d:section id=\"s%ld\" title=\"Section %ld\">\n", section, section);
    doc += line;
    for (int k = 0; k < kItemsPerSection; ++k) {
      ++item;
      std::snprintf(line, sizeof line,
                    "    <d:item id=\"i%ld\" code=\"C%03ld\" x:rank=\"%ld\" price=\"%ld.%02ld\">\n"
                    "      <d:name>Item number %ld</d:name>\n"
                    "      <d:note lang=\"en\">Text of item %ld &amp; its <x:em>emphasis</x:em> here.</d:note>\n",
                    item, item % 1000, item % 7, item % 97, item % 100, item, item);
      doc += line;
      if (item % 10 == 0) {
        std::snprintf(line, sizeof line, "      <!-- item %ld -->\n      <x:raw><![CDATA[a < b && c > %ld]]></x:raw>\n",
                      item, item);
        doc += line;
      }
      doc += "    </d:item>\n";
    }
    doc += "  </d:section>\n";
  }
  doc += "</d:catalog>\n";
  return doc;
}

// "50KB", "5MB", "50MB".
inline std::string SizeName(size_t bytes) {
  if (bytes >= 1000000) return std::to_string(bytes / 1000000) + "MB";
  return std::to_string(bytes / 1000) + "KB";
}

}  // namespace bench
