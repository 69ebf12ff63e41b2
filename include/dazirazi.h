/**
 * @file dazirazi.h
 * @brief The flat C interface of libdazirazi, an XML document-object-model
 * bridge for host programs.
 *
 * This header is the whole contract: every export of libdazirazi.so is
 * declared here with its documentation, and the status codes come from
 * dazirazi_status.h, which it includes. It needs nothing but the C standard
 * headers <stddef.h> and <stdint.h>, and compiles as C99 or later and as C++.
 */

/**
 * @mainpage libdazirazi reference
 *
 * libdazirazi.so parses XML into documents, lets a host walk and edit them
 * node by node, serializes them back to text or files, and evaluates XPath
 * 1.0 expressions. A host opens a document session (ZEPDocumentOpen()),
 * loads text or a file into it (ZEPLoadString(), ZEPLoadFile()) or builds a
 * document through the factory functions, works on its nodes through
 * handles, saves it (ZEPSaveFile(), ZEPSaveFilePP()) and closes every handle
 * it received.
 *
 * Every function is documented where it is declared, in one layout: a title;
 * each argument in order with its kind; what each output holds on success
 * and on failure; every status it returns; and who owns what it hands out.
 * The sections below define the words those blocks use. The status codes,
 * grouped by family with their meanings, are listed in @ref status_codes
 * (docs/status-codes.md).
 *
 * @section kinds Argument kinds
 *
 * | Kind        | C type          | Meaning |
 * |-------------|-----------------|---------|
 * | handle      | `uint64_t`      | a handle the library handed out (0 names nothing) |
 * | handle out  | `uint64_t *`    | receives a handle, or 0 |
 * | string in   | `HostString *`  | points to a host string variable; a NULL pointer or a NULL variable reads as "" |
 * | string out  | `HostString *`  | points to a host string variable the library fills |
 * | array out   | `HostArray *`   | points to a host array variable the library fills with handles |
 * | path        | `HostPath`      | a path object of the host runtime |
 * | flag in     | `uint8_t`       | 0 is false, anything else true |
 * | flag out    | `uint8_t *`     | receives 0 or 1 |
 * | int in/out  | `int32_t *`     | points to a 32-bit value the library reads or writes |
 * | offset in   | `uint32_t`      | an offset, count or index |
 * | reserved    | `int32_t`       | ignored; pass 0 |
 *
 * @section handles Handles
 *
 * Every object the library hands to the host is a 64-bit handle: a document
 * session, a node, a node list, a named node map or the DOM implementation.
 * Wherever a function takes a node, a session handle stands for the
 * session's current document node.
 *
 * A handle is @e unusable when it is 0, was never handed out or has been
 * closed for the last time, is stale (below), or names an object of another
 * kind than the argument takes (a node list where a node is expected, a
 * comment where an element is expected). Each function rejects an unusable
 * handle with a status code of its own, named in its documentation, and
 * then changes no document.
 *
 * @section ownership Ownership and closing
 *
 * - Each handle written to an output carries one reference. Close it once
 *   per hand-out with the close function of its kind: ZEPDocumentClose() for
 *   sessions, ZEPNodeClose() for nodes, ZEPNodeListClose() for node lists,
 *   ZEPNamedNodeMapClose() for named node maps, ZEPImplementationClose() for
 *   the DOM implementation. The same object handed out twice has the same
 *   handle number, with two references. A number whose last reference is
 *   closed is given to the next new object, so never close a handle more
 *   often than it was handed out. Closing 0 or an unknown number does
 *   nothing. The close that drops a session's last reference destroys the
 *   session as ZEPDocumentClose() does, whichever close function it is.
 * - Nodes belong to their documents and documents to their sessions.
 *   Closing a session (ZEPDocumentClose()) releases its document with every
 *   node in it.
 * - A @e free-standing node is one the library holds for a session outside
 *   any tree: a node a factory function made (ZEPCreateElement() and the
 *   other ZEPCreate... functions), a copy ZEPImportNode() made, the child
 *   ZEPReplaceChild() took out, the node ZEPRemoveNamedItem() or
 *   ZEPRemoveNamedItemNS() took out, and the attribute ZEPSetAttributeNode()
 *   or ZEPSetAttributeNodeNS() replaced. Putting it into a tree (or a map)
 *   ends that; closing its handle before then releases it with its subtree.
 * - A @e stale handle names an object the library has released: a node
 *   released by ZEPRemoveChild(), ZEPRemoveAttributeNode(),
 *   ZEPElementSetXML() or the close of a free-standing node; every node,
 *   list and map of a document that a load or ZEPDocumentClose() released;
 *   lists and maps of released nodes; the other copies of a session handle
 *   that ZEPDocumentClose() closed. Every function rejects a stale handle as
 *   unusable and never touches freed memory; the host still closes it once
 *   per hand-out.
 * - A handle whose last reference is closed is no longer the host's: its
 *   number is given to the next new object (numbers are reused, the last
 *   retired first), and from then on the old number names that object. Never
 *   use a handle after closing it.
 * - Host strings and arrays written to outputs belong to the host, which
 *   frees them with its runtime (MmFreeHdl()).
 *
 * @section outputs Outputs and failures
 *
 * - A NULL pointer given for an output, or for the value of a parser option,
 *   makes the function return ::DZ_E_FAILURE without doing anything.
 * - Handle, flag and int outputs are set to 0 before anything else, so a
 *   failure leaves 0 there, unless a function says otherwise.
 * - A string output receives the text as bytes in the process's local code
 *   page (UTF-8 under a UTF-8 locale), without a NUL. A DOM value that is
 *   absent (the value of an element, the prefix of an unprefixed name) gives
 *   a NULL variable and ::DZ_OK; an empty value gives a string of length 0.
 *   A variable that holds a block is resized, a NULL one gets a new block.
 *   When the host runtime cannot store the text, the function returns the
 *   runtime's (positive) status and the variable is freed and NULL.
 * - An array output receives a HostArray: a uint32 count, a 4-byte gap, then
 *   count 64-bit handles, each one new reference. When the host runtime
 *   cannot supply the block the function returns ::DZ_E_FAILURE, registers
 *   nothing, and the variable keeps what it held.
 * - When a handle is rejected, string and array outputs are freed and set to
 *   NULL, unless a function says otherwise.
 * - String inputs are read as bytes in the local code page up to their first
 *   NUL byte.
 * - A DOM exception that a function lists becomes -(2599 + code), one of the
 *   DZ_DOM_* codes; any other exception, and memory the library cannot get,
 *   is ::DZ_E_FAILURE (an "unexpected failure" below). What the DOM changed
 *   before the exception stays changed. No exception ever leaves the library.
 *
 * @section hostruntime The host runtime
 *
 * The library allocates host strings and arrays and locks its mutexes
 * through seventeen functions of the host runtime, which it looks for in
 * this order at every call: the module stored in the thread-local slot given
 * to SetQXRTTLSIndex(); the module given to SetQXRTModule(); the main
 * program when it exports `gQXRTVersion` or `ZoneAllocHdl`; a loaded
 * libqxrt.so; a loaded libqxffrt.so. The library needs the runtime as soon
 * as it is loaded, so a host links the runtime (or loads it) before the
 * library. When no runtime is found the library prints
 * "Fatal Error: DAZIRAZI.VAZ was not called from a Quorvex process." on
 * standard error and ends the process with status 1; when the runtime lacks
 * a function, the message names it.
 *
 * @section threads Threads
 *
 * The library may be called from several threads at once. One document, and
 * the handles of its nodes, lists and maps, must not be used from two
 * threads at the same time, and no handle may be closed while another call
 * uses it. File loads and saves take one process-wide lock. XPath
 * evaluations on different documents may run at the same time.
 *
 * @section text Text
 *
 * Text crosses the interface in the process's local code page. Run the host
 * under a UTF-8 locale (call `setlocale(LC_ALL, "")` with, for example,
 * LANG=C.UTF-8) so that any character survives the round trip.
 */
#ifndef DAZIRAZI_H
#define DAZIRAZI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The two host runtime types are shared with the host runtime's own header;
 * whichever header comes first defines them. */
#ifndef HOST_RUNTIME_TYPES_DEFINED
#define HOST_RUNTIME_TYPES_DEFINED
/** Points to the master pointer of a relocatable host block (the block's
 *  address may change whenever the block is resized). */
typedef uint8_t **HostHandle;
/** An opaque path object of the host runtime. */
typedef void *HostPath;
#endif
/** A host string: a block holding an int32 length, then that many bytes
 *  (no NUL). */
typedef HostHandle HostString;
/** A host array: a block holding a uint32 count, a 4-byte gap, then count
 *  64-bit handles. */
typedef HostHandle HostArray;

/* ---- Status codes ------------------------------------------------------- */

/**
 * @brief The status codes: 0 success, negative failures.
 *
 * The constants and their one-line meanings are listed in dazirazi_status.h
 * and, grouped by family, in @ref status_codes. In short:
 * - ::DZ_OK (0): success.
 * - DOM exceptions, -2600 to -2613: a DOM exception with code c is
 *   -(2599 + c), for the codes the function lists (DZ_DOM_INDEX_SIZE ...
 *   DZ_DOM_NAMESPACE).
 * - Generic and document I/O, -2616 to -2629: a failed serialization
 *   (::DZ_E_WRITE_EXCEPTION), a failed save (::DZ_E_SAVE_FAILED), a handle
 *   that is not a session (::DZ_E_NOT_SESSION), parse errors (::DZ_E_PARSE)
 *   and the generic failure (::DZ_E_FAILURE).
 * - Per-function handle codes, -2630 to -2764: each function's own code for
 *   a handle or string argument it rejects (DZ_E_GET_NODE_TYPE ...).
 * - XPath, -2766 to -2769: DZ_XPATH_BAD_CONTEXT ... DZ_XPATH_NOT_NODES.
 *
 * A positive status is the host runtime's own, passed through when it could
 * not store a string output.
 */
enum dz_status {
#define DZ_STATUS(name, value, text) name = value,
#include "dazirazi_status.h"
#undef DZ_STATUS
  DZ_STATUS_LAST_ = 1
};

/**
 * @brief The constant name of a status code.
 *
 * @param code  [status] a status any function returned.
 * @return The name ("DZ_OK", "DZ_E_PARSE", ...), a static string; NULL when
 *         the code is not one of the library's (a positive host status, for
 *         example).
 */
static inline const char *dz_status_name(int32_t code) {
  switch (code) {
#define DZ_STATUS(name, value, text) case value: return #name;
#include "dazirazi_status.h"
#undef DZ_STATUS
  default: return NULL;
  }
}

/**
 * @brief One line of meaning for a status code.
 *
 * @param code  [status] a status any function returned.
 * @return The meaning, a static string; NULL for an unknown code.
 */
static inline const char *dz_status_text(int32_t code) {
  switch (code) {
#define DZ_STATUS(name, value, text) case value: return text;
#include "dazirazi_status.h"
#undef DZ_STATUS
  default: return NULL;
  }
}

/* ---- Host runtime binding ------------------------------------------------ */
/**
 * @defgroup binding Host runtime binding
 * @brief Telling the library where the host runtime lives.
 *
 * None of these is needed when the runtime is already loaded under the name
 * libqxrt.so or libqxffrt.so, or exported by the main program: the library
 * finds it by itself (see @ref hostruntime). A setting takes effect at the
 * library's next call of a runtime function.
 * @{
 */

/**
 * @brief Names the module of the host runtime.
 *
 * Stores @p module as the module the library takes its seventeen runtime
 * functions from, then calls SetQXRTModuleHook(). A module found through the
 * slot of SetQXRTTLSIndex() still comes first.
 *
 * @param module  [module] the handle dlopen() returned for the runtime
 *                library, or the main program's handle when it exports the
 *                runtime; NULL goes back to finding the runtime in the process.
 *
 * @par Outputs
 * None. No status.
 *
 * @par Ownership
 * The library does not close @p module; the host keeps it loaded while the
 * library may call it.
 */
void SetQXRTModule(void *module);

/**
 * @brief Does nothing; called by SetQXRTModule().
 *
 * One empty function exported under this name and SetQXRTTLSIndexHook(), for
 * hosts that watch or patch the setters.
 *
 * @par Outputs
 * None. No status.
 */
void SetQXRTModuleHook(void);

/**
 * @brief Names a thread-local slot that holds the host runtime's module.
 *
 * Stores @p index, then calls SetQXRTTLSIndexHook(). At each runtime call the
 * library reads that slot of the calling thread; a non-NULL value there is
 * the module (a dlopen() handle) and takes precedence over SetQXRTModule().
 * A thread whose slot is empty falls through to the other ways.
 *
 * @param index  [slot] a pthread_key_t value, or 0xFFFFFFFF for no slot
 *               (the initial setting).
 *
 * @par Outputs
 * None. No status.
 */
void SetQXRTTLSIndex(uint32_t index);

/**
 * @brief Does nothing; called by SetQXRTTLSIndex().
 *
 * The same function as SetQXRTModuleHook().
 *
 * @par Outputs
 * None. No status.
 */
void SetQXRTTLSIndexHook(void);

/** @} */

/* ---- Sessions and closing handles --------------------------------------- */
/**
 * @defgroup sessions Sessions and closing handles
 * @brief Opening a document session and giving handles back.
 *
 * A session holds one current document (empty at first), the parser with its
 * options, and the messages of its last parse. The close functions never
 * fail and never report anything: closing 0, an unknown number or a stale
 * handle is harmless.
 * @{
 */

/**
 * @brief Opens a new document session with an empty document.
 *
 * The session's parser starts with validation never, namespaces off, schema
 * processing off, full schema checking off, external DTDs loaded and
 * ignorable whitespace kept (see the parser options).
 *
 * @param unused   [reserved] ignored; pass 0.
 * @param session  [handle out] receives the session's handle.
 *
 * @par Outputs
 * - success: `*session` holds the new session's handle.
 * - failure: `*session` is 0.
 *
 * @retval DZ_OK         the session is open.
 * @retval DZ_E_FAILURE  @p session is NULL, or the session could not be
 *                       built (nothing is left behind).
 *
 * @par Ownership
 * Close the session with ZEPDocumentClose(), which releases it with its
 * document.
 */
int32_t ZEPDocumentOpen(uint64_t unused, uint64_t *session);

/**
 * @brief Closes a session, releasing its document, parser and every node.
 *
 * The first close of a session's handle destroys the session: its document
 * with every node (also free-standing ones) is released, and every handle of
 * the session and into its document becomes stale. Copies of the session's
 * handle handed out since (by ZEPGetOwnerDocument()) are then stale too and
 * are each closed once more; to drop such a copy without destroying the
 * session, close it with ZEPNodeClose() instead. Given a handle of another
 * kind, or a stale one, this only drops one reference.
 *
 * @param session  [handle] the session.
 *
 * @par Outputs
 * None. No status.
 */
void ZEPDocumentClose(uint64_t session);

/**
 * @brief Gives back one reference of a node handle.
 *
 * When the node is free-standing (see @ref ownership) it is released with
 * its subtree at this close, and every other handle into it becomes stale.
 * A node in a tree, a session's document node and a session handle only lose
 * the reference. A document type made by ZEPCreateDocumentType() and never
 * used for a document is released with its last reference. Given a handle of
 * another kind, or a stale one, this only drops one reference.
 *
 * @param node  [handle] the node.
 *
 * @par Outputs
 * None. No status.
 */
void ZEPNodeClose(uint64_t node);

/**
 * @brief Gives back one reference of a node-list handle.
 *
 * Drops the reference and releases nothing: lists belong to their nodes.
 * ZEPNodeListClose(), ZEPNamedNodeMapClose() and ZEPImplementationClose() are
 * one function under three names, and accept a handle of any kind.
 *
 * @param handle  [handle] the node list.
 *
 * @par Outputs
 * None. No status.
 */
void ZEPNodeListClose(uint64_t handle);

/**
 * @brief Gives back one reference of a named-node-map handle.
 *
 * The same function as ZEPNodeListClose(): maps belong to their nodes.
 *
 * @param handle  [handle] the named node map.
 *
 * @par Outputs
 * None. No status.
 */
void ZEPNamedNodeMapClose(uint64_t handle);

/**
 * @brief Gives back one reference of the DOM implementation's handle.
 *
 * The same function as ZEPNodeListClose(): the implementation belongs to the
 * process.
 *
 * @param handle  [handle] the implementation.
 *
 * @par Outputs
 * None. No status.
 */
void ZEPImplementationClose(uint64_t handle);

/** @} */

/* ---- Loading and parser options ----------------------------------------- */
/**
 * @defgroup loading Loading and parser options
 * @brief Parsing a file or a string into a session, and the parser's options.
 *
 * A load parses with the session's parser and options. Whatever the parser
 * built, also when it reported errors, becomes the session's document; the
 * old document is released and every handle into it becomes stale. Parse
 * errors are collected as lines "Line L, Column C,  Message: TEXT" each ended
 * by CR LF. An exception that ends a parse is reported as text instead.
 *
 * A load whose entity references expand to more than 10 times the size of
 * its input (and more than 10,000,000 characters), counting every attribute
 * value, is stopped: ::DZ_E_PARSE with the reason in the exception text.
 * Documents that use no entities never come near that.
 *
 * The options belong to the session: they keep their value across loads and
 * take effect at the next parse (also the parse of ZEPElementSetXML()).
 * Getters write the value; setters read it. A getter that rejects its handle
 * leaves its output as it was.
 * @{
 */

/**
 * @brief Parses an XML file into a session.
 *
 * Runs under the library's file lock. A file that cannot be opened is a
 * parse error (a message line at line 0, column 0); a directory is no file
 * and gives ::DZ_E_LOAD_FILE_PATH without a message. The path names a file,
 * never a URL.
 *
 * @param session        [handle] the session.
 * @param file           [path] the file: a path object of the host runtime.
 * @param parseErrors    [string out] receives the parser's message lines.
 * @param exceptionText  [string out] receives the text of an exception that
 *                       ended the parse.
 *
 * @par Outputs
 * - success: `*parseErrors` is freed and NULL; `*exceptionText` is left as it
 *   was.
 * - ::DZ_E_PARSE from parse errors: `*parseErrors` holds the message lines,
 *   `*exceptionText` is left as it was.
 * - ::DZ_E_PARSE or ::DZ_E_FAILURE from an exception: `*exceptionText` holds
 *   its message, `*parseErrors` is left as it was.
 * - other failures: both are left as they were.
 *
 * @retval DZ_OK               the file is the session's document.
 * @retval DZ_E_LOAD_FILE      @p session is not a usable session.
 * @retval DZ_E_LOAD_FILE_PATH @p file is not a valid path, is blank, or
 *                             names a directory.
 * @retval DZ_E_PARSE          the parser reported errors, or an XML, DOM or
 *                             SAX exception ended the parse.
 * @retval DZ_E_FAILURE        @p parseErrors or @p exceptionText is NULL; the
 *                             path could not be converted; or another
 *                             exception ended the parse ("Error occurred while
 *                             loading file." in `*exceptionText`).
 *
 * @par Ownership
 * The host frees `*parseErrors` and `*exceptionText`.
 */
int32_t ZEPLoadFile(uint64_t session, HostPath file, HostString *parseErrors, HostString *exceptionText);

/**
 * @brief Parses XML text into a session.
 *
 * @param session        [handle] the session.
 * @param xml            [string in] the document's text. Its bytes are read
 *                       as its encoding declaration says (a Latin-1
 *                       declaration makes them read as Latin-1), else as
 *                       UTF-8 (or UTF-16 after a byte order mark); text in
 *                       the local code page of a UTF-8 locale should declare
 *                       no other encoding.
 * @param parseErrors    [string out] receives the parser's message lines.
 * @param exceptionText  [string out] receives the text of an exception that
 *                       ended the parse.
 *
 * @par Outputs
 * As ZEPLoadFile().
 *
 * @retval DZ_OK             the text is the session's document.
 * @retval DZ_E_NOT_SESSION  @p session is not a usable session.
 * @retval DZ_E_PARSE        the parser reported errors (empty text is one),
 *                           or an XML, DOM or SAX exception ended the parse.
 * @retval DZ_E_FAILURE      @p parseErrors or @p exceptionText is NULL, or an
 *                           unexpected failure ("Error occurred while loading
 *                           XML string." in `*exceptionText` when it ended the
 *                           parse).
 *
 * @par Ownership
 * The host frees `*parseErrors` and `*exceptionText`.
 */
int32_t ZEPLoadString(uint64_t session, HostString *xml, HostString *parseErrors, HostString *exceptionText);

/**
 * @brief Reads the session's validation scheme.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param scheme    [int out] receives 0 never validate, 1 always, 2 validate
 *                  when the document has a grammar.
 *
 * @par Outputs
 * - success: `*scheme` holds the scheme.
 * - failure: `*scheme` is left as it was.
 *
 * @retval DZ_OK                      read.
 * @retval DZ_E_GET_VALIDATE_ON_LOAD  @p session is not a usable session.
 * @retval DZ_E_FAILURE               @p scheme is NULL.
 */
int32_t ZEPGetValidateOnLoad(uint64_t session, int32_t reserved, int32_t *scheme);

/**
 * @brief Sets the session's validation scheme.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param scheme    [int in] 0 never validate, 1 always, any other value
 *                  validate when the document has a grammar.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                      set.
 * @retval DZ_E_SET_VALIDATE_ON_LOAD  @p session is not a usable session.
 * @retval DZ_E_FAILURE               @p scheme is NULL.
 */
int32_t ZEPSetValidateOnLoad(uint64_t session, int32_t reserved, int32_t *scheme);

/**
 * @brief Reads whether the parser keeps ignorable whitespace.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param value     [flag out] receives 1 when whitespace text that a grammar
 *                  marks ignorable is kept in the tree (the default), else 0.
 *
 * @par Outputs
 * - success: `*value` holds the setting.
 * - failure: `*value` is left as it was.
 *
 * @retval DZ_OK                          read.
 * @retval DZ_E_GET_PRESERVE_WHITESPACE   @p session is not a usable session.
 * @retval DZ_E_FAILURE                   @p value is NULL.
 */
int32_t ZEPGetPreserveWhitespace(uint64_t session, int32_t reserved, uint8_t *value);

/**
 * @brief Sets whether the parser keeps ignorable whitespace.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param value     [flag in, by pointer] non-zero keeps it, 0 drops it.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          set.
 * @retval DZ_E_SET_PRESERVE_WHITESPACE   @p session is not a usable session.
 * @retval DZ_E_FAILURE                   @p value is NULL.
 */
int32_t ZEPSetPreserveWhitespace(uint64_t session, int32_t reserved, uint8_t *value);

/**
 * @brief Reads whether the parser processes namespaces.
 *
 * Shares its codes with ZEPGetValidateOnLoad().
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param value     [flag out] receives 1 when namespaces are processed, else
 *                  0 (the default).
 *
 * @par Outputs
 * - success: `*value` holds the setting.
 * - failure: `*value` is left as it was.
 *
 * @retval DZ_OK                      read.
 * @retval DZ_E_GET_VALIDATE_ON_LOAD  @p session is not a usable session.
 * @retval DZ_E_FAILURE               @p value is NULL.
 */
int32_t ZEPGetDoNamespaces(uint64_t session, int32_t reserved, uint8_t *value);

/**
 * @brief Sets whether the parser processes namespaces.
 *
 * Namespace processing gives elements and attributes their namespace URI,
 * prefix and local name, and XPath prefixes need it. Shares its codes with
 * ZEPSetValidateOnLoad().
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param value     [flag in, by pointer] non-zero turns it on, 0 off.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                      set.
 * @retval DZ_E_SET_VALIDATE_ON_LOAD  @p session is not a usable session.
 * @retval DZ_E_FAILURE               @p value is NULL.
 */
int32_t ZEPSetDoNamespaces(uint64_t session, int32_t reserved, uint8_t *value);

/**
 * @brief Reads whether the parser processes XML Schema.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param value     [flag out] receives 1 when schema processing is on, else 0
 *                  (the default).
 *
 * @par Outputs
 * - success: `*value` holds the setting.
 * - failure: `*value` is left as it was.
 *
 * @retval DZ_OK               read.
 * @retval DZ_E_GET_DO_SCHEMA  @p session is not a usable session.
 * @retval DZ_E_FAILURE        @p value is NULL.
 */
int32_t ZEPGetDoSchema(uint64_t session, int32_t reserved, uint8_t *value);

/**
 * @brief Sets whether the parser processes XML Schema.
 *
 * Schema processing also needs namespace processing (ZEPSetDoNamespaces()).
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param value     [flag in, by pointer] non-zero turns it on, 0 off.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK               set.
 * @retval DZ_E_SET_DO_SCHEMA  @p session is not a usable session.
 * @retval DZ_E_FAILURE        @p value is NULL.
 */
int32_t ZEPSetDoSchema(uint64_t session, int32_t reserved, uint8_t *value);

/**
 * @brief Reads whether schema validation checks the schema in full.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param value     [flag out] receives 1 when full checking is on, else 0
 *                  (the default).
 *
 * @par Outputs
 * - success: `*value` holds the setting.
 * - failure: `*value` is left as it was.
 *
 * @retval DZ_OK                                   read.
 * @retval DZ_E_GET_VALIDATION_SCHEMA_FULL_CHECKING  @p session is not a usable
 *                                                 session.
 * @retval DZ_E_FAILURE                            @p value is NULL.
 */
int32_t ZEPGetValidationSchemaFullChecking(uint64_t session, int32_t reserved, uint8_t *value);

/**
 * @brief Sets whether schema validation checks the schema in full.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param value     [flag in, by pointer] non-zero turns it on, 0 off.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                                   set.
 * @retval DZ_E_SET_VALIDATION_SCHEMA_FULL_CHECKING  @p session is not a usable
 *                                                 session.
 * @retval DZ_E_FAILURE                            @p value is NULL.
 */
int32_t ZEPSetValidationSchemaFullChecking(uint64_t session, int32_t reserved, uint8_t *value);

/**
 * @brief Reads whether the parser loads an external DTD.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param value     [flag out] receives 1 when an external DTD is loaded (the
 *                  default), else 0.
 *
 * @par Outputs
 * - success: `*value` holds the setting.
 * - failure: `*value` is left as it was.
 *
 * @retval DZ_OK                      read.
 * @retval DZ_E_GET_LOAD_EXTERNAL_DTD @p session is not a usable session.
 * @retval DZ_E_FAILURE               @p value is NULL.
 */
int32_t ZEPGetLoadExternalDTD(uint64_t session, int32_t reserved, uint8_t *value);

/**
 * @brief Sets whether a parse may read anything outside the document.
 *
 * On (the default): an external DTD and external entities are read; an
 * external DTD that cannot be read is skipped unless the parse validates
 * (ZEPSetValidateOnLoad() 1, or 2 with a document type), when it is a parse
 * error. Off: nothing outside the document is read, whether validating or
 * not; a reference to an external entity of either kind, an external DTD a
 * validating parse needs and a schema location are parse errors naming what
 * was not read. Either way the parser never opens a network connection: an
 * http:, https: or ftp: system identifier is never read (a parse error, or
 * for a DTD the parse does not validate against, skipped).
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param value     [flag in, by pointer] non-zero loads it, 0 does not.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                      set.
 * @retval DZ_E_SET_LOAD_EXTERNAL_DTD @p session is not a usable session.
 * @retval DZ_E_FAILURE               @p value is NULL.
 */
int32_t ZEPSetLoadExternalDTD(uint64_t session, int32_t reserved, uint8_t *value);

/** @} */

/* ---- Serialization and saving ------------------------------------------- */
/**
 * @defgroup serialization Serialization and saving
 * @brief A node as XML text, a document saved to a file, and the document's
 * encoding.
 *
 * Text and files are written in the document's encoding: the one
 * ZEPSetEncoding() set, else the one the loaded text declared, else UTF-8.
 * A document in UTF-16 is written with the byte-order mark XML requires,
 * declared "UTF-16", in the byte order it was read in (little-endian when
 * it was not read). US-ASCII, the ISO-8859 family and the windows-125x code
 * pages are written as named. Any other known encoding (EUC-JP, Shift_JIS,
 * ISO-2022-JP, UCS-4, EBCDIC code pages, ...) is written as UTF-8 and
 * declared so, which loses nothing; ZEPGetEncoding() still gives the name
 * the document has. A name no transcoder knows fails the write.
 *
 * What is written reads back as the tree that was written:
 * - Namespaces: declarations are added, reused or corrected as the write
 *   goes (the tree is not changed) so that every element and attribute
 *   reads back in its namespace. A declaration the tree carries is kept
 *   unless XML forbids it (a prefix undeclared, the xml or xmlns prefixes or
 *   namespaces misused: left out) or the element's own name needs that
 *   prefix for another namespace (its value is corrected); an attribute
 *   whose prefix is missing or bound elsewhere takes a prefix already bound
 *   to its namespace or a new one ("NS1", "NS2", ...). Elements and
 *   attributes made without namespaces are written by their names.
 * - Text and attribute values: "&", "<", ">" and a carriage return (and in
 *   attribute values '"', a tab and a line feed) are written as references,
 *   and so is every character the encoding cannot hold.
 * - A CDATA section is split after the "]]" of each "]]>" it holds and
 *   around each character the encoding cannot hold, which is written as a
 *   character reference between the sections.
 * - An entity reference is written as a reference when the text written
 *   declares the entity (a predefined entity, or an internal entity of the
 *   internal subset when the whole document is written), otherwise as its
 *   content.
 * - The internal subset of a loaded document is written as the library
 *   rebuilt it from the declarations read: the same declarations, with
 *   their literals escaped, parameter entities, notation lists and external
 *   identifiers kept; declarations a parameter entity brought in are written
 *   in its place.
 * - Every attribute is written, those the document type gave by default
 *   included.
 *
 * Where no text reads back the same, the write fails (::DZ_DOM_INVALID_CHARACTER
 * for text, ::DZ_E_SAVE_FAILED for a file, which is then left as it was): a
 * character XML does not allow or an unpaired surrogate anywhere; a name, or
 * a comment, processing instruction or document type holding a character
 * the encoding cannot hold; a comment holding "--" or ending in "-";
 * processing-instruction data holding "?>" or the target "xml"; a document
 * without a document element or with its document type after it; an element
 * in the xmlns namespace; two attributes of one name on an element.
 *
 * Pretty-printing puts each child of an element on a line of its own,
 * indented by two spaces a level, where the element holds no text but white
 * space (left out then), no CDATA section and no entity reference, and is not
 * within xml:space="preserve"; other elements are written as they are.
 * @{
 */

/**
 * @brief Serializes a node to XML text.
 *
 * @param node  [handle] any node; a session gives its whole document, with
 *              an XML declaration.
 * @param xml   [string out] receives the XML.
 *
 * The text reads back as the node and its subtree (see the group's
 * description: namespaces, references, CDATA sections, the internal subset);
 * a subtree carries the namespace declarations it needs. A whole document
 * in UTF-16 starts with a byte-order mark. Saving (ZEPSaveFile()) writes the
 * same text.
 *
 * @par Outputs
 * - success: `*xml` holds every byte the writer produced, in the document's
 *   encoding (zero bytes included, as in UTF-16).
 * - @p node rejected, or the string could not be stored: `*xml` is freed and
 *   NULL.
 * - other failures: `*xml` is left as it was.
 *
 * @retval DZ_OK                     serialized.
 * @retval DZ_E_GET_XML              @p node is not a usable node.
 * @retval DZ_DOM_INVALID_CHARACTER  no text reads back as the node (see the
 *                                   group's description), or the encoding is
 *                                   one no transcoder knows.
 * @retval DZ_E_WRITE_EXCEPTION      an exception while writing.
 * @retval DZ_E_FAILURE              @p xml is NULL, no writer could be made,
 *                                   the text exceeds 2 GiB, or an unexpected
 *                                   failure.
 * @retval >0                        the host runtime could not store the text.
 *
 * @par Ownership
 * The host frees `*xml`.
 */
int32_t ZEPGetXML(uint64_t node, HostString *xml);

/**
 * @brief Serializes a node to XML text, pretty-printed.
 *
 * As ZEPGetXML(), with line breaks and indentation added.
 *
 * @param node  [handle] any node; a session gives its whole document.
 * @param xml   [string out] receives the XML.
 *
 * @par Outputs
 * As ZEPGetXML().
 *
 * @retval DZ_OK                     serialized.
 * @retval DZ_E_GET_XML              @p node is not a usable node.
 * @retval DZ_DOM_INVALID_CHARACTER  as for ZEPGetXML().
 * @retval DZ_E_WRITE_EXCEPTION      an exception while writing.
 * @retval DZ_E_FAILURE              @p xml is NULL, no writer could be made,
 *                                   the text exceeds 2 GiB, or an unexpected
 *                                   failure.
 * @retval >0                        the host runtime could not store the text.
 *
 * @par Ownership
 * The host frees `*xml`.
 */
int32_t ZEPGetXMLPP(uint64_t node, HostString *xml);

/**
 * @brief Saves a session's document to a file.
 *
 * Runs under the library's file lock. The document is written to a new file
 * beside the target, which then replaces the target in one step, keeping its
 * permission bits; a symbolic link is followed and the file it names is
 * replaced. A failed save removes the new file and leaves an existing target
 * as it was. Where no file can be made beside the target (a directory the
 * process may not write), the target itself is overwritten. A document no
 * text can say (see the group's description) fails the save.
 *
 * @param session  [handle] the session.
 * @param file     [path] the target file: a path object of the host runtime.
 * @param message  [string out] receives "Failed to write file" when the
 *                 write failed.
 *
 * @par Outputs
 * - ::DZ_E_SAVE_FAILED: `*message` holds "Failed to write file".
 * - otherwise `*message` is left as it was.
 *
 * @retval DZ_OK               the file holds the document.
 * @retval DZ_E_SAVE_FILE      @p session is not a usable session.
 * @retval DZ_E_SAVE_FILE_PATH @p file is not a valid path, or is blank.
 * @retval DZ_E_SAVE_FAILED    writing failed (no file could be opened, no
 *                             text reads back as the document, a write or
 *                             the final move failed).
 * @retval DZ_E_FAILURE        @p message is NULL, the path could not be
 *                             converted, or an unexpected failure.
 *
 * @par Ownership
 * The host frees `*message`.
 */
int32_t ZEPSaveFile(uint64_t session, HostPath file, HostString *message);

/**
 * @brief Saves a session's document to a file, pretty-printed.
 *
 * As ZEPSaveFile(), with line breaks and indentation added.
 *
 * @param session  [handle] the session.
 * @param file     [path] the target file: a path object of the host runtime.
 * @param message  [string out] receives "Failed to write file" when the
 *                 write failed.
 *
 * @par Outputs
 * As ZEPSaveFile().
 *
 * @retval DZ_OK               the file holds the document.
 * @retval DZ_E_SAVE_FILE      @p session is not a usable session.
 * @retval DZ_E_SAVE_FILE_PATH @p file is not a valid path, or is blank.
 * @retval DZ_E_SAVE_FAILED    writing failed.
 * @retval DZ_E_FAILURE        @p message is NULL, the path could not be
 *                             converted, or an unexpected failure.
 *
 * @par Ownership
 * The host frees `*message`.
 */
int32_t ZEPSaveFilePP(uint64_t session, HostPath file, HostString *message);

/**
 * @brief Reads the encoding name of a session's document.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param encoding  [string out] receives the name.
 *
 * @par Outputs
 * - success: `*encoding` holds the name that ZEPSetEncoding() set or the
 *   loaded text declared; NULL when neither gave one (a new session, text
 *   without an encoding declaration).
 * - @p session rejected: `*encoding` is left as it was.
 * - the string could not be stored: `*encoding` is freed and NULL.
 *
 * @retval DZ_OK             read.
 * @retval DZ_E_NOT_SESSION  @p session is not a usable session.
 * @retval DZ_E_FAILURE      @p encoding is NULL, or an unexpected failure.
 * @retval >0                the host runtime could not store the name.
 *
 * @par Ownership
 * The host frees `*encoding`.
 */
int32_t ZEPGetEncoding(uint64_t session, int32_t reserved, HostString *encoding);

/**
 * @brief Sets the encoding every later serialization of the document uses.
 *
 * The name must have the form of an XML encoding name (a letter, then
 * letters, digits, '.', '_' or '-'). Whether the writer can produce it shows
 * at the next ZEPGetXML() or save (::DZ_DOM_INVALID_CHARACTER,
 * ::DZ_E_SAVE_FAILED). A later load replaces the document and so the setting.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param encoding  [string in] the name, for example "ISO-8859-1" or "UTF-16".
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                     set.
 * @retval DZ_E_NOT_SESSION          @p session is not a usable session.
 * @retval DZ_DOM_INVALID_CHARACTER  @p encoding is not of the form of an
 *                                   encoding name (also when empty or NULL).
 * @retval DZ_E_FAILURE              an unexpected failure.
 */
int32_t ZEPSetEncoding(uint64_t session, int32_t reserved, HostString *encoding);

/** @} */

/* ---- Element replacement, implementation and document creation ---------- */
/**
 * @defgroup creation Element replacement, implementation and document creation
 * @brief Replacing an element by parsed XML, and building documents the DOM way.
 * @{
 */

/**
 * @brief Replaces an element by the document element of parsed XML text.
 *
 * The text is parsed by the parser of the session that owns the element's
 * document, with its options; the prolog of the text (declaration, document
 * type, comments and processing instructions outside the element) is parsed
 * and dropped. The new element takes the old one's place in its parent, and
 * @p element then names the new element: the handle number stays the same.
 * The old element is released, and every other handle into it becomes stale.
 * When the parser reported errors, a replacement is still made from the
 * element it built, if any, and the errors are returned.
 *
 * @param element        [handle] an element that has a parent.
 * @param xml            [string in] a document whose document element is the
 *                       replacement.
 * @param parseErrors    [string out] receives the parser's message lines.
 * @param exceptionText  [string out] receives the text of an exception that
 *                       ended the parse.
 *
 * @par Outputs
 * As ZEPLoadFile(); besides, ::DZ_E_FAILURE for an element without a parent
 * or owning session puts "Error occurred while seting element XML." in
 * `*exceptionText`.
 *
 * @retval DZ_OK             replaced.
 * @retval DZ_E_NOT_SESSION  @p element is not a usable element.
 * @retval DZ_E_PARSE        the parser reported errors, or an XML, DOM or SAX
 *                           exception ended the parse.
 * @retval DZ_E_FAILURE      @p parseErrors or @p exceptionText is NULL; the
 *                           element has no parent or belongs to no session;
 *                           or an unexpected failure.
 *
 * @par Ownership
 * The host frees `*parseErrors` and `*exceptionText`. The host's reference
 * on @p element now belongs to the new element.
 */
int32_t ZEPElementSetXML(uint64_t element, HostString *xml, HostString *parseErrors, HostString *exceptionText);

/**
 * @brief Gets the DOM implementation of a session's document.
 *
 * @param session         [handle] the session.
 * @param reserved        [reserved] ignored.
 * @param implementation  [handle out] receives the implementation's handle.
 *
 * @par Outputs
 * - success: `*implementation` holds the handle (the same handle for every
 *   session).
 * - failure: `*implementation` is 0.
 *
 * @retval DZ_OK                    got.
 * @retval DZ_E_GET_IMPLEMENTATION  @p session is not a usable session.
 * @retval DZ_E_FAILURE             @p implementation is NULL, or an
 *                                  unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPImplementationClose(); the implementation itself
 * belongs to the process.
 */
int32_t ZEPGetImplementation(uint64_t session, int32_t reserved, uint64_t *implementation);

/**
 * @brief Asks the DOM implementation whether it supports a feature.
 *
 * Note the order: the output comes before the inputs.
 *
 * @param implementation  [handle] the implementation.
 * @param result          [flag out] receives 1 when supported, else 0.
 * @param feature         [string in] the feature name, for example "Core".
 * @param version         [string in] the version, for example "2.0"; ""
 *                        for any.
 *
 * @par Outputs
 * - success: `*result` holds the answer.
 * - failure: `*result` is 0.
 *
 * @retval DZ_OK             answered.
 * @retval DZ_E_HAS_FEATURE  @p implementation is not a usable implementation.
 * @retval DZ_E_FAILURE      @p result is NULL, or an unexpected failure.
 */
int32_t ZEPHasFeature(uint64_t implementation, uint8_t *result, HostString *feature, HostString *version);

/**
 * @brief Creates a document type node that belongs to no document yet.
 *
 * @param implementation  [handle] the implementation.
 * @param qualifiedName   [string in] the name of the document element.
 * @param publicId        [string in] the public identifier.
 * @param systemId        [string in] the system identifier.
 * @param documentType    [handle out] receives the new document type.
 *
 * @par Outputs
 * - success: `*documentType` holds the new node's handle.
 * - failure: `*documentType` is 0.
 *
 * @retval DZ_OK                      created.
 * @retval DZ_E_CREATE_DOCUMENT_TYPE  @p implementation is not a usable
 *                                    implementation.
 * @retval DZ_DOM_INVALID_CHARACTER   @p qualifiedName is not an XML name.
 * @retval DZ_DOM_NAMESPACE           @p qualifiedName is a malformed
 *                                    qualified name.
 * @retval DZ_DOM_NOT_SUPPORTED       the implementation refused.
 * @retval DZ_E_FAILURE               @p documentType is NULL, or an
 *                                    unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(). A type never given to
 * ZEPCreateDocument() is released with its last reference; once a document
 * is created with it, it belongs to that document.
 */
int32_t ZEPCreateDocumentType(uint64_t implementation, HostString *qualifiedName, HostString *publicId,
                              HostString *systemId, uint64_t *documentType);

/**
 * @brief Creates a document with its document element, in a new session.
 *
 * The new session's handle stands for the document everywhere, as for a
 * session from ZEPDocumentOpen(); its parser has the default options.
 *
 * @param implementation  [handle] the implementation.
 * @param namespaceURI    [string in] the document element's namespace URI;
 *                        "" or NULL for none.
 * @param qualifiedName   [string in] the document element's qualified name.
 * @param documentType    [handle] a document type from
 *                        ZEPCreateDocumentType() that no document uses yet,
 *                        or 0 for none.
 * @param session         [handle out] receives the new session's handle.
 *
 * @par Outputs
 * - success: `*session` holds the new session's handle.
 * - failure: `*session` is 0.
 *
 * @retval DZ_OK                         created.
 * @retval DZ_E_CREATE_DOCUMENT          @p implementation is not a usable
 *                                       implementation.
 * @retval DZ_E_CREATE_DOCUMENT_DOCTYPE  @p documentType is not 0 and not a
 *                                       usable document type.
 * @retval DZ_DOM_INVALID_CHARACTER      @p qualifiedName is not an XML name.
 * @retval DZ_DOM_NAMESPACE              the name and namespace URI do not fit
 *                                       together.
 * @retval DZ_DOM_WRONG_DOCUMENT         @p documentType belongs to another
 *                                       document.
 * @retval DZ_DOM_NOT_SUPPORTED          the implementation refused.
 * @retval DZ_E_FAILURE                  @p session is NULL, or an unexpected
 *                                       failure.
 *
 * @par Ownership
 * Close the session with ZEPDocumentClose(). The document type, when given,
 * now belongs to the document; its handle is still closed with
 * ZEPNodeClose().
 */
int32_t ZEPCreateDocument(uint64_t implementation, HostString *namespaceURI, HostString *qualifiedName,
                          uint64_t documentType, uint64_t *session);

/** @} */

/* ---- Node navigation and properties ------------------------------------- */
/**
 * @defgroup navigation Node navigation and properties
 * @brief Reading a node's type, names, value, relatives and attribute map.
 *
 * Every function here takes any node; a session stands for its current
 * document node. Node handles handed out here name nodes of a tree (or of
 * the document): close them with ZEPNodeClose(), which releases nothing.
 * @{
 */

/**
 * @brief Reads a node's type.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param type      [int out] receives the DOM node type: 1 element,
 *                  2 attribute, 3 text, 4 CDATA section, 5 entity reference,
 *                  6 entity, 7 processing instruction, 8 comment, 9 document,
 *                  10 document type, 11 document fragment, 12 notation.
 *
 * @par Outputs
 * - success: `*type` holds the type.
 * - failure: `*type` is 0.
 *
 * @retval DZ_OK               read.
 * @retval DZ_E_GET_NODE_TYPE  @p node is not a usable node, or the call failed
 *                             in any way.
 * @retval DZ_E_FAILURE        @p type is NULL.
 */
int32_t ZEPGetNodeType(uint64_t node, int32_t reserved, int32_t *type);

/**
 * @brief Reads a node's name.
 *
 * The qualified name of an element or attribute, the target of a processing
 * instruction, the name of a document type, entity, notation or entity
 * reference; "#text", "#comment", "#cdata-section", "#document",
 * "#document-fragment" for the others.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param name      [string out] receives the name.
 *
 * @par Outputs
 * - success: `*name` holds the name.
 * - failure: `*name` is freed and NULL.
 *
 * @retval DZ_OK               read.
 * @retval DZ_E_GET_NODE_NAME  @p node is not a usable node.
 * @retval DZ_E_FAILURE        @p name is NULL, or an unexpected failure.
 * @retval >0                  the host runtime could not store the name.
 *
 * @par Ownership
 * The host frees `*name`.
 */
int32_t ZEPGetNodeName(uint64_t node, int32_t reserved, HostString *name);

/**
 * @brief Reads a node's value.
 *
 * The text of a text node, CDATA section or comment, the data of a
 * processing instruction, the value of an attribute; absent for the other
 * node types.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param value     [string out] receives the value.
 *
 * @par Outputs
 * - success: `*value` holds the value, or is NULL when the node has none.
 * - failure: `*value` is freed and NULL.
 *
 * @retval DZ_OK                          read.
 * @retval DZ_E_GET_NODE_VALUE            @p node is not a usable node.
 * @retval DZ_DOM_DOMSTRING_SIZE          the DOM raised DOMSTRING_SIZE_ERR.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the DOM raised
 *                                        NO_MODIFICATION_ALLOWED_ERR.
 * @retval DZ_E_FAILURE                   @p value is NULL, or an unexpected
 *                                        failure.
 * @retval >0                             the host runtime could not store
 *                                        the value.
 *
 * @par Ownership
 * The host frees `*value`.
 */
int32_t ZEPGetNodeValue(uint64_t node, int32_t reserved, HostString *value);

/**
 * @brief Lists a node's children in a host array.
 *
 * A snapshot: later changes of the tree do not change the array.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param children  [array out] receives one new handle per child, in
 *                  document order (count 0 when there are none).
 *
 * @par Outputs
 * - success: `*children` holds the handles.
 * - @p node rejected: `*children` is freed and NULL.
 * - the block could not be had: `*children` keeps what it held.
 *
 * @retval DZ_OK                 listed.
 * @retval DZ_E_GET_CHILD_NODES  @p node is not a usable node.
 * @retval DZ_E_FAILURE          @p children is NULL, the host runtime could
 *                               not supply the array, or an unexpected
 *                               failure.
 *
 * @par Ownership
 * The host frees the array and closes each handle in it with ZEPNodeClose().
 */
int32_t ZEPGetChildNodes(uint64_t node, int32_t reserved, HostArray *children);

/**
 * @brief Gets the live list of a node's children.
 *
 * The list follows later changes of the tree. Nodes that cannot have
 * children (text, CDATA section, comment, processing instruction, notation)
 * all give one shared empty list.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param list      [handle out] receives the node list's handle.
 *
 * @par Outputs
 * - success: `*list` holds the handle.
 * - failure: `*list` is 0.
 *
 * @retval DZ_OK                 got.
 * @retval DZ_E_GET_CHILD_NODES  @p node is not a usable node.
 * @retval DZ_E_FAILURE          @p list is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeListClose(). The list belongs to the node:
 * when the node is released the handle becomes stale.
 */
int32_t ZEPGetChildNodeList(uint64_t node, int32_t reserved, uint64_t *list);

/**
 * @brief Gets a node's first child.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param child     [handle out] receives the first child's handle.
 *
 * @par Outputs
 * - success: `*child` holds the handle, or 0 when the node has no children.
 * - failure: `*child` is 0.
 *
 * @retval DZ_OK                 got (also when there is no child).
 * @retval DZ_E_GET_FIRST_CHILD  @p node is not a usable node.
 * @retval DZ_E_FAILURE          @p child is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetFirstChild(uint64_t node, int32_t reserved, uint64_t *child);

/**
 * @brief Gets a node's last child.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param child     [handle out] receives the last child's handle.
 *
 * @par Outputs
 * - success: `*child` holds the handle, or 0 when the node has no children.
 * - failure: `*child` is 0.
 *
 * @retval DZ_OK                got (also when there is no child).
 * @retval DZ_E_GET_LAST_CHILD  @p node is not a usable node.
 * @retval DZ_E_FAILURE         @p child is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetLastChild(uint64_t node, int32_t reserved, uint64_t *child);

/**
 * @brief Gets a node's parent.
 *
 * The parent of the document element is the document node, under a handle
 * of its own (not the session's). Documents, attributes, and nodes outside
 * any tree have no parent.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param parent    [handle out] receives the parent's handle.
 *
 * @par Outputs
 * - success: `*parent` holds the handle.
 * - failure: `*parent` is 0.
 *
 * @retval DZ_OK                 got.
 * @retval DZ_E_GET_PARENT_NODE  @p node is not a usable node, or it has no
 *                               parent.
 * @retval DZ_E_FAILURE          @p parent is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetParentNode(uint64_t node, int32_t reserved, uint64_t *parent);

/**
 * @brief Gets the node that follows a node in its parent.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param sibling   [handle out] receives the next sibling's handle.
 *
 * @par Outputs
 * - success: `*sibling` holds the handle.
 * - failure: `*sibling` is 0.
 *
 * @retval DZ_OK                  got.
 * @retval DZ_E_GET_NEXT_SIBLING  @p node is not a usable node, or it is the
 *                                last child (or has no parent).
 * @retval DZ_E_FAILURE           @p sibling is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetNextSibling(uint64_t node, int32_t reserved, uint64_t *sibling);

/**
 * @brief Gets the node that precedes a node in its parent.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param sibling   [handle out] receives the previous sibling's handle.
 *
 * @par Outputs
 * - success: `*sibling` holds the handle.
 * - failure: `*sibling` is 0.
 *
 * @retval DZ_OK                      got.
 * @retval DZ_E_GET_PREVIOUS_SIBLING  @p node is not a usable node, or it is
 *                                    the first child (or has no parent).
 * @retval DZ_E_FAILURE               @p sibling is NULL, or an unexpected
 *                                    failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetPreviousSibling(uint64_t node, int32_t reserved, uint64_t *sibling);

/**
 * @brief Gets the session that owns a node's document.
 *
 * @param node      [handle] any node, also one outside the tree.
 * @param reserved  [reserved] ignored.
 * @param session   [handle out] receives the session's handle.
 *
 * @par Outputs
 * - success: `*session` holds the session's handle (one more reference of
 *   it), or 0 for a document node or a session, which have no owner document.
 * - failure: `*session` is 0.
 *
 * @retval DZ_OK                   got.
 * @retval DZ_E_GET_OWNER_DOCUMENT @p node is not a usable node.
 * @retval DZ_E_FAILURE            @p session is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Drop the extra reference with ZEPNodeClose() (or ZEPNodeListClose()),
 * which never destroy a session: ZEPDocumentClose() on it would close the
 * session itself.
 */
int32_t ZEPGetOwnerDocument(uint64_t node, int32_t reserved, uint64_t *session);

/**
 * @brief Reads a node's local name (the part of a namespaced name after the
 * prefix).
 *
 * @param node       [handle] any node.
 * @param reserved   [reserved] ignored.
 * @param localName  [string out] receives the local name.
 *
 * @par Outputs
 * - success: `*localName` holds the local name; NULL for nodes other than
 *   elements and attributes, and for those parsed without namespace
 *   processing or made by ZEPCreateElement() or ZEPCreateAttribute().
 * - failure: `*localName` is freed and NULL.
 *
 * @retval DZ_OK               read.
 * @retval DZ_E_GET_BASE_NAME  @p node is not a usable node.
 * @retval DZ_E_FAILURE        @p localName is NULL, or an unexpected failure.
 * @retval >0                  the host runtime could not store the name.
 *
 * @par Ownership
 * The host frees `*localName`.
 */
int32_t ZEPGetBaseName(uint64_t node, int32_t reserved, HostString *localName);

/**
 * @brief Reads a node's namespace prefix.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param prefix    [string out] receives the prefix.
 *
 * @par Outputs
 * - success: `*prefix` holds the prefix, or is NULL when the name has none.
 * - failure: `*prefix` is freed and NULL.
 *
 * @retval DZ_OK                 read.
 * @retval DZ_E_GET_PREFIX_NAME  @p node is not a usable node.
 * @retval DZ_E_FAILURE          @p prefix is NULL, or an unexpected failure.
 * @retval >0                    the host runtime could not store the prefix.
 *
 * @par Ownership
 * The host frees `*prefix`.
 */
int32_t ZEPGetPrefixName(uint64_t node, int32_t reserved, HostString *prefix);

/**
 * @brief Reads a node's namespace URI.
 *
 * @param node          [handle] any node.
 * @param reserved      [reserved] ignored.
 * @param namespaceURI  [string out] receives the namespace URI.
 *
 * @par Outputs
 * - success: `*namespaceURI` holds the URI, or is NULL when the node is in
 *   no namespace.
 * - failure: `*namespaceURI` is freed and NULL.
 *
 * @retval DZ_OK                    read.
 * @retval DZ_E_GET_NAMESPACE_NAME  @p node is not a usable node.
 * @retval DZ_E_FAILURE             @p namespaceURI is NULL, or an unexpected
 *                                  failure.
 * @retval >0                       the host runtime could not store the URI.
 *
 * @par Ownership
 * The host frees `*namespaceURI`.
 */
int32_t ZEPGetNamespaceName(uint64_t node, int32_t reserved, HostString *namespaceURI);

/**
 * @brief Gets an element's attribute map.
 *
 * The map is live: it follows later changes of the element's attributes.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param map       [handle out] receives the named node map's handle.
 *
 * @par Outputs
 * - success: `*map` holds the handle, or 0 when the node is not an element.
 * - failure: `*map` is 0.
 *
 * @retval DZ_OK              got.
 * @retval DZ_E_GET_ATTRIBUTES @p node is not a usable node.
 * @retval DZ_E_FAILURE       @p map is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNamedNodeMapClose(). The map belongs to the
 * element: when the element is released the handle becomes stale.
 */
int32_t ZEPGetAttributes(uint64_t node, int32_t reserved, uint64_t *map);

/**
 * @brief Copies a node, alone or with its subtree.
 *
 * The copy belongs to the same document and has no parent. It is not
 * free-standing: closing its handle does not release it, and a copy never
 * put into a tree stays with its document until the document is released.
 *
 * @param node  [handle] any node but a document.
 * @param deep  [flag in] non-zero copies the subtree too; 0 copies the node
 *              (with the attributes of an element).
 * @param copy  [handle out] receives the copy's handle.
 *
 * @par Outputs
 * - success: `*copy` holds the copy's handle.
 * - failure, and when no copy is made: `*copy` is left as it was (this
 *   function never clears its output).
 *
 * @retval DZ_OK                 copied.
 * @retval DZ_E_CLONE_NODE       @p node is not a usable node.
 * @retval DZ_DOM_NOT_SUPPORTED  @p node is a document (or a session):
 *                               documents are not copied.
 * @retval DZ_E_FAILURE          @p copy is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPCloneNode(uint64_t node, uint8_t deep, uint64_t *copy);

/**
 * @brief Tells whether a node has children.
 *
 * @param node    [handle] any node.
 * @param result  [flag out] receives 1 when the node has children, else 0.
 *
 * @par Outputs
 * - success: `*result` holds the answer.
 * - failure: `*result` is 0.
 *
 * @retval DZ_OK                 answered.
 * @retval DZ_E_HAS_CHILD_NODES  @p node is not a usable node.
 * @retval DZ_E_FAILURE          @p result is NULL, or an unexpected failure.
 */
int32_t ZEPHasChildNodes(uint64_t node, uint8_t *result);

/**
 * @brief Merges adjacent text nodes and drops empty ones in a subtree.
 *
 * Text nodes taken out stay with the document, detached; their handles keep
 * naming them.
 *
 * @param node  [handle] any node.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK          normalized.
 * @retval DZ_E_NORMALIZE @p node is not a usable node.
 * @retval DZ_E_FAILURE   an unexpected failure.
 */
int32_t ZEPNormalize(uint64_t node);

/**
 * @brief Tells whether a node has attributes.
 *
 * Shares its code with ZEPHasChildNodes().
 *
 * @param node    [handle] any node.
 * @param result  [flag out] receives 1 when the node is an element with at
 *                least one attribute, else 0.
 *
 * @par Outputs
 * - success: `*result` holds the answer.
 * - failure: `*result` is 0.
 *
 * @retval DZ_OK                 answered.
 * @retval DZ_E_HAS_CHILD_NODES  @p node is not a usable node.
 * @retval DZ_E_FAILURE          @p result is NULL, or an unexpected failure.
 */
int32_t ZEPHasAttributes(uint64_t node, uint8_t *result);

/**
 * @brief Asks whether the DOM supports a feature for a node.
 *
 * @param node     [handle] any node.
 * @param feature  [string in] the feature name, for example "Core".
 * @param version  [string in] the version, for example "2.0"; "" for any.
 * @param result   [flag out] receives 1 when supported, else 0.
 *
 * @par Outputs
 * - success: `*result` holds the answer.
 * - failure: `*result` is 0.
 *
 * @retval DZ_OK            answered.
 * @retval DZ_E_IS_SUPPORTED @p node is not a usable node.
 * @retval DZ_E_FAILURE     @p result is NULL, or an unexpected failure.
 */
int32_t ZEPIsSupported(uint64_t node, HostString *feature, HostString *version, uint8_t *result);

/** @} */

/* ---- Tree mutation ------------------------------------------------------- */
/**
 * @defgroup mutation Tree mutation
 * @brief Changing names, values and text, and moving nodes in and out of trees.
 *
 * Every function here takes any node (a session stands for its document
 * node, also as a child or reference argument). The DOM's exceptions are
 * mapped as listed; a call that fails changes nothing (a fragment's children
 * are all checked before any moves).
 * A node put into a tree stops being free-standing, wherever it came from.
 * @{
 */

/**
 * @brief Sets the namespace prefix of an element or attribute.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param prefix    [string in] the new prefix; "" or NULL removes it.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK               set.
 * @retval DZ_E_SET_PREFIX_NAME @p node is not a usable node.
 * @retval DZ_DOM_NAMESPACE    the node is not an element or attribute, has
 *                             no namespace URI, the prefix is reserved
 *                             for another namespace ("xml", "xmlns"), the
 *                             node's namespace is reserved for another
 *                             prefix (the XML namespace keeps "xml", the
 *                             xmlns namespace "xmlns"), an element would get
 *                             "xmlns", or an attribute would get the name of
 *                             another attribute of its element.
 * @retval DZ_E_FAILURE        any other DOM exception (a prefix that is not
 *                             an XML name, a read-only node), or an
 *                             unexpected failure.
 */
int32_t ZEPSetPrefixName(uint64_t node, int32_t reserved, HostString *prefix);

/**
 * @brief Sets a node's value.
 *
 * Sets the text of a text node, CDATA section or comment, the data of a
 * processing instruction, the value of an attribute (whose old child nodes
 * are released: their handles become stale). On other node types it has no
 * effect.
 *
 * @param node      [handle] any node.
 * @param reserved  [reserved] ignored.
 * @param value     [string in] the new value.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          set.
 * @retval DZ_E_SET_NODE_VALUE            @p node is not a usable node.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the node is read-only (inside an
 *                                        entity or entity reference).
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPSetNodeValue(uint64_t node, int32_t reserved, HostString *value);

/**
 * @brief Reads the text content of a node and its descendants.
 *
 * The text of all text and CDATA-section descendants of an element,
 * fragment or document, concatenated (for a document: its element's; "" when
 * it has none); the value of other nodes.
 *
 * @param node  [handle] any node.
 * @param text  [string out] receives the text.
 *
 * @par Outputs
 * - success: `*text` holds the text, or is NULL when the DOM gives none.
 * - failure: `*text` is freed and NULL.
 *
 * @retval DZ_OK                          read.
 * @retval DZ_E_GET_TEXT                  @p node is not a usable node.
 * @retval DZ_DOM_DOMSTRING_SIZE          the text is too long for the DOM.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the DOM raised
 *                                        NO_MODIFICATION_ALLOWED_ERR.
 * @retval DZ_E_FAILURE                   @p text is NULL, any other DOM
 *                                        exception, or an unexpected failure.
 * @retval >0                             the host runtime could not store
 *                                        the text.
 *
 * @par Ownership
 * The host frees `*text`.
 */
int32_t ZEPGetText(uint64_t node, HostString *text);

/**
 * @brief Sets the text content of a node.
 *
 * On an element or fragment the children are replaced by one text node
 * holding the text, or by nothing when the text is empty (the old children
 * are detached and stay with the document; their handles keep naming them). On an attribute the value is
 * set (its old children are released: their handles become stale). On
 * character data and processing instructions the data is set. On documents,
 * document types and notations it has no effect.
 *
 * @param node  [handle] any node.
 * @param text  [string in] the new text.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          set.
 * @retval DZ_E_SET_TEXT                  @p node is not a usable node.
 * @retval DZ_DOM_DOMSTRING_SIZE          the DOM raised DOMSTRING_SIZE_ERR.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the node is read-only.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPSetText(uint64_t node, HostString *text);

/**
 * @brief Appends a node as the last child of another.
 *
 * A child already in a tree is moved (also a document's own element or
 * document type, within the document); a fragment's children are moved and
 * the fragment stays empty. A document takes no text.
 *
 * @param parent  [handle] the new parent.
 * @param child   [handle] the node to append.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          appended.
 * @retval DZ_E_APPEND_CHILD_PARENT       @p parent is not a usable node.
 * @retval DZ_E_APPEND_CHILD_CHILD        @p child is not a usable node, or is
 *                                        @p parent itself.
 * @retval DZ_DOM_HIERARCHY_REQUEST       @p parent may not hold @p child, or
 *                                        one of a fragment's children (an
 *                                        ancestor of the parent, a second
 *                                        document element, text in a
 *                                        document, an attribute ...); nothing
 *                                        moved.
 * @retval DZ_DOM_WRONG_DOCUMENT          @p child belongs to another document.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED @p parent is read-only.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 *
 * @par Ownership
 * A free-standing @p child now belongs to the tree: closing its handle no
 * longer releases it.
 */
int32_t ZEPAppendChild(uint64_t parent, uint64_t child);

/**
 * @brief Inserts a node before a child of another.
 *
 * Note the order: the reference child comes before the new child. A
 * reference that is not a usable node (0, say) counts as none, and the new
 * child is appended. What a document may hold is checked as for
 * ZEPAppendChild(), before anything moves.
 *
 * @param parent          [handle] the new parent.
 * @param referenceChild  [handle] the child of @p parent to insert before, or
 *                        0 to append.
 * @param newChild        [handle] the node to insert.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          inserted.
 * @retval DZ_E_INSERT_BEFORE_PARENT      @p parent is not a usable node.
 * @retval DZ_E_INSERT_BEFORE_CHILD       @p newChild is not a usable node.
 * @retval DZ_DOM_HIERARCHY_REQUEST       @p parent may not hold @p newChild
 *                                        (also when they are the same node).
 * @retval DZ_DOM_WRONG_DOCUMENT          @p newChild belongs to another
 *                                        document.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED @p parent is read-only.
 * @retval DZ_DOM_NOT_FOUND               @p referenceChild is not a child of
 *                                        @p parent.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 *
 * @par Ownership
 * A free-standing @p newChild now belongs to the tree.
 */
int32_t ZEPInsertBefore(uint64_t parent, uint64_t referenceChild, uint64_t newChild);

/**
 * @brief Replaces a child of a node by another node.
 *
 * Note the order: the new child comes before the old one. A child replaced
 * by itself stays where it is. What a document may hold is checked as for
 * ZEPAppendChild(), counting without the old child, before anything moves.
 *
 * @param parent    [handle] the parent.
 * @param newChild  [handle] the node to put in.
 * @param oldChild  [handle] the child of @p parent to take out.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          replaced.
 * @retval DZ_E_REPLACE_CHILD_PARENT      @p parent is not a usable node.
 * @retval DZ_E_REPLACE_CHILD_NEW         @p newChild is not a usable node.
 * @retval DZ_E_REPLACE_CHILD_OLD         @p oldChild is not a usable node.
 * @retval DZ_DOM_HIERARCHY_REQUEST       @p parent may not hold @p newChild
 *                                        (also when they are the same node).
 * @retval DZ_DOM_WRONG_DOCUMENT          @p newChild belongs to another
 *                                        document.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED @p parent is read-only.
 * @retval DZ_DOM_NOT_FOUND               @p oldChild is not a child of
 *                                        @p parent.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 *
 * @par Ownership
 * A free-standing @p newChild now belongs to the tree. @p oldChild becomes
 * free-standing: closing the host's handle of it releases it.
 */
int32_t ZEPReplaceChild(uint64_t parent, uint64_t newChild, uint64_t oldChild);

/**
 * @brief Removes a child from a node.
 *
 * The call takes the place of one close of @p child: it drops one reference
 * of that handle. When that was the last reference, the child is released
 * with its subtree and every handle into it becomes stale; with references
 * left, the handle keeps naming the detached child, which stays with its
 * document.
 *
 * @param parent  [handle] the parent.
 * @param child   [handle] the child to remove.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          removed.
 * @retval DZ_E_REMOVE_CHILD_PARENT       @p parent is not a usable node.
 * @retval DZ_E_REMOVE_CHILD_CHILD        @p child is not a usable node.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED @p parent is read-only.
 * @retval DZ_DOM_NOT_FOUND               @p child is not a child of @p parent.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 *
 * @par Ownership
 * On success the host has one reference of @p child fewer: do not close it
 * for the reference this call consumed.
 */
int32_t ZEPRemoveChild(uint64_t parent, uint64_t child);

/** @} */

/* ---- Leaf node accessors ------------------------------------------------- */
/**
 * @defgroup leaf Leaf node accessors
 * @brief Attributes, text, processing instructions, entities, document types,
 * character data and notations.
 *
 * Each function takes a node of one DOM interface, named at its first
 * argument; any other node, and a session, is refused with the function's
 * own code. Offsets and counts of character data count UTF-16 units of the
 * DOM's text (a character outside the Basic Multilingual Plane counts two).
 * @{
 */

/**
 * @brief Tells whether an attribute was given in the document (rather than
 * defaulted from a DTD).
 *
 * @param attr       [handle] an attribute.
 * @param reserved   [reserved] ignored.
 * @param specified  [flag out] receives 1 when given, 0 when defaulted.
 *
 * @par Outputs
 * - success: `*specified` holds the answer.
 * - failure: `*specified` is 0.
 *
 * @retval DZ_OK              answered.
 * @retval DZ_E_GET_SPECIFIED @p attr is not a usable attribute.
 * @retval DZ_E_FAILURE       @p specified is NULL, or an unexpected failure.
 */
int32_t ZEPGetSpecified(uint64_t attr, int32_t reserved, uint8_t *specified);

/**
 * @brief Reads an attribute's qualified name.
 *
 * @param attr      [handle] an attribute.
 * @param reserved  [reserved] ignored.
 * @param name      [string out] receives the name.
 *
 * @par Outputs
 * - success: `*name` holds the name.
 * - failure: `*name` is freed and NULL.
 *
 * @retval DZ_OK         read.
 * @retval DZ_E_NAME     @p attr is not a usable attribute.
 * @retval DZ_E_FAILURE  @p name is NULL, or an unexpected failure.
 * @retval >0            the host runtime could not store the name.
 *
 * @par Ownership
 * The host frees `*name`.
 */
int32_t ZEPName(uint64_t attr, int32_t reserved, HostString *name);

/**
 * @brief Reads an attribute's value.
 *
 * @param attr      [handle] an attribute.
 * @param reserved  [reserved] ignored.
 * @param value     [string out] receives the value.
 *
 * @par Outputs
 * - success: `*value` holds the value (entity references expanded).
 * - failure: `*value` is freed and NULL.
 *
 * @retval DZ_OK                read.
 * @retval DZ_E_GET_ATTR_VALUE  @p attr is not a usable attribute.
 * @retval DZ_E_FAILURE         @p value is NULL, or an unexpected failure.
 * @retval >0                   the host runtime could not store the value.
 *
 * @par Ownership
 * The host frees `*value`.
 */
int32_t ZEPGetAttrValue(uint64_t attr, int32_t reserved, HostString *value);

/**
 * @brief Sets an attribute's value.
 *
 * The attribute's old child nodes are released: their handles become stale.
 *
 * @param attr      [handle] an attribute.
 * @param reserved  [reserved] ignored.
 * @param value     [string in] the new value, taken literally.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          set.
 * @retval DZ_E_SET_ATTR_VALUE            @p attr is not a usable attribute.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the attribute is read-only.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPSetAttrValue(uint64_t attr, int32_t reserved, HostString *value);

/**
 * @brief Gets the element an attribute belongs to.
 *
 * @param attr      [handle] an attribute.
 * @param reserved  [reserved] ignored.
 * @param element   [handle out] receives the element's handle.
 *
 * @par Outputs
 * - success: `*element` holds the handle, or 0 when the attribute belongs to
 *   no element.
 * - failure: `*element` is 0.
 *
 * @retval DZ_OK               got (also for an attribute of no element).
 * @retval DZ_E_OWNER_ELEMENT  @p attr is not a usable attribute.
 * @retval DZ_E_FAILURE        @p element is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPOwnerElement(uint64_t attr, int32_t reserved, uint64_t *element);

/**
 * @brief Splits a text node in two at an offset.
 *
 * The node keeps the text before @p offset; a new text node holding the rest
 * follows it in its parent (or has no parent when the node has none).
 *
 * @param text     [handle] a text node (or CDATA section).
 * @param offset   [offset in] where to split, in UTF-16 units.
 * @param newText  [handle out] receives the new node's handle.
 *
 * @par Outputs
 * - success: `*newText` holds the new node's handle.
 * - failure: `*newText` is 0.
 *
 * @retval DZ_OK                          split.
 * @retval DZ_E_SPLIT_TEXT                @p text is not a usable text node.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the node is read-only.
 * @retval DZ_DOM_INDEX_SIZE              @p offset is past the end of the text.
 * @retval DZ_E_FAILURE                   @p newText is NULL, any other DOM
 *                                        exception, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(). The new node stays with its
 * document; closing its handle releases nothing.
 */
int32_t ZEPSplitText(uint64_t text, uint32_t offset, uint64_t *newText);

/**
 * @brief Reads the target of a processing instruction.
 *
 * @param pi        [handle] a processing instruction.
 * @param reserved  [reserved] ignored.
 * @param target    [string out] receives the target.
 *
 * @par Outputs
 * - success: `*target` holds the target.
 * - failure: `*target` is freed and NULL.
 *
 * @retval DZ_OK            read.
 * @retval DZ_E_GET_TARGET  @p pi is not a usable processing instruction.
 * @retval DZ_E_FAILURE     @p target is NULL, or an unexpected failure.
 * @retval >0               the host runtime could not store the target.
 *
 * @par Ownership
 * The host frees `*target`.
 */
int32_t ZEPGetTarget(uint64_t pi, int32_t reserved, HostString *target);

/**
 * @brief Reads the data of a processing instruction.
 *
 * @param pi        [handle] a processing instruction.
 * @param reserved  [reserved] ignored.
 * @param data      [string out] receives the data.
 *
 * @par Outputs
 * - success: `*data` holds the data.
 * - failure: `*data` is freed and NULL.
 *
 * @retval DZ_OK                          read.
 * @retval DZ_E_GET_DATA                  @p pi is not a usable processing
 *                                        instruction.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the DOM raised
 *                                        NO_MODIFICATION_ALLOWED_ERR.
 * @retval DZ_E_FAILURE                   @p data is NULL, any other DOM
 *                                        exception, or an unexpected failure.
 * @retval >0                             the host runtime could not store
 *                                        the data.
 *
 * @par Ownership
 * The host frees `*data`.
 */
int32_t ZEPGetData(uint64_t pi, int32_t reserved, HostString *data);

/**
 * @brief Sets the data of a processing instruction.
 *
 * @param pi        [handle] a processing instruction.
 * @param reserved  [reserved] ignored.
 * @param data      [string in] the new data.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          set.
 * @retval DZ_E_SET_DATA                  @p pi is not a usable processing
 *                                        instruction.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the node is read-only.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPSetData(uint64_t pi, int32_t reserved, HostString *data);

/**
 * @brief Reads the public identifier of an entity.
 *
 * @param entity    [handle] an entity (from a document type's entity map).
 * @param reserved  [reserved] ignored.
 * @param publicId  [string out] receives the public identifier.
 *
 * @par Outputs
 * - success: `*publicId` holds it, or is NULL when the entity has none.
 * - failure: `*publicId` is freed and NULL.
 *
 * @retval DZ_OK                      read.
 * @retval DZ_E_GET_ENTITY_PUBLIC_ID  @p entity is not a usable entity.
 * @retval DZ_E_FAILURE               @p publicId is NULL, or an unexpected
 *                                    failure.
 * @retval >0                         the host runtime could not store it.
 *
 * @par Ownership
 * The host frees `*publicId`.
 */
int32_t ZEPGetEntityPublicId(uint64_t entity, int32_t reserved, HostString *publicId);

/**
 * @brief Reads the system identifier of an entity.
 *
 * @param entity    [handle] an entity.
 * @param reserved  [reserved] ignored.
 * @param systemId  [string out] receives the system identifier.
 *
 * @par Outputs
 * - success: `*systemId` holds it, or is NULL when the entity has none (an
 *   internal entity).
 * - failure: `*systemId` is freed and NULL.
 *
 * @retval DZ_OK                      read.
 * @retval DZ_E_GET_ENTITY_SYSTEM_ID  @p entity is not a usable entity.
 * @retval DZ_E_FAILURE               @p systemId is NULL, or an unexpected
 *                                    failure.
 * @retval >0                         the host runtime could not store it.
 *
 * @par Ownership
 * The host frees `*systemId`.
 */
int32_t ZEPGetEntitySystemId(uint64_t entity, int32_t reserved, HostString *systemId);

/**
 * @brief Reads the notation name of an unparsed entity.
 *
 * @param entity        [handle] an entity.
 * @param reserved      [reserved] ignored.
 * @param notationName  [string out] receives the notation's name.
 *
 * @par Outputs
 * - success: `*notationName` holds it, or is NULL for a parsed entity.
 * - failure: `*notationName` is freed and NULL.
 *
 * @retval DZ_OK                   read.
 * @retval DZ_E_GET_NOTATION_NAME  @p entity is not a usable entity.
 * @retval DZ_E_FAILURE            @p notationName is NULL, or an unexpected
 *                                 failure.
 * @retval >0                      the host runtime could not store it.
 *
 * @par Ownership
 * The host frees `*notationName`.
 */
int32_t ZEPGetNotationName(uint64_t entity, int32_t reserved, HostString *notationName);

/**
 * @brief Reads the name of a document type (the document element's name).
 *
 * @param docType   [handle] a document type (ZEPGetDocType()).
 * @param reserved  [reserved] ignored.
 * @param name      [string out] receives the name.
 *
 * @par Outputs
 * - success: `*name` holds the name.
 * - failure: `*name` is freed and NULL.
 *
 * @retval DZ_OK          read.
 * @retval DZ_E_GET_NAME  @p docType is not a usable document type.
 * @retval DZ_E_FAILURE   @p name is NULL, or an unexpected failure.
 * @retval >0             the host runtime could not store the name.
 *
 * @par Ownership
 * The host frees `*name`.
 */
int32_t ZEPGetName(uint64_t docType, int32_t reserved, HostString *name);

/**
 * @brief Gets the map of the general entities a document type declares.
 *
 * @param docType   [handle] a document type.
 * @param reserved  [reserved] ignored.
 * @param map       [handle out] receives the named node map's handle.
 *
 * @par Outputs
 * - success: `*map` holds the handle, or 0 when there is no map.
 * - failure: `*map` is 0.
 *
 * @retval DZ_OK              got.
 * @retval DZ_E_GET_ENTITIES  @p docType is not a usable document type.
 * @retval DZ_E_FAILURE       @p map is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNamedNodeMapClose(). The map belongs to the
 * document type.
 */
int32_t ZEPGetEntities(uint64_t docType, int32_t reserved, uint64_t *map);

/**
 * @brief Gets the map of the notations a document type declares.
 *
 * @param docType   [handle] a document type.
 * @param reserved  [reserved] ignored.
 * @param map       [handle out] receives the named node map's handle.
 *
 * @par Outputs
 * - success: `*map` holds the handle, or 0 when there is no map.
 * - failure: `*map` is 0.
 *
 * @retval DZ_OK               got.
 * @retval DZ_E_GET_NOTATIONS  @p docType is not a usable document type.
 * @retval DZ_E_FAILURE        @p map is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNamedNodeMapClose(). The map belongs to the
 * document type.
 */
int32_t ZEPGetNotations(uint64_t docType, int32_t reserved, uint64_t *map);

/**
 * @brief Reads the public identifier of a document type.
 *
 * @param docType   [handle] a document type.
 * @param reserved  [reserved] ignored.
 * @param publicId  [string out] receives the public identifier.
 *
 * @par Outputs
 * - success: `*publicId` holds it, or is NULL when there is none.
 * - failure: `*publicId` is freed and NULL.
 *
 * @retval DZ_OK                        read.
 * @retval DZ_E_GET_DOC_TYPE_PUBLIC_ID  @p docType is not a usable document
 *                                      type.
 * @retval DZ_E_FAILURE                 @p publicId is NULL, or an unexpected
 *                                      failure.
 * @retval >0                           the host runtime could not store it.
 *
 * @par Ownership
 * The host frees `*publicId`.
 */
int32_t ZEPGetDocTypePublicID(uint64_t docType, int32_t reserved, HostString *publicId);

/**
 * @brief Reads the system identifier of a document type.
 *
 * @param docType   [handle] a document type.
 * @param reserved  [reserved] ignored.
 * @param systemId  [string out] receives the system identifier.
 *
 * @par Outputs
 * - success: `*systemId` holds it, or is NULL when there is none.
 * - failure: `*systemId` is freed and NULL.
 *
 * @retval DZ_OK                        read.
 * @retval DZ_E_GET_DOC_TYPE_SYSTEM_ID  @p docType is not a usable document
 *                                      type.
 * @retval DZ_E_FAILURE                 @p systemId is NULL, or an unexpected
 *                                      failure.
 * @retval >0                           the host runtime could not store it.
 *
 * @par Ownership
 * The host frees `*systemId`.
 */
int32_t ZEPGetDocTypeSystemID(uint64_t docType, int32_t reserved, HostString *systemId);

/**
 * @brief Reads the internal subset of a document type.
 *
 * @param docType   [handle] a document type.
 * @param reserved  [reserved] ignored.
 * @param subset    [string out] receives the declarations between the
 *                  brackets of the DOCTYPE, as text.
 *
 * @par Outputs
 * - success: `*subset` holds the text, or is NULL when there is none.
 * - failure: `*subset` is freed and NULL.
 *
 * @retval DZ_OK                     read.
 * @retval DZ_E_GET_INTERNAL_SUBSET  @p docType is not a usable document type.
 * @retval DZ_E_FAILURE              @p subset is NULL, or an unexpected
 *                                   failure.
 * @retval >0                        the host runtime could not store it.
 *
 * @par Ownership
 * The host frees `*subset`.
 */
int32_t ZEPGetInternalSubset(uint64_t docType, int32_t reserved, HostString *subset);

/**
 * @brief Reads the data of a text node, CDATA section or comment.
 *
 * @param node      [handle] character data: a text node, CDATA section or
 *                  comment.
 * @param reserved  [reserved] ignored.
 * @param data      [string out] receives the data.
 *
 * @par Outputs
 * - success: `*data` holds the data.
 * - @p node rejected: `*data` is left as it was (unlike most functions).
 * - other failures: `*data` is freed and NULL.
 *
 * @retval DZ_OK                          read.
 * @retval DZ_E_GET_CHARACTER_DATA_DATA   @p node is not usable character data.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the DOM raised
 *                                        NO_MODIFICATION_ALLOWED_ERR.
 * @retval DZ_E_FAILURE                   @p data is NULL, any other DOM
 *                                        exception, or an unexpected failure.
 * @retval >0                             the host runtime could not store
 *                                        the data.
 *
 * @par Ownership
 * The host frees `*data`.
 */
int32_t ZEPGetCharacterDataData(uint64_t node, int32_t reserved, HostString *data);

/**
 * @brief Sets the data of a text node, CDATA section or comment.
 *
 * @param node      [handle] character data.
 * @param reserved  [reserved] ignored.
 * @param data      [string in] the new data.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          set.
 * @retval DZ_E_SET_CHARACTER_DATA_DATA   @p node is not usable character data.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the node is read-only.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPSetCharacterDataData(uint64_t node, int32_t reserved, HostString *data);

/**
 * @brief Reads the length of a text node, CDATA section or comment.
 *
 * @param node      [handle] character data.
 * @param reserved  [reserved] ignored.
 * @param length    [int out] receives the length in UTF-16 units.
 *
 * @par Outputs
 * - success: `*length` holds the length.
 * - failure: `*length` is 0.
 *
 * @retval DZ_OK                           read.
 * @retval DZ_E_GET_CHARACTER_DATA_LENGTH  @p node is not usable character
 *                                         data.
 * @retval DZ_E_FAILURE                    @p length is NULL, or an unexpected
 *                                         failure.
 */
int32_t ZEPGetCharacterDataLength(uint64_t node, int32_t reserved, int32_t *length);

/**
 * @brief Reads part of the data of a text node, CDATA section or comment.
 *
 * @param node    [handle] character data.
 * @param offset  [offset in] where the part starts, in UTF-16 units.
 * @param count   [offset in] how many UTF-16 units to read; a count past the
 *                end reads to the end.
 * @param data    [string out] receives the part.
 *
 * @par Outputs
 * - success: `*data` holds the part.
 * - failure: `*data` is freed and NULL.
 *
 * @retval DZ_OK                    read.
 * @retval DZ_E_GET_SUBSTRING_DATA  @p node is not usable character data.
 * @retval DZ_DOM_INDEX_SIZE        @p offset is past the end of the data.
 * @retval DZ_E_FAILURE             @p data is NULL, any other DOM exception,
 *                                  or an unexpected failure.
 * @retval >0                       the host runtime could not store the part.
 *
 * @par Ownership
 * The host frees `*data`.
 */
int32_t ZEPGetSubstringData(uint64_t node, uint32_t offset, uint32_t count, HostString *data);

/**
 * @brief Appends text to the data of a text node, CDATA section or comment.
 *
 * @param node  [handle] character data.
 * @param data  [string in] the text to append.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          appended.
 * @retval DZ_E_APPEND_DATA               @p node is not usable character data.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the node is read-only.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPAppendData(uint64_t node, HostString *data);

/**
 * @brief Inserts text into the data of a text node, CDATA section or comment.
 *
 * @param node    [handle] character data.
 * @param offset  [offset in] where to insert, in UTF-16 units.
 * @param data    [string in] the text to insert.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          inserted.
 * @retval DZ_E_INSERT_DATA               @p node is not usable character data.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the node is read-only.
 * @retval DZ_DOM_INDEX_SIZE              @p offset is past the end of the data.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPInsertData(uint64_t node, uint32_t offset, HostString *data);

/**
 * @brief Deletes part of the data of a text node, CDATA section or comment.
 *
 * @param node    [handle] character data.
 * @param offset  [offset in] where the part starts, in UTF-16 units.
 * @param count   [offset in] how many UTF-16 units to delete; a count past
 *                the end deletes to the end.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          deleted.
 * @retval DZ_E_DELETE_DATA               @p node is not usable character data.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the node is read-only.
 * @retval DZ_DOM_INDEX_SIZE              @p offset is past the end of the data.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPDeleteData(uint64_t node, uint32_t offset, uint32_t count);

/**
 * @brief Replaces part of the data of a text node, CDATA section or comment.
 *
 * @param node    [handle] character data.
 * @param offset  [offset in] where the part starts, in UTF-16 units.
 * @param count   [offset in] how many UTF-16 units to replace; a count past
 *                the end replaces to the end.
 * @param data    [string in] the text to put in their place.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          replaced.
 * @retval DZ_E_REPLACE_DATA              @p node is not usable character data.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the node is read-only.
 * @retval DZ_DOM_INDEX_SIZE              @p offset is past the end of the data.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPReplaceData(uint64_t node, uint32_t offset, uint32_t count, HostString *data);

/**
 * @brief Reads the public identifier of a notation.
 *
 * @param notation  [handle] a notation (from a document type's notation map).
 * @param reserved  [reserved] ignored.
 * @param publicId  [string out] receives the public identifier.
 *
 * @par Outputs
 * - success: `*publicId` holds it, or is NULL when there is none.
 * - failure: `*publicId` is freed and NULL.
 *
 * @retval DZ_OK                        read.
 * @retval DZ_E_GET_NOTATION_PUBLIC_ID  @p notation is not a usable notation.
 * @retval DZ_E_FAILURE                 @p publicId is NULL, or an unexpected
 *                                      failure.
 * @retval >0                           the host runtime could not store it.
 *
 * @par Ownership
 * The host frees `*publicId`.
 */
int32_t ZEPGetNotationPublicID(uint64_t notation, int32_t reserved, HostString *publicId);

/**
 * @brief Reads the system identifier of a notation.
 *
 * @param notation  [handle] a notation.
 * @param reserved  [reserved] ignored.
 * @param systemId  [string out] receives the system identifier.
 *
 * @par Outputs
 * - success: `*systemId` holds it, or is NULL when there is none.
 * - failure: `*systemId` is freed and NULL.
 *
 * @retval DZ_OK                        read.
 * @retval DZ_E_GET_NOTATION_SYSTEM_ID  @p notation is not a usable notation.
 * @retval DZ_E_FAILURE                 @p systemId is NULL, or an unexpected
 *                                      failure.
 * @retval >0                           the host runtime could not store it.
 *
 * @par Ownership
 * The host frees `*systemId`.
 */
int32_t ZEPGetNotationSystemID(uint64_t notation, int32_t reserved, HostString *systemId);

/** @} */

/* ---- Document factories and queries ------------------------------------- */
/**
 * @defgroup factories Document factories and queries
 * @brief Making new nodes for a session's document, and finding elements in it.
 *
 * The first argument must be a session; it stands for the document it holds
 * at the time of the call (a document node reached through navigation is
 * not a session and is refused). Every node made here, and every copy
 * ZEPImportNode() makes, is free-standing (see @ref ownership): it belongs to
 * the document but to no tree until it is put into one, and closing its
 * handle before then releases it. Queries hand out nodes of the tree, which
 * closing does not release.
 * @{
 */

/**
 * @brief Gets the document element (the root element) of a session's document.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param element   [handle out] receives the element's handle.
 *
 * @par Outputs
 * - success: `*element` holds the handle, or 0 when the document has no
 *   element (a new session).
 * - failure: `*element` is 0.
 *
 * @retval DZ_OK                      got (also when there is none).
 * @retval DZ_E_GET_DOCUMENT_ELEMENT  @p session is not a usable session.
 * @retval DZ_E_FAILURE               @p element is NULL, or an unexpected
 *                                    failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetDocumentElement(uint64_t session, int32_t reserved, uint64_t *element);

/**
 * @brief Gets the document type node of a session's document.
 *
 * @param session   [handle] the session.
 * @param reserved  [reserved] ignored.
 * @param docType   [handle out] receives the document type's handle.
 *
 * @par Outputs
 * - success: `*docType` holds the handle, or 0 when the document has no
 *   DOCTYPE.
 * - failure: `*docType` is 0.
 *
 * @retval DZ_OK              got (also when there is none).
 * @retval DZ_E_GET_DOC_TYPE  @p session is not a usable session.
 * @retval DZ_E_FAILURE       @p docType is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetDocType(uint64_t session, int32_t reserved, uint64_t *docType);

/**
 * @brief Creates an element.
 *
 * @param session  [handle] the session.
 * @param tagName  [string in] the element's name; must not be a NULL handle.
 * @param element  [handle out] receives the new element's handle.
 *
 * @par Outputs
 * - success: `*element` holds the handle.
 * - failure: `*element` is 0.
 *
 * @retval DZ_OK                     created.
 * @retval DZ_E_CREATE_ELEMENT       @p session is not a usable session.
 * @retval DZ_E_CREATE_ELEMENT_NAME  @p tagName is NULL or holds NULL.
 * @retval DZ_DOM_INVALID_CHARACTER  @p tagName is not an XML name.
 * @retval DZ_E_FAILURE              @p element is NULL, any other DOM
 *                                   exception, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(); the element is free-standing.
 */
int32_t ZEPCreateElement(uint64_t session, HostString *tagName, uint64_t *element);

/**
 * @brief Creates an empty document fragment.
 *
 * @param session   [handle] the session.
 * @param fragment  [handle out] receives the new fragment's handle.
 *
 * @par Outputs
 * - success: `*fragment` holds the handle.
 * - failure: `*fragment` is 0.
 *
 * @retval DZ_OK                          created.
 * @retval DZ_E_CREATE_DOCUMENT_FRAGMENT  @p session is not a usable session.
 * @retval DZ_E_FAILURE                   @p fragment is NULL, or an
 *                                        unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(); the fragment is free-standing.
 */
int32_t ZEPCreateDocumentFragment(uint64_t session, uint64_t *fragment);

/**
 * @brief Creates a text node.
 *
 * @param session  [handle] the session.
 * @param data     [string in] the text.
 * @param text     [handle out] receives the new node's handle.
 *
 * @par Outputs
 * - success: `*text` holds the handle.
 * - failure: `*text` is 0.
 *
 * @retval DZ_OK                  created.
 * @retval DZ_E_CREATE_TEXT_NODE  @p session is not a usable session.
 * @retval DZ_E_FAILURE           @p text is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(); the node is free-standing.
 */
int32_t ZEPCreateTextNode(uint64_t session, HostString *data, uint64_t *text);

/**
 * @brief Creates a comment.
 *
 * @param session  [handle] the session.
 * @param data     [string in] the comment's text.
 * @param comment  [handle out] receives the new comment's handle.
 *
 * @par Outputs
 * - success: `*comment` holds the handle.
 * - failure: `*comment` is 0.
 *
 * @retval DZ_OK                created.
 * @retval DZ_E_CREATE_COMMENT  @p session is not a usable session.
 * @retval DZ_E_FAILURE         @p comment is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(); the comment is free-standing.
 */
int32_t ZEPCreateComment(uint64_t session, HostString *data, uint64_t *comment);

/**
 * @brief Creates a CDATA section.
 *
 * @param session  [handle] the session.
 * @param data     [string in] the section's text.
 * @param section  [handle out] receives the new section's handle.
 *
 * @par Outputs
 * - success: `*section` holds the handle.
 * - failure: `*section` is 0.
 *
 * @retval DZ_OK                      created.
 * @retval DZ_E_CREATE_CDATA_SECTION  @p session is not a usable session.
 * @retval DZ_DOM_NOT_SUPPORTED       the document does not support CDATA
 *                                    sections.
 * @retval DZ_E_FAILURE               @p section is NULL, any other DOM
 *                                    exception, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(); the section is free-standing.
 */
int32_t ZEPCreateCDATASection(uint64_t session, HostString *data, uint64_t *section);

/**
 * @brief Creates a processing instruction.
 *
 * @param session  [handle] the session.
 * @param target   [string in] the target; must not be a NULL handle.
 * @param data     [string in] the data; NULL reads as "".
 * @param pi       [handle out] receives the new node's handle.
 *
 * @par Outputs
 * - success: `*pi` holds the handle.
 * - failure: `*pi` is 0.
 *
 * @retval DZ_OK                     created.
 * @retval DZ_E_CREATE_PI            @p session is not a usable session.
 * @retval DZ_E_CREATE_PI_TARGET     @p target is NULL or holds NULL.
 * @retval DZ_DOM_INVALID_CHARACTER  @p target is not an XML name.
 * @retval DZ_DOM_NOT_SUPPORTED      the document does not support processing
 *                                   instructions.
 * @retval DZ_E_FAILURE              @p pi is NULL, any other DOM exception, or
 *                                   an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(); the node is free-standing.
 */
int32_t ZEPCreateProcessingInstruction(uint64_t session, HostString *target, HostString *data, uint64_t *pi);

/**
 * @brief Creates an attribute.
 *
 * The function has one code for both of its rejections.
 *
 * @param session  [handle] the session.
 * @param name     [string in] the attribute's name; must not be a NULL handle.
 * @param attr     [handle out] receives the new attribute's handle.
 *
 * @par Outputs
 * - success: `*attr` holds the handle.
 * - failure: `*attr` is 0.
 *
 * @retval DZ_OK                     created.
 * @retval DZ_E_CREATE_ATTRIBUTE     @p session is not a usable session, or
 *                                   @p name is NULL or holds NULL.
 * @retval DZ_DOM_INVALID_CHARACTER  @p name is not an XML name.
 * @retval DZ_E_FAILURE              @p attr is NULL, any other DOM exception,
 *                                   or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(); the attribute is free-standing until
 * set on an element (ZEPSetAttributeNode()).
 */
int32_t ZEPCreateAttribute(uint64_t session, HostString *name, uint64_t *attr);

/**
 * @brief Creates an entity reference.
 *
 * @param session    [handle] the session.
 * @param name       [string in] the entity's name; must not be a NULL handle.
 * @param reference  [handle out] receives the new node's handle.
 *
 * @par Outputs
 * - success: `*reference` holds the handle.
 * - failure: `*reference` is 0.
 *
 * @retval DZ_OK                         created.
 * @retval DZ_E_CREATE_ENTITY_REFERENCE  @p session is not a usable session.
 * @retval DZ_E_CREATE_ATTRIBUTE         @p name is NULL or holds NULL (the
 *                                       code is shared with
 *                                       ZEPCreateAttribute()).
 * @retval DZ_DOM_INVALID_CHARACTER      @p name is not an XML name.
 * @retval DZ_DOM_NOT_SUPPORTED          the document does not support entity
 *                                       references.
 * @retval DZ_E_FAILURE                  @p reference is NULL, any other DOM
 *                                       exception, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(); the node is free-standing.
 */
int32_t ZEPCreateEntityReference(uint64_t session, HostString *name, uint64_t *reference);

/**
 * @brief Lists the elements of a given name in a session's document, in a
 * host array.
 *
 * A snapshot, in document order.
 *
 * @param session   [handle] the session.
 * @param tagName   [string in] the name to match; "*" matches every element.
 * @param elements  [array out] receives one new handle per element (count 0
 *                  when none matches).
 *
 * @par Outputs
 * - success: `*elements` holds the handles.
 * - @p session rejected: `*elements` is freed and NULL.
 * - the block could not be had: `*elements` keeps what it held.
 *
 * @retval DZ_OK                          listed.
 * @retval DZ_E_GET_ELEMENTS_BY_TAG_NAME  @p session is not a usable session.
 * @retval DZ_E_FAILURE                   @p elements is NULL, the host runtime
 *                                        could not supply the array, or an
 *                                        unexpected failure.
 *
 * @par Ownership
 * The host frees the array and closes each handle in it with ZEPNodeClose().
 */
int32_t ZEPGetElementsByTagName(uint64_t session, HostString *tagName, HostArray *elements);

/**
 * @brief Gets the live list of the elements of a given name in a session's
 * document.
 *
 * @param session  [handle] the session.
 * @param tagName  [string in] the name to match; "*" matches every element.
 * @param list     [handle out] receives the node list's handle.
 *
 * @par Outputs
 * - success: `*list` holds the handle.
 * - failure: `*list` is 0.
 *
 * @retval DZ_OK                          got.
 * @retval DZ_E_GET_ELEMENTS_BY_TAG_NAME  @p session is not a usable session.
 * @retval DZ_E_FAILURE                   @p list is NULL, or an unexpected
 *                                        failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeListClose(). The list belongs to the
 * document: when a load replaces the document the handle becomes stale.
 */
int32_t ZEPGetElementsByTagNameList(uint64_t session, HostString *tagName, uint64_t *list);

/**
 * @brief Copies a node of any document into a session's document.
 *
 * The source is left as it was. Documents and document types cannot be
 * imported.
 *
 * @param session  [handle] the session whose document receives the copy.
 * @param node     [handle] the node to copy; a session stands for its
 *                 document node.
 * @param deep     [flag in] non-zero copies the subtree too.
 * @param copy     [handle out] receives the copy's handle.
 *
 * @par Outputs
 * - success: `*copy` holds the handle.
 * - failure: `*copy` is 0.
 *
 * @retval DZ_OK                      copied.
 * @retval DZ_E_INSERT_BEFORE_PARENT  @p session is not a usable session (the
 *                                    code is shared with ZEPInsertBefore()).
 * @retval DZ_E_INSERT_BEFORE_CHILD   @p node is not a usable node.
 * @retval DZ_DOM_NOT_SUPPORTED       the node's type cannot be imported.
 * @retval DZ_E_FAILURE               @p copy is NULL, any other DOM exception,
 *                                    or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(); the copy is free-standing.
 */
int32_t ZEPImportNode(uint64_t session, uint64_t node, uint8_t deep, uint64_t *copy);

/**
 * @brief Creates an element with a namespace.
 *
 * @param session        [handle] the session.
 * @param namespaceURI   [string in] the namespace URI; "" for none; must not
 *                       be a NULL handle.
 * @param qualifiedName  [string in] the name, with or without a prefix; must
 *                       not be a NULL handle.
 * @param element        [handle out] receives the new element's handle.
 *
 * @par Outputs
 * - success: `*element` holds the handle.
 * - failure: `*element` is 0.
 *
 * @retval DZ_OK                        created.
 * @retval DZ_E_CREATE_ELEMENT_NS       @p session is not a usable session.
 * @retval DZ_E_CREATE_ELEMENT_NS_NAME  @p namespaceURI or @p qualifiedName is
 *                                      NULL or holds NULL.
 * @retval DZ_DOM_INVALID_CHARACTER     @p qualifiedName is not an XML name.
 * @retval DZ_DOM_NAMESPACE             @p qualifiedName is malformed, or has
 *                                      a prefix without a namespace URI, or
 *                                      the prefix "xml" with another URI, or
 *                                      the XML namespace without the prefix
 *                                      "xml"; or the name or its prefix is
 *                                      "xmlns", or the namespace is the
 *                                      xmlns namespace (no element can be
 *                                      written so).
 * @retval DZ_DOM_NOT_SUPPORTED         the document does not support
 *                                      namespaces.
 * @retval DZ_E_FAILURE                 @p element is NULL, any other DOM
 *                                      exception, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(); the element is free-standing.
 */
int32_t ZEPCreateElementNS(uint64_t session, HostString *namespaceURI, HostString *qualifiedName, uint64_t *element);

/**
 * @brief Creates an attribute with a namespace.
 *
 * @param session        [handle] the session.
 * @param namespaceURI   [string in] the namespace URI; "" for none; must not
 *                       be a NULL handle.
 * @param qualifiedName  [string in] the name, with or without a prefix; must
 *                       not be a NULL handle.
 * @param attr           [handle out] receives the new attribute's handle.
 *
 * @par Outputs
 * - success: `*attr` holds the handle.
 * - failure: `*attr` is 0.
 *
 * @retval DZ_OK                          created.
 * @retval DZ_E_CREATE_ATTRIBUTE_NS       @p session is not a usable session.
 * @retval DZ_E_CREATE_ATTRIBUTE_NS_NAME  @p namespaceURI or @p qualifiedName
 *                                        is NULL or holds NULL.
 * @retval DZ_DOM_INVALID_CHARACTER       @p qualifiedName is not an XML name.
 * @retval DZ_DOM_NAMESPACE               @p qualifiedName is malformed, has a
 *                                        prefix without a namespace URI, or
 *                                        uses "xml" or "xmlns" with another
 *                                        URI; or the XML namespace comes
 *                                        without the prefix "xml", or the
 *                                        xmlns namespace with a name that
 *                                        is not "xmlns" or "xmlns:...".
 * @retval DZ_DOM_NOT_SUPPORTED           the document does not support
 *                                        namespaces.
 * @retval DZ_E_FAILURE                   @p attr is NULL, any other DOM
 *                                        exception, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose(); the attribute is free-standing until
 * set on an element (ZEPSetAttributeNodeNS()).
 */
int32_t ZEPCreateAttributeNS(uint64_t session, HostString *namespaceURI, HostString *qualifiedName, uint64_t *attr);

/**
 * @brief Gets the live list of the elements of a given namespace and local
 * name in a session's document.
 *
 * @param session       [handle] the session.
 * @param namespaceURI  [string in] the namespace URI to match; "*" matches
 *                      any.
 * @param localName     [string in] the local name to match; "*" matches any.
 * @param list          [handle out] receives the node list's handle.
 *
 * @par Outputs
 * - success: `*list` holds the handle.
 * - failure: `*list` is 0.
 *
 * @retval DZ_OK                             got.
 * @retval DZ_E_GET_ELEMENTS_BY_TAG_NAME_NS  @p session is not a usable session.
 * @retval DZ_E_FAILURE                      @p list is NULL, or an unexpected
 *                                           failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeListClose(). The list belongs to the
 * document.
 */
int32_t ZEPGetElementsByTagNameNS(uint64_t session, HostString *namespaceURI, HostString *localName, uint64_t *list);

/**
 * @brief Lists the elements of a given namespace and local name in a
 * session's document, in a host array.
 *
 * A snapshot, in document order. Shares its code with
 * ZEPGetElementsByTagName().
 *
 * @param session       [handle] the session.
 * @param namespaceURI  [string in] the namespace URI to match; "*" matches
 *                      any.
 * @param localName     [string in] the local name to match; "*" matches any.
 * @param elements      [array out] receives one new handle per element.
 *
 * @par Outputs
 * - success: `*elements` holds the handles.
 * - @p session rejected: `*elements` is freed and NULL.
 * - the block could not be had: `*elements` keeps what it held.
 *
 * @retval DZ_OK                          listed.
 * @retval DZ_E_GET_ELEMENTS_BY_TAG_NAME  @p session is not a usable session.
 * @retval DZ_E_FAILURE                   @p elements is NULL, the host runtime
 *                                        could not supply the array, or an
 *                                        unexpected failure.
 *
 * @par Ownership
 * The host frees the array and closes each handle in it with ZEPNodeClose().
 */
int32_t ZEPGetElementsByTagNameNSArray(uint64_t session, HostString *namespaceURI, HostString *localName,
                                       HostArray *elements);

/**
 * @brief Finds the element with a given ID in a session's document.
 *
 * Only attributes that a DTD or schema declares of type ID count as IDs.
 *
 * @param session    [handle] the session.
 * @param elementId  [string in] the ID.
 * @param element    [handle out] receives the element's handle.
 *
 * @par Outputs
 * - success: `*element` holds the handle, or 0 when no element has that ID.
 * - failure: `*element` is 0.
 *
 * @retval DZ_OK                   searched (also when none was found).
 * @retval DZ_E_GET_ELEMENT_BY_ID  @p session is not a usable session.
 * @retval DZ_E_FAILURE            @p element is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetElementById(uint64_t session, HostString *elementId, uint64_t *element);

/** @} */

/* ---- Element attributes -------------------------------------------------- */
/**
 * @defgroup attributes Element attributes
 * @brief Reading, setting and removing an element's attributes, and searching
 * its descendants.
 *
 * The first argument must be an element (a session never is); an attribute
 * argument must be an attribute. A NULL string reads as "". Where the DOM
 * itself releases an attribute or the text nodes of an old value (removing
 * by name, setting by name), their handles become stale.
 * @{
 */

/**
 * @brief Lists the descendant elements of a given name, in a host array.
 *
 * A snapshot, in document order; the element itself is not included.
 *
 * @param element   [handle] an element.
 * @param tagName   [string in] the name to match; "*" matches every element.
 * @param elements  [array out] receives one new handle per element.
 *
 * @par Outputs
 * - success: `*elements` holds the handles.
 * - @p element rejected: `*elements` is freed and NULL.
 * - the block could not be had: `*elements` keeps what it held.
 *
 * @retval DZ_OK                                  listed.
 * @retval DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME  @p element is not a usable
 *                                                element.
 * @retval DZ_E_FAILURE                           @p elements is NULL, the host
 *                                                runtime could not supply the
 *                                                array, or an unexpected
 *                                                failure.
 *
 * @par Ownership
 * The host frees the array and closes each handle in it with ZEPNodeClose().
 */
int32_t ZEPElementGetElementsByTagNameArray(uint64_t element, HostString *tagName, HostArray *elements);

/**
 * @brief Gets the live list of the descendant elements of a given name.
 *
 * @param element  [handle] an element.
 * @param tagName  [string in] the name to match; "*" matches every element.
 * @param list     [handle out] receives the node list's handle.
 *
 * @par Outputs
 * - success: `*list` holds the handle.
 * - failure: `*list` is 0.
 *
 * @retval DZ_OK                                  got.
 * @retval DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME  @p element is not a usable
 *                                                element.
 * @retval DZ_E_FAILURE                           @p list is NULL, or an
 *                                                unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeListClose(). The list belongs to the element:
 * when the element is released the handle becomes stale.
 */
int32_t ZEPElementGetElementsByTagName(uint64_t element, HostString *tagName, uint64_t *list);

/**
 * @brief Reads an element's tag name.
 *
 * @param element   [handle] an element.
 * @param reserved  [reserved] ignored.
 * @param tagName   [string out] receives the qualified name.
 *
 * @par Outputs
 * - success: `*tagName` holds the name.
 * - failure: `*tagName` is freed and NULL.
 *
 * @retval DZ_OK              read.
 * @retval DZ_E_GET_TAG_NAME  @p element is not a usable element.
 * @retval DZ_E_FAILURE       @p tagName is NULL, or an unexpected failure.
 * @retval >0                 the host runtime could not store the name.
 *
 * @par Ownership
 * The host frees `*tagName`.
 */
int32_t ZEPGetTagName(uint64_t element, int32_t reserved, HostString *tagName);

/**
 * @brief Reads the value of an element's attribute by name.
 *
 * @param element  [handle] an element.
 * @param name     [string in] the attribute's qualified name.
 * @param value    [string out] receives the value.
 *
 * @par Outputs
 * - success: `*value` holds the value; an empty string (not NULL) when the
 *   element has no such attribute.
 * - failure: `*value` is freed and NULL.
 *
 * @retval DZ_OK               read.
 * @retval DZ_E_GET_ATTRIBUTE  @p element is not a usable element.
 * @retval DZ_E_FAILURE        @p value is NULL, or an unexpected failure.
 * @retval >0                  the host runtime could not store the value.
 *
 * @par Ownership
 * The host frees `*value`.
 */
int32_t ZEPGetAttribute(uint64_t element, HostString *name, HostString *value);

/**
 * @brief Gets an element's attribute node by name.
 *
 * @param element  [handle] an element.
 * @param name     [string in] the attribute's qualified name.
 * @param attr     [handle out] receives the attribute's handle.
 *
 * @par Outputs
 * - success: `*attr` holds the handle, or 0 when there is no such attribute.
 * - failure: `*attr` is 0.
 *
 * @retval DZ_OK                    got (also when there is none).
 * @retval DZ_E_GET_ATTRIBUTE_NODE  @p element is not a usable element.
 * @retval DZ_E_FAILURE             @p attr is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetAttributeNode(uint64_t element, HostString *name, uint64_t *attr);

/**
 * @brief Sets an element's attribute by name, adding it when absent.
 *
 * The old value's text nodes are released: their handles become stale.
 *
 * @param element  [handle] an element.
 * @param name     [string in] the attribute's qualified name.
 * @param value    [string in] the value, taken literally.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          set.
 * @retval DZ_E_SET_ATTRIBUTE             @p element is not a usable element.
 * @retval DZ_DOM_INVALID_CHARACTER       @p name is not an XML name.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the element is read-only.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPSetAttribute(uint64_t element, HostString *name, HostString *value);

/**
 * @brief Puts an attribute node on an element, replacing one of the same name.
 *
 * Putting an attribute on the element it already belongs to changes nothing.
 * Shares its element code with ZEPSetAttribute().
 *
 * @param element   [handle] an element.
 * @param attr      [handle] an attribute of the element's document that
 *                  belongs to no element.
 * @param replaced  [handle out] receives the attribute it replaced.
 *
 * @par Outputs
 * - success: `*replaced` holds the replaced attribute's handle, or 0 when
 *   none was replaced.
 * - failure: `*replaced` is 0.
 *
 * @retval DZ_OK                          set.
 * @retval DZ_E_SET_ATTRIBUTE             @p element is not a usable element.
 * @retval DZ_E_SET_ATTRIBUTE_NODE_ATTR   @p attr is not a usable attribute.
 * @retval DZ_DOM_WRONG_DOCUMENT          @p attr belongs to another document.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the element is read-only.
 * @retval DZ_DOM_INUSE_ATTRIBUTE         @p attr belongs to another element.
 * @retval DZ_DOM_NAMESPACE               another attribute of the element,
 *                                        not the one replaced, has the
 *                                        namespace and local name of @p attr.
 * @retval DZ_E_FAILURE                   @p replaced is NULL, any other DOM
 *                                        exception, or an unexpected failure.
 *
 * @par Ownership
 * @p attr now belongs to the element (no longer free-standing). The replaced
 * attribute is free-standing: close its handle with ZEPNodeClose(), which
 * releases it.
 */
int32_t ZEPSetAttributeNode(uint64_t element, uint64_t attr, uint64_t *replaced);

/**
 * @brief Removes an element's attribute by name.
 *
 * The attribute is released: its handles become stale. An attribute the
 * element does not have is no error.
 *
 * @param element  [handle] an element.
 * @param name     [string in] the attribute's qualified name.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          removed (or absent).
 * @retval DZ_E_REMOVE_ATTRIBUTE          @p element is not a usable element.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the element is read-only.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPRemoveAttribute(uint64_t element, HostString *name);

/**
 * @brief Removes an attribute node from an element and releases it.
 *
 * @param element  [handle] an element.
 * @param attr     [handle] an attribute of that element.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                            removed.
 * @retval DZ_E_REMOVE_ATTRIBUTE_NODE       @p element is not a usable element.
 * @retval DZ_E_REMOVE_ATTRIBUTE_NODE_ATTR  @p attr is not a usable attribute.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED   the element is read-only.
 * @retval DZ_DOM_NOT_FOUND                 @p attr is not an attribute of
 *                                          @p element.
 * @retval DZ_E_FAILURE                     any other DOM exception, or an
 *                                          unexpected failure.
 *
 * @par Ownership
 * On success the attribute is released at once: @p attr and every other
 * handle of it become stale, and are still closed with ZEPNodeClose().
 */
int32_t ZEPRemoveAttributeNode(uint64_t element, uint64_t attr);

/**
 * @brief Reads the value of an element's attribute by namespace and local name.
 *
 * @param element       [handle] an element.
 * @param namespaceURI  [string in] the namespace URI; "" for none.
 * @param localName     [string in] the local name.
 * @param value         [string out] receives the value.
 *
 * @par Outputs
 * - success: `*value` holds the value; an empty string (not NULL) when the
 *   element has no such attribute.
 * - failure: `*value` is freed and NULL.
 *
 * @retval DZ_OK                  read.
 * @retval DZ_E_GET_ATTRIBUTE_NS  @p element is not a usable element.
 * @retval DZ_E_FAILURE           @p value is NULL, or an unexpected failure.
 * @retval >0                     the host runtime could not store the value.
 *
 * @par Ownership
 * The host frees `*value`.
 */
int32_t ZEPGetAttributeNS(uint64_t element, HostString *namespaceURI, HostString *localName, HostString *value);

/**
 * @brief Sets an element's attribute by namespace and qualified name, adding
 * it when absent.
 *
 * An attribute of the same namespace and local name keeps its node (its
 * handles) and is given the new prefix (none for a name without one) and
 * value; the old value's text nodes are released (their handles become
 * stale).
 *
 * @param element        [handle] an element.
 * @param namespaceURI   [string in] the namespace URI; "" for none.
 * @param qualifiedName  [string in] the name, with or without a prefix.
 * @param value          [string in] the value, taken literally.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          set.
 * @retval DZ_E_SET_ATTRIBUTE_NS          @p element is not a usable element.
 * @retval DZ_DOM_INVALID_CHARACTER       @p qualifiedName is not an XML name.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the element is read-only.
 * @retval DZ_DOM_NAMESPACE               @p qualifiedName is malformed, has a
 *                                        prefix without a namespace URI, or
 *                                        uses "xml" or "xmlns" with another
 *                                        URI; or the XML namespace comes
 *                                        without the prefix "xml", or the
 *                                        xmlns namespace with a name that
 *                                        is not "xmlns" or "xmlns:...";
 *                                        or another attribute of the
 *                                        element has @p qualifiedName.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPSetAttributeNS(uint64_t element, HostString *namespaceURI, HostString *qualifiedName, HostString *value);

/**
 * @brief Removes an element's attribute by namespace and local name.
 *
 * The attribute is released: its handles become stale. An attribute the
 * element does not have is no error.
 *
 * @param element       [handle] an element.
 * @param namespaceURI  [string in] the namespace URI; "" for none.
 * @param localName     [string in] the local name.
 *
 * @par Outputs
 * None.
 *
 * @retval DZ_OK                          removed (or absent).
 * @retval DZ_E_REMOVE_ATTRIBUTE_NS       @p element is not a usable element.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the element is read-only.
 * @retval DZ_E_FAILURE                   any other DOM exception, or an
 *                                        unexpected failure.
 */
int32_t ZEPRemoveAttributeNS(uint64_t element, HostString *namespaceURI, HostString *localName);

/**
 * @brief Gets an element's attribute node by namespace and local name.
 *
 * @param element       [handle] an element.
 * @param namespaceURI  [string in] the namespace URI; "" for none.
 * @param localName     [string in] the local name.
 * @param attr          [handle out] receives the attribute's handle.
 *
 * @par Outputs
 * - success: `*attr` holds the handle, or 0 when there is no such attribute.
 * - failure: `*attr` is 0.
 *
 * @retval DZ_OK                       got (also when there is none).
 * @retval DZ_E_GET_ATTRIBUTE_NODE_NS  @p element is not a usable element.
 * @retval DZ_E_FAILURE                @p attr is NULL, or an unexpected
 *                                     failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetAttributeNodeNS(uint64_t element, HostString *namespaceURI, HostString *localName, uint64_t *attr);

/**
 * @brief Puts an attribute node on an element, replacing one of the same
 * namespace and local name.
 *
 * Putting an attribute on the element it already belongs to changes nothing.
 * An attribute made by ZEPCreateAttribute() (without a namespace) replaces
 * the one of its name, as with ZEPSetAttributeNode().
 *
 * @param element   [handle] an element.
 * @param attr      [handle] an attribute of the element's document that
 *                  belongs to no element.
 * @param replaced  [handle out] receives the attribute it replaced.
 *
 * @par Outputs
 * - success: `*replaced` holds the replaced attribute's handle, or 0 when
 *   none was replaced.
 * - failure: `*replaced` is 0.
 *
 * @retval DZ_OK                            set.
 * @retval DZ_E_SET_ATTRIBUTE_NODE_NS       @p element is not a usable element.
 * @retval DZ_E_SET_ATTRIBUTE_NODE_NS_ATTR  @p attr is not a usable attribute.
 * @retval DZ_DOM_WRONG_DOCUMENT            @p attr belongs to another document.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED   the element is read-only.
 * @retval DZ_DOM_INUSE_ATTRIBUTE           @p attr belongs to another element.
 * @retval DZ_DOM_NAMESPACE                 another attribute of the element,
 *                                          not the one replaced, has the name
 *                                          of @p attr.
 * @retval DZ_E_FAILURE                     @p replaced is NULL, any other DOM
 *                                          exception, or an unexpected failure.
 *
 * @par Ownership
 * @p attr now belongs to the element. The replaced attribute is
 * free-standing: close its handle with ZEPNodeClose(), which releases it.
 */
int32_t ZEPSetAttributeNodeNS(uint64_t element, uint64_t attr, uint64_t *replaced);

/**
 * @brief Lists the descendant elements of a given namespace and local name,
 * in a host array.
 *
 * A snapshot, in document order; the element itself is not included.
 *
 * @param element       [handle] an element.
 * @param namespaceURI  [string in] the namespace URI to match; "*" matches
 *                      any.
 * @param localName     [string in] the local name to match; "*" matches any.
 * @param elements      [array out] receives one new handle per element.
 *
 * @par Outputs
 * - success: `*elements` holds the handles.
 * - @p element rejected: `*elements` is freed and NULL.
 * - the block could not be had: `*elements` keeps what it held.
 *
 * @retval DZ_OK                                     listed.
 * @retval DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME_NS  @p element is not a usable
 *                                                   element.
 * @retval DZ_E_FAILURE                              @p elements is NULL, the
 *                                                   host runtime could not
 *                                                   supply the array, or an
 *                                                   unexpected failure.
 *
 * @par Ownership
 * The host frees the array and closes each handle in it with ZEPNodeClose().
 */
int32_t ZEPElementGetElementsByTagNameNSArray(uint64_t element, HostString *namespaceURI, HostString *localName,
                                              HostArray *elements);

/**
 * @brief Gets the live list of the descendant elements of a given namespace
 * and local name.
 *
 * @param element       [handle] an element.
 * @param namespaceURI  [string in] the namespace URI to match; "*" matches
 *                      any.
 * @param localName     [string in] the local name to match; "*" matches any.
 * @param list          [handle out] receives the node list's handle.
 *
 * @par Outputs
 * - success: `*list` holds the handle.
 * - failure: `*list` is 0.
 *
 * @retval DZ_OK                                     got.
 * @retval DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME_NS  @p element is not a usable
 *                                                   element.
 * @retval DZ_E_FAILURE                              @p list is NULL, or an
 *                                                   unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeListClose(). The list belongs to the element.
 */
int32_t ZEPElementGetElementsByTagNameNS(uint64_t element, HostString *namespaceURI, HostString *localName,
                                         uint64_t *list);

/**
 * @brief Tells whether an element has an attribute of a given name.
 *
 * @param element  [handle] an element.
 * @param name     [string in] the attribute's qualified name.
 * @param result   [flag out] receives 1 when it has, else 0.
 *
 * @par Outputs
 * - success: `*result` holds the answer.
 * - failure: `*result` is 0.
 *
 * @retval DZ_OK               answered.
 * @retval DZ_E_HAS_ATTRIBUTE  @p element is not a usable element.
 * @retval DZ_E_FAILURE        @p result is NULL, or an unexpected failure.
 */
int32_t ZEPHasAttribute(uint64_t element, HostString *name, uint8_t *result);

/**
 * @brief Tells whether an element has an attribute of a given namespace and
 * local name.
 *
 * @param element       [handle] an element.
 * @param namespaceURI  [string in] the namespace URI; "" for none.
 * @param localName     [string in] the local name.
 * @param result        [flag out] receives 1 when it has, else 0.
 *
 * @par Outputs
 * - success: `*result` holds the answer.
 * - failure: `*result` is 0.
 *
 * @retval DZ_OK                  answered.
 * @retval DZ_E_HAS_ATTRIBUTE_NS  @p element is not a usable element.
 * @retval DZ_E_FAILURE           @p result is NULL, or an unexpected failure.
 */
int32_t ZEPHasAttributeNS(uint64_t element, HostString *namespaceURI, HostString *localName, uint8_t *result);

/** @} */

/* ---- Named node maps and node lists -------------------------------------- */
/**
 * @defgroup collections Named node maps and node lists
 * @brief Reading and changing attribute, entity and notation maps, and
 * reading node lists.
 *
 * Map functions take the handle of a named node map (ZEPGetAttributes(),
 * ZEPGetEntities(), ZEPGetNotations()), list functions the handle of a node
 * list (ZEPGetChildNodeList(), ZEPGetElementsByTagNameList() and the other
 * live searches). Maps and lists are live. Indexes count from 0.
 * @{
 */

/**
 * @brief Lists the nodes of a map in a host array.
 *
 * A snapshot, in the map's order.
 *
 * @param map       [handle] a named node map.
 * @param reserved  [reserved] ignored.
 * @param nodes     [array out] receives one new handle per node.
 *
 * @par Outputs
 * - success: `*nodes` holds the handles.
 * - @p map rejected: `*nodes` is freed and NULL.
 * - the block could not be had: `*nodes` keeps what it held.
 *
 * @retval DZ_OK           listed.
 * @retval DZ_E_GET_ARRAY  @p map is not a usable named node map.
 * @retval DZ_E_FAILURE    @p nodes is NULL, the host runtime could not supply
 *                         the array, or an unexpected failure.
 *
 * @par Ownership
 * The host frees the array and closes each handle in it with ZEPNodeClose().
 */
int32_t ZEPGetArray(uint64_t map, int32_t reserved, HostArray *nodes);

/**
 * @brief Gets a map's node by name.
 *
 * @param map   [handle] a named node map.
 * @param name  [string in] the node's name.
 * @param node  [handle out] receives the node's handle.
 *
 * @par Outputs
 * - success: `*node` holds the handle, or 0 when no node has that name.
 * - failure: `*node` is 0.
 *
 * @retval DZ_OK                got (also when there is none).
 * @retval DZ_E_GET_NAMED_ITEM  @p map is not a usable named node map.
 * @retval DZ_E_FAILURE         @p node is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetNamedItem(uint64_t map, HostString *name, uint64_t *node);

/**
 * @brief Takes a node out of a map by name.
 *
 * @param map      [handle] a named node map.
 * @param name     [string in] the node's name.
 * @param removed  [handle out] receives the removed node's handle.
 *
 * @par Outputs
 * - success: `*removed` holds the handle.
 * - failure: `*removed` is 0.
 *
 * @retval DZ_OK                          removed.
 * @retval DZ_E_REMOVE_NAMED_ITEM         @p map is not a usable named node map.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the map is read-only (the entity and
 *                                        notation maps of a parsed document
 *                                        type are).
 * @retval DZ_DOM_NOT_FOUND               no node has that name.
 * @retval DZ_E_FAILURE                   @p removed is NULL, any other DOM
 *                                        exception, or an unexpected failure.
 *
 * @par Ownership
 * The removed node is free-standing: close its handle with ZEPNodeClose(),
 * which releases it.
 */
int32_t ZEPRemoveNamedItem(uint64_t map, HostString *name, uint64_t *removed);

/**
 * @brief Takes a node out of a map by namespace and local name.
 *
 * @param map           [handle] a named node map.
 * @param namespaceURI  [string in] the namespace URI; "" for none.
 * @param localName     [string in] the local name.
 * @param removed       [handle out] receives the removed node's handle.
 *
 * @par Outputs
 * - success: `*removed` holds the handle.
 * - failure: `*removed` is 0.
 *
 * @retval DZ_OK                          removed.
 * @retval DZ_E_REMOVE_NAMED_ITEM_NS      @p map is not a usable named node map.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the map is read-only.
 * @retval DZ_DOM_NOT_FOUND               no node has that name.
 * @retval DZ_E_FAILURE                   @p removed is NULL, any other DOM
 *                                        exception, or an unexpected failure.
 *
 * @par Ownership
 * The removed node is free-standing: close its handle with ZEPNodeClose(),
 * which releases it.
 */
int32_t ZEPRemoveNamedItemNS(uint64_t map, HostString *namespaceURI, HostString *localName, uint64_t *removed);

/**
 * @brief Puts a node into a map by its name, replacing one of the same name.
 *
 * An element's attribute map takes attributes; the entity and notation maps
 * of a document type take only an entity or notation that no tree or map
 * holds. Putting a node into the map that holds it changes nothing.
 *
 * @param map       [handle] a named node map.
 * @param node      [handle] the node to put in; a session stands for its
 *                  document node.
 * @param replaced  [handle out] receives the node it replaced.
 *
 * @par Outputs
 * - success: `*replaced` holds the replaced node's handle when a node was
 *   replaced; otherwise it is left as it was.
 * - failure: `*replaced` is left as it was (this function never clears its
 *   output).
 *
 * @retval DZ_OK                          put.
 * @retval DZ_E_SET_NAMED_ITEM            @p map is not a usable named node map.
 * @retval DZ_E_SET_NAMED_ITEM_NODE       @p node is not a usable node.
 * @retval DZ_DOM_WRONG_DOCUMENT          @p node belongs to another document.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the map is read-only.
 * @retval DZ_DOM_INUSE_ATTRIBUTE         @p node is an attribute of another
 *                                        element.
 * @retval DZ_DOM_NAMESPACE               an element's attribute map holds
 *                                        another attribute, not the one
 *                                        replaced, of the name or of the
 *                                        namespace and local name of @p node
 *                                        (as ZEPSetAttributeNode() and
 *                                        ZEPSetAttributeNodeNS()).
 * @retval DZ_E_FAILURE                   @p replaced is NULL, a node the map
 *                                        cannot take, any other DOM
 *                                        exception, or an unexpected failure.
 *
 * @par Ownership
 * @p node now belongs to the map (no longer free-standing). Close the
 * replaced node's handle with ZEPNodeClose(); it stays with its document.
 */
int32_t ZEPSetNamedItem(uint64_t map, uint64_t node, uint64_t *replaced);

/**
 * @brief Gets a map's node by namespace and local name.
 *
 * @param map           [handle] a named node map.
 * @param namespaceURI  [string in] the namespace URI; "" for none.
 * @param localName     [string in] the local name.
 * @param node          [handle out] receives the node's handle.
 *
 * @par Outputs
 * - success: `*node` holds the handle, or 0 when there is none.
 * - failure: `*node` is 0.
 *
 * @retval DZ_OK                   got (also when there is none).
 * @retval DZ_E_GET_NAMED_ITEM_NS  @p map is not a usable named node map.
 * @retval DZ_E_FAILURE            @p node is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetNamedItemNS(uint64_t map, HostString *namespaceURI, HostString *localName, uint64_t *node);

/**
 * @brief Puts a node into a map by namespace and local name, replacing one
 * of the same.
 *
 * As ZEPSetNamedItem(), except that the output is cleared first.
 *
 * @param map       [handle] a named node map.
 * @param node      [handle] the node to put in.
 * @param replaced  [handle out] receives the node it replaced.
 *
 * @par Outputs
 * - success: `*replaced` holds the replaced node's handle, or 0 when none
 *   was replaced.
 * - failure: `*replaced` is 0.
 *
 * @retval DZ_OK                          put.
 * @retval DZ_E_SET_NAMED_ITEM_NS         @p map is not a usable named node map.
 * @retval DZ_E_SET_NAMED_ITEM_NS_NODE    @p node is not a usable node.
 * @retval DZ_DOM_WRONG_DOCUMENT          @p node belongs to another document.
 * @retval DZ_DOM_NO_MODIFICATION_ALLOWED the map is read-only.
 * @retval DZ_DOM_INUSE_ATTRIBUTE         @p node is an attribute of another
 *                                        element.
 * @retval DZ_DOM_NAMESPACE               an element's attribute map holds
 *                                        another attribute, not the one
 *                                        replaced, of the name or of the
 *                                        namespace and local name of @p node
 *                                        (as ZEPSetAttributeNode() and
 *                                        ZEPSetAttributeNodeNS()).
 * @retval DZ_E_FAILURE                   @p replaced is NULL, a node the map
 *                                        cannot take, any other DOM
 *                                        exception, or an unexpected failure.
 *
 * @par Ownership
 * @p node now belongs to the map. Close the replaced node's handle with
 * ZEPNodeClose(); it stays with its document.
 */
int32_t ZEPSetNamedItemNS(uint64_t map, uint64_t node, uint64_t *replaced);

/**
 * @brief Gets a map's node by index.
 *
 * @param map    [handle] a named node map.
 * @param index  [offset in] the index, from 0.
 * @param node   [handle out] receives the node's handle.
 *
 * @par Outputs
 * - success: `*node` holds the handle, or 0 when @p index is out of range.
 * - failure: `*node` is 0.
 *
 * @retval DZ_OK                          got (also out of range).
 * @retval DZ_E_GET_NAMED_NODE_MAP_ITEM   @p map is not a usable named node map.
 * @retval DZ_E_FAILURE                   @p node is NULL, or an unexpected
 *                                        failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetNamedNodeMapItem(uint64_t map, uint32_t index, uint64_t *node);

/**
 * @brief Reads the number of nodes in a map.
 *
 * @param map       [handle] a named node map.
 * @param reserved  [reserved] ignored.
 * @param length    [int out] receives the number of nodes.
 *
 * @par Outputs
 * - success: `*length` holds the number.
 * - failure: `*length` is 0.
 *
 * @retval DZ_OK                            read.
 * @retval DZ_E_GET_NAMED_NODE_MAP_LENGTH   @p map is not a usable named node
 *                                          map.
 * @retval DZ_E_FAILURE                     @p length is NULL, or an unexpected
 *                                          failure.
 */
int32_t ZEPGetNamedNodeMapLength(uint64_t map, int32_t reserved, int32_t *length);

/**
 * @brief Reads the number of nodes in a node list.
 *
 * @param list      [handle] a node list.
 * @param reserved  [reserved] ignored.
 * @param length    [int out] receives the number of nodes.
 *
 * @par Outputs
 * - success: `*length` holds the number.
 * - failure: `*length` is 0.
 *
 * @retval DZ_OK                  read.
 * @retval DZ_E_GET_LIST_LENGTH   @p list is not a usable node list.
 * @retval DZ_E_FAILURE           @p length is NULL, or an unexpected failure.
 */
int32_t ZEPGetListLength(uint64_t list, int32_t reserved, int32_t *length);

/**
 * @brief Lists the nodes of a node list in a host array.
 *
 * A snapshot of the live list.
 *
 * @param list      [handle] a node list.
 * @param reserved  [reserved] ignored.
 * @param nodes     [array out] receives one new handle per node.
 *
 * @par Outputs
 * - success: `*nodes` holds the handles.
 * - failure: `*nodes` is left as it was (also when @p list is rejected).
 *
 * @retval DZ_OK                     listed.
 * @retval DZ_E_GET_NODE_LIST_ARRAY  @p list is not a usable node list.
 * @retval DZ_E_FAILURE              @p nodes is NULL, the host runtime could
 *                                   not supply the array, or an unexpected
 *                                   failure.
 *
 * @par Ownership
 * The host frees the array and closes each handle in it with ZEPNodeClose().
 */
int32_t ZEPGetNodeListArray(uint64_t list, int32_t reserved, HostArray *nodes);

/**
 * @brief Gets a node list's node by index.
 *
 * Shares its code with ZEPGetNodeListArray().
 *
 * @param list   [handle] a node list.
 * @param index  [offset in] the index, from 0.
 * @param node   [handle out] receives the node's handle.
 *
 * @par Outputs
 * - success: `*node` holds the handle, or 0 when @p index is out of range.
 * - failure: `*node` is 0.
 *
 * @retval DZ_OK                     got (also out of range).
 * @retval DZ_E_GET_NODE_LIST_ARRAY  @p list is not a usable node list.
 * @retval DZ_E_FAILURE              @p node is NULL, or an unexpected failure.
 *
 * @par Ownership
 * Close the handle with ZEPNodeClose().
 */
int32_t ZEPGetItem(uint64_t list, uint32_t index, uint64_t *node);

/** @} */

/* ---- XPath ---------------------------------------------------------------- */
/**
 * @defgroup xpath XPath
 * @brief Evaluating XPath 1.0 expressions from a context node.
 *
 * The context is a node of a document's tree, or a session, which stands for
 * its document element. A prefix in the expression names the namespace the
 * document declares for it; an unprefixed name matches only elements in no
 * namespace (XPath 1.0), so a document with a default namespace needs a
 * prefix declared for it (and namespace processing, ZEPSetDoNamespaces()).
 * In a document without an element (a new session) the expression is still
 * checked but selects nothing. Nodes outside the tree (free-standing, in a
 * fragment), entity references and document types cannot be a context.
 *
 * A prefix resolves to the URI of the first declaration of it in the
 * document, in document order; `xml` is always bound to the XML namespace.
 * The XPath data model is read straight off the tree: each text node and
 * each CDATA section is one text node (adjacent ones are not merged), entity
 * references are transparent (their children count as children of the
 * reference's parent), the document type is no node, and an attribute that
 * declares a namespace is not on the attribute axis but on the namespace
 * axis of its own element. String functions count characters, not UTF-16
 * units. There are no variables: a variable reference is ::DZ_XPATH_ERROR.
 * An expression nested more than 200 levels deep (parentheses, predicates,
 * arguments, unary minus) is refused with ::DZ_XPATH_SYNTAX.
 * @{
 */

/**
 * @brief Evaluates an XPath expression to the first node it selects.
 *
 * @param context     [handle] the context: a node or a session.
 * @param expression  [string in] the XPath 1.0 expression.
 * @param node        [handle out] receives the first selected node's handle,
 *                    in document order.
 * @param found       [int out] receives 1 when a node was selected, else 0.
 * @param errorText   [string out] receives the message of a failed
 *                    evaluation.
 *
 * @par Outputs
 * - success: `*node` holds the handle, or all 64 bits set (UINT64_MAX) when
 *   nothing was selected; `*found` holds 1 or 0; `*errorText` is freed and
 *   NULL.
 * - failure: `*node` is 0, `*found` is left as it was; `*errorText` holds
 *   the message for ::DZ_XPATH_ERROR, ::DZ_XPATH_SYNTAX and
 *   ::DZ_XPATH_NOT_NODES, else it is NULL.
 *
 * @retval DZ_OK                 evaluated (also when nothing was selected).
 * @retval DZ_XPATH_BAD_CONTEXT  @p context is not a usable node or session.
 * @retval DZ_XPATH_ERROR        the context is outside its document's tree,
 *                               the expression refers to a variable, or a
 *                               value that is not a node set is used as one
 *                               (`1/a`, `count(1)`).
 * @retval DZ_XPATH_SYNTAX       @p expression cannot be parsed (also for an
 *                               undeclared prefix, an unknown function, a
 *                               wrong number of arguments, or nesting too
 *                               deep); the message names the offset.
 * @retval DZ_XPATH_NOT_NODES    the result is not a node set (a number, a
 *                               string, a boolean).
 * @retval DZ_E_FAILURE          @p node, @p found or @p errorText is NULL, or
 *                               an unexpected failure.
 *
 * @par Ownership
 * Close `*node` (when not UINT64_MAX) with ZEPNodeClose(). The host frees
 * `*errorText`.
 */
int32_t XPathEvaluateContextToNode(uint64_t context, HostString *expression, uint64_t *node, int32_t *found,
                                   HostString *errorText);

/**
 * @brief Evaluates an XPath expression to all the nodes it selects.
 *
 * @param context     [handle] the context: a node or a session.
 * @param expression  [string in] the XPath 1.0 expression.
 * @param nodes       [array out] receives one new handle per selected node,
 *                    in document order.
 * @param errorText   [string out] receives the message of a failed
 *                    evaluation.
 *
 * @par Outputs
 * - success: `*nodes` holds the handles (count 0 when nothing was selected);
 *   `*errorText` is freed and NULL.
 * - failure: a block in `*nodes` is emptied (count 0, not freed), NULL stays
 *   NULL; `*errorText` holds the message for ::DZ_XPATH_ERROR,
 *   ::DZ_XPATH_SYNTAX and ::DZ_XPATH_NOT_NODES, else it is NULL.
 *
 * @retval DZ_OK                 evaluated (also when nothing was selected).
 * @retval DZ_XPATH_BAD_CONTEXT  @p context is not a usable node or session.
 * @retval DZ_XPATH_ERROR        the context is outside its document's tree,
 *                               the expression refers to a variable, or a
 *                               value that is not a node set is used as one
 *                               (`1/a`, `count(1)`).
 * @retval DZ_XPATH_SYNTAX       @p expression cannot be parsed (also for an
 *                               undeclared prefix, an unknown function, a
 *                               wrong number of arguments, or nesting too
 *                               deep); the message names the offset.
 * @retval DZ_XPATH_NOT_NODES    the result is not a node set.
 * @retval DZ_E_FAILURE          @p nodes or @p errorText is NULL, the host
 *                               runtime could not supply the array, or an
 *                               unexpected failure.
 *
 * @par Ownership
 * The host frees the array and closes each handle in it with ZEPNodeClose().
 * The host frees `*errorText`.
 */
int32_t XPathEvaluateContextToNodeArray(uint64_t context, HostString *expression, HostArray *nodes,
                                        HostString *errorText);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* DAZIRAZI_H */
