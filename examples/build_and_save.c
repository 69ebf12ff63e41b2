/*
 * build_and_save: builds a small namespaced document node by node and saves
 * it pretty-printed.
 *
 *   build_and_save OUT.xml
 *
 * The document:
 *
 *   <!-- A catalogue built by build_and_save -->
 *   <lib:library xmlns:lib="urn:example:library" name="Town library">
 *     <lib:book id="b1" year="1998"><lib:title>Small Gods</lib:title></lib:book>
 *     <lib:book id="b2" year="2005"><lib:title>Going Postal</lib:title></lib:book>
 *   </lib:library>
 *
 * A host of libdazirazi: it uses only dazirazi.h and the host runtime's
 * header qxrt.h. It links the runtime (libqxrt.so) before the library, so
 * that the runtime is in the process when the library is loaded and looks
 * for it. Host strings are blocks of the runtime; the program frees every
 * block and closes every handle it gets.
 */
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include <dazirazi.h>
#include <qxrt.h>

static const char kNamespace[] = "urn:example:library";
static const char *gProgram = "build_and_save";

/* ---- Host strings: made here, freed together at the end ------------------ */

#define MAX_STRINGS 64
static HostString gStrings[MAX_STRINGS];
static int gStringCount;

/* A host string holding `text`; freed by FreeStrings(). */
static HostString *Str(const char *text) {
  if (gStringCount == MAX_STRINGS) {
    fprintf(stderr, "%s: too many strings\n", gProgram);
    exit(2);
  }
  gStrings[gStringCount] = QxStringMake(text, -1);
  if (gStrings[gStringCount] == NULL) {
    fprintf(stderr, "%s: out of host memory\n", gProgram);
    exit(2);
  }
  return &gStrings[gStringCount++];
}

static void FreeStrings(void) {
  while (gStringCount > 0) MmFreeHdl(gStrings[--gStringCount]);
}

/* ---- Node handles: each closed once at the end ---------------------------- */

#define MAX_NODES 64
static uint64_t gNodes[MAX_NODES];
static int gNodeCount;

/* Keeps a handle the library handed out, so that it is closed at the end. */
static uint64_t Keep(uint64_t node) {
  if (gNodeCount == MAX_NODES) {
    fprintf(stderr, "%s: too many nodes\n", gProgram);
    exit(2);
  }
  if (node != 0) gNodes[gNodeCount++] = node;
  return node;
}

static void CloseNodes(void) {
  while (gNodeCount > 0) ZEPNodeClose(gNodes[--gNodeCount]);
}

/* ---- Errors ------------------------------------------------------------- */

/* True for success; otherwise prints what failed with the status's name. */
static int Ok(int32_t status, const char *what) {
  const char *name;
  if (status == DZ_OK) return 1;
  name = dz_status_name(status);
  fprintf(stderr, "%s: %s failed: %d (%s)\n", gProgram, what, (int)status,
          name != NULL ? name : status > 0 ? "host runtime status" : "unknown status");
  return 0;
}

/* A new free-standing element lib:NAME; 0 on failure. Once appended to a
 * tree it belongs to the document, and closing its handle only gives the
 * reference back. */
static uint64_t Element(uint64_t session, const char *qualifiedName) {
  uint64_t element = 0;
  if (!Ok(ZEPCreateElementNS(session, Str(kNamespace), Str(qualifiedName), &element), "ZEPCreateElementNS"))
    return 0;
  return Keep(element);
}

/* Appends <lib:book id=ID year=YEAR><lib:title>TITLE</lib:title></lib:book>. */
static int AddBook(uint64_t session, uint64_t library, const char *id, const char *year, const char *title) {
  uint64_t book, heading, text = 0;
  if ((book = Element(session, "lib:book")) == 0) return 0;
  if (!Ok(ZEPSetAttribute(book, Str("id"), Str(id)), "ZEPSetAttribute")) return 0;
  if (!Ok(ZEPSetAttribute(book, Str("year"), Str(year)), "ZEPSetAttribute")) return 0;
  if ((heading = Element(session, "lib:title")) == 0) return 0;
  if (!Ok(ZEPCreateTextNode(session, Str(title), &text), "ZEPCreateTextNode")) return 0;
  Keep(text);
  if (!Ok(ZEPAppendChild(heading, text), "ZEPAppendChild")) return 0;
  if (!Ok(ZEPAppendChild(book, heading), "ZEPAppendChild")) return 0;
  return Ok(ZEPAppendChild(library, book), "ZEPAppendChild");
}

static int Build(uint64_t session) {
  uint64_t library, comment = 0;
  if ((library = Element(session, "lib:library")) == 0) return 0;
  /* The namespace declaration, as an attribute of the xmlns namespace. */
  if (!Ok(ZEPSetAttributeNS(library, Str("http://www.w3.org/2000/xmlns/"), Str("xmlns:lib"), Str(kNamespace)),
          "ZEPSetAttributeNS"))
    return 0;
  if (!Ok(ZEPSetAttribute(library, Str("name"), Str("Town library")), "ZEPSetAttribute")) return 0;
  /* The session stands for its document: the element becomes the root. */
  if (!Ok(ZEPAppendChild(session, library), "ZEPAppendChild")) return 0;
  if (!AddBook(session, library, "b1", "1998", "Small Gods")) return 0;
  if (!AddBook(session, library, "b2", "2005", "Going Postal")) return 0;
  /* A comment before the root: the reference child comes before the new one. */
  if (!Ok(ZEPCreateComment(session, Str(" A catalogue built by build_and_save "), &comment), "ZEPCreateComment"))
    return 0;
  Keep(comment);
  return Ok(ZEPInsertBefore(session, library, comment), "ZEPInsertBefore");
}

static int Save(uint64_t session, const char *file) {
  HostPath path = QxPathMake(file);
  HostString message = NULL;
  int32_t status;
  if (path == NULL) {
    fprintf(stderr, "%s: out of host memory\n", gProgram);
    return 0;
  }
  status = ZEPSaveFilePP(session, path, &message);
  if (status != DZ_OK && message != NULL)
    fprintf(stderr, "%s: %s: %.*s\n", gProgram, file, (int)QxStringLength(message), QxStringBytes(message));
  if (message != NULL) MmFreeHdl(message);
  QxPathFree(path);
  return Ok(status, "ZEPSaveFilePP");
}

int main(int argc, char **argv) {
  uint64_t session = 0;
  int ok;
  if (argc != 2) {
    fprintf(stderr, "usage: %s OUT.xml\n", gProgram);
    return 2;
  }
  setlocale(LC_ALL, ""); /* the library's text is in the locale's code page */

  if (!Ok(ZEPDocumentOpen(0, &session), "ZEPDocumentOpen")) return 1;
  ok = Build(session) && Save(session, argv[1]);

  CloseNodes();               /* nodes first: each handle once */
  ZEPDocumentClose(session);  /* then the session, with its document */
  FreeStrings();
  if (ok) printf("%s: saved %s\n", gProgram, argv[1]);
  return ok ? 0 : 1;
}
