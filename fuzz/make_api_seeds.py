#!/usr/bin/env python3
"""Writes the seed programs of fuzz_api into a directory (fuzz/corpus/fuzz_api).

Each program is written with the names of the exports; the op numbers, the
string pool and the argument encoding are read from fuzz_api.cpp, so the seeds
can be made again whenever its table of ops changes:
    python3 fuzz/make_api_seeds.py fuzz/corpus/fuzz_api
"""
import os
import re
import sys

SRC = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'fuzz_api.cpp')


def opnames(path):
    """The export each entry of kOps calls, in table order."""
    source = open(path).read()
    table = source[source.index('const Op kOps[] = {'):source.index('constexpr size_t kOpCount')]
    table = table[table.index('{') + 1:table.rindex('}')]
    entries, depth, current = [], 0, ''
    for ch in table:
        depth += (ch == '(') - (ch == ')')
        if ch == ',' and depth == 0:
            entries.append(current)
            current = ''
        else:
            current += ch
    names = []
    for entry in entries:
        entry = re.sub(r'//.*', '', entry).strip()
        if entry:
            names.append(re.search(r'\b((?:ZEP|XPath)\w+)', entry).group(1))
    return names


def texts(path):
    """The string pool kTexts, in order."""
    source = open(path).read()
    start = source.index('const char *const kTexts[] = {')
    block = source[start:source.index('};', start)]
    return [eval('"' + t + '"') for t in re.findall(r'"((?:[^"\\]|\\.)*)"', block)]


OPS = {name: i for i, name in enumerate(opnames(SRC))}
TEXTS = texts(SRC)


class Prog:
    """A program: op bytes and argument bytes, in the order fuzz_api reads them.

    Handles are named: 's0' and 's1' are the two sessions every input starts
    with ('s0' holds the fixed document), and an op's `gives` names the new
    handle it hands out, which becomes the next index of the handles seen.
    """

    def __init__(self):
        self.out = bytearray()
        self.seen = ['s0', 's1']

    def op(self, name, *args, gives=()):
        self.out.append(OPS[name])
        for kind, value in args:
            if kind == 'h':
                self.out.append(self.seen.index(value))
            elif kind == 's':
                self.out.append(TEXTS.index(value))
            else:
                self.out.append(value)
        for given in gives:
            if given not in self.seen:
                self.seen.append(given)
        return self


def H(name): return ('h', name)       # a handle by name


def S(text): return ('s', text)       # a text of the pool


def B(byte): return ('b', byte)       # any other argument byte (slot, flag, offset, path)


seeds = {}
p = Prog()
p.op('ZEPGetDocumentElement', H('s0'), B(0), gives=['r'])
p.op('ZEPGetFirstChild', H('r'), B(0), gives=['a'])
p.op('ZEPGetChildNodes', H('r'), B(0), B(0))
p.op('ZEPGetAttributes', H('a'), B(0), gives=['amap'])
p.op('ZEPGetArray', H('amap'), B(0), B(1))
p.op('ZEPGetNodeName', H('a'), B(0), B(2))
p.op('ZEPGetNextSibling', H('a'), B(0), gives=['c'])
p.op('ZEPGetParentNode', H('r'), B(0), gives=['doc'])
p.op('ZEPGetOwnerDocument', H('a'), B(0))
p.op('XPathEvaluateContextToNodeArray', H('s0'), S('//*'), B(3), B(4))
p.op('ZEPGetXML', H('s0'), B(5))
p.op('ZEPGetXMLPP', H('c'), B(5))
p.op('ZEPNodeClose', H('doc'))
p.op('ZEPGetNodeType', H('doc'), B(0))
seeds['navigate'] = p

p = Prog()
p.op('ZEPGetDocumentElement', H('s0'), B(0), gives=['r'])
p.op('ZEPCreateElement', H('s0'), S('item'), gives=['x'])
p.op('ZEPSetAttribute', H('x'), S('id'), S('i1'))
p.op('ZEPAppendChild', H('r'), H('x'))
p.op('ZEPGetElementById', H('s0'), S('i1'), gives=['byid'])
p.op('ZEPRemoveChild', H('r'), H('x'))
p.op('ZEPNodeClose', H('x'))
p.op('ZEPGetNodeName', H('x'), B(0), B(0))
p.op('ZEPCreateTextNode', H('s0'), S('text & <stuff>'), gives=['t'])
p.op('ZEPInsertBefore', H('r'), H('r'), H('t'))
p.op('ZEPReplaceChild', H('r'), H('x'), H('t'))
p.op('ZEPNormalize', H('s0'))
p.op('ZEPCloneNode', H('r'), B(1), gives=['clone'])
p.op('ZEPAppendChild', H('r'), H('clone'))
p.op('ZEPGetXML', H('s0'), B(0))
seeds['mutate'] = p

p = Prog()
p.op('ZEPGetDocumentElement', H('s0'), B(0), gives=['r'])
p.op('ZEPGetFirstChild', H('r'), B(0), gives=['a'])
p.op('ZEPGetFirstChild', H('a'), B(0), gives=['atext'])
p.op('ZEPElementSetXML', H('a'), S("<y a='1'><z/></y>"), B(0), B(1))
p.op('ZEPGetNodeName', H('a'), B(0), B(2))
p.op('ZEPGetNodeName', H('atext'), B(0), B(2))
p.op('ZEPElementSetXML', H('r'), S('<bad'), B(0), B(1))
p.op('ZEPElementSetXML', H('s0'), S('<x/>'), B(0), B(1))
seeds['setxml'] = p

p = Prog()
p.op('ZEPGetImplementation', H('s0'), B(0), gives=['impl'])
p.op('ZEPHasFeature', H('impl'), S('Core'), S('2.0'))
p.op('ZEPCreateDocumentType', H('impl'), S('r'), S('-//X//DTD x//EN'), S('x.dtd'), gives=['dt'])
p.op('ZEPCreateDocument', H('impl'), S('urn:p'), S('p:x'), H('dt'), gives=['s2'])
p.op('ZEPGetXML', H('s2'), B(0))
p.op('ZEPGetDocType', H('s2'), B(0))
p.op('ZEPDocumentClose', H('s2'))
p.op('ZEPGetName', H('dt'), B(0), B(1))
p.op('ZEPCreateDocumentType', H('impl'), S('a'), S(''), S(''), gives=['dt2'])
p.op('ZEPNodeClose', H('dt2'))
p.op('ZEPImplementationClose', H('impl'))
seeds['create'] = p

p = Prog()
p.op('ZEPLoadString', H('s1'), B(1), B(0), B(1))
p.op('ZEPSaveFile', H('s1'), B(0), B(2))
p.op('ZEPLoadFile', H('s1'), B(0), B(0), B(1))
p.op('ZEPLoadFile', H('s1'), B(1), B(0), B(1))
p.op('ZEPSetEncoding', H('s0'), B(0), S('UTF-16'))
p.op('ZEPGetXML', H('s0'), B(3))
p.op('ZEPSaveFilePP', H('s0'), B(0), B(2))
p.op('ZEPGetEncoding', H('s0'), B(0), B(4))
p.op('ZEPSetDoNamespaces', B(0), H('s1'), B(0))
p.op('ZEPSetValidateOnLoad', B(1), H('s1'), B(0))
p.op('ZEPLoadString', H('s1'), B(2), B(0), B(1))
p.op('ZEPLoadString', H('s1'), B(7), B(0), B(1))
seeds['io'] = p

p = Prog()
p.op('ZEPGetDocType', H('s0'), B(0), gives=['dt'])
p.op('ZEPGetEntities', H('dt'), B(0), gives=['ents'])
p.op('ZEPGetNamedNodeMapLength', H('ents'), B(0))
p.op('ZEPGetNamedNodeMapItem', H('ents'), B(2), gives=['ent'])
p.op('ZEPGetEntitySystemId', H('ent'), B(0), B(0))
p.op('ZEPGetNotationName', H('ent'), B(0), B(1))
p.op('ZEPGetNotations', H('dt'), B(0), gives=['nots'])
p.op('ZEPGetNamedNodeMapItem', H('nots'), B(0), gives=['gif'])
p.op('ZEPGetNotationPublicID', H('gif'), B(0), B(2))
p.op('ZEPGetInternalSubset', H('dt'), B(0), B(3))
p.op('XPathEvaluateContextToNode', H('s0'), S('//text()'), B(4), gives=['t'])
p.op('ZEPSplitText', H('t'), B(2), gives=['t2'])
p.op('ZEPGetSubstringData', H('t'), B(1), B(3), B(0))
p.op('ZEPInsertData', H('t2'), B(1), S('a'))
p.op('ZEPDeleteData', H('t2'), B(0), B(1))
p.op('ZEPReplaceData', H('t2'), B(0), B(250), S('b'))
p.op('ZEPGetCharacterDataLength', H('t2'), B(0))
p.op('ZEPRemoveNamedItem', H('ents'), S('a'))
seeds['leaf'] = p

p = Prog()
p.op('ZEPGetElementsByTagNameList', H('s0'), S('item'), gives=['list'])
p.op('ZEPGetListLength', H('list'), B(0))
p.op('ZEPGetItem', H('list'), B(0), gives=['item'])
p.op('ZEPGetNodeListArray', H('list'), B(0), B(0))
p.op('ZEPGetParentNode', H('item'), B(0), gives=['c'])
p.op('ZEPRemoveChild', H('c'), H('item'))
p.op('ZEPGetListLength', H('list'), B(0))
p.op('ZEPLoadString', H('s0'), B(1), B(0), B(1))
p.op('ZEPGetListLength', H('list'), B(0))
p.op('ZEPGetNodeName', H('item'), B(0), B(2))
p.op('ZEPNodeListClose', H('list'))
seeds['lists'] = p

p = Prog()
p.op('XPathEvaluateContextToNode', H('s0'), S('/r/*[1]'), B(0), gives=['a'])
p.op('ZEPGetAttributeNode', H('a'), S('b'), gives=['b'])
p.op('ZEPRemoveAttributeNode', H('a'), H('b'))
p.op('ZEPGetAttrValue', H('b'), B(0), B(1))
p.op('ZEPSetAttributeNode', H('a'), H('b'))
p.op('ZEPSetAttributeNS', H('a'), S('urn:p'), S('p:x'), S('2.0'))
p.op('ZEPGetAttributeNodeNS', H('a'), S('urn:p'), S('x'), gives=['px'])
p.op('ZEPOwnerElement', H('px'), B(0))
p.op('ZEPRemoveAttributeNS', H('a'), S('urn:p'), S('x'))
p.op('ZEPGetSpecified', H('px'), B(0))
p.op('ZEPCreateAttributeNS', H('s0'), S('urn:q'), S('xmlns:q'), gives=['q'])
p.op('ZEPGetAttributes', H('a'), B(0), gives=['map'])
p.op('ZEPSetNamedItemNS', H('map'), H('q'))
p.op('ZEPRemoveNamedItemNS', H('map'), S('urn:q'), S('q'))
p.op('ZEPSetNamedItem', H('map'), H('a'))
p.op('ZEPRemoveAttribute', H('a'), S('b'))
p.op('ZEPHasAttributes', H('a'))
seeds['attributes'] = p

d = sys.argv[1]
os.makedirs(d, exist_ok=True)
for name, prog in seeds.items():
    open(os.path.join(d, name), 'wb').write(bytes(prog.out))
print('wrote', len(seeds))
