"""Records of the equation database, well formed or not: record types,
literal values, attribute records, expression lists of random shape and
depth, and whole pattern records."""

from hostile.case import MISSING, bad, chance, pick, register, rng
from hostile.values import (KINDS, WILDCARDS, HDict, HList, HSeq, hostile, hostile_iter,
                            hostile_string, junk, stable_key, text)

def record_type():
    r = rng()
    kind = pick([(12, 'kind'), (1, 'unicode'), (1, 'hstr'), (1, 'other'), (1, 'none'),
                 (1, 'junk')]) if bad() or chance(0.1) else 'kind'
    name = r.choice(KINDS)
    if kind == 'kind':
        return name
    if kind == 'unicode':
        return unicode(name)
    if kind == 'hstr':
        return hostile_string(name)
    if kind == 'other':
        return r.choice(['Variable', 'xmlx', '', u'\u20ac', 'literal\x00', '\xff'])
    if kind == 'none':
        return None
    return junk(2)


def literal_value():
    r = rng()
    kind = pick([(4, 'quoted'), (2, 'wild'), (1, 'short'), (2, 'text'), (1, 'odd')])
    if kind == 'quoted':
        return '"%s"' % r.choice(['2', 'x', '&lt;', '&#x2212;', '?', '&amp;lt;', ''])
    if kind == 'wild':
        return r.choice(WILDCARDS + (u'?', hostile_string('?')))
    if kind == 'short':
        return r.choice(['', 'x', 'ab', u'\u20ac', '?'])
    if kind == 'text':
        return text()
    return r.choice([5, None, ['"', 'x', '"'], ('"', '&lt;', '"'), hostile('"x"'),
                     HSeq(MISSING), bytearray('"x"'), buffer('"y"'), junk(2)])


def attribute_records():
    r = rng()
    records = []
    for _ in range(r.randrange(0, 3)):
        a = {}
        if not bad():
            a['name'] = r.choice(['mathvariant', u'dir', 'x'])
        elif chance(0.5):
            a['name'] = junk(2)
        if not bad():
            a['value'] = r.choice(['normal', '&lt;&gt;', u'\u20ac&amp;', '&#65;'])
        elif chance(0.5):
            a['value'] = junk(2)
        records.append(mapping(a))
    if bad():
        return r.choice([None, 5, tuple(records), hostile_iter(records), hostile(records),
                         HList(records), {'name': 'x'}, 'ab', records * 50])
    return register('lists', records)


def mapping(d):
    """`d`, or a dict subclass or hostile object standing for it."""
    register('dicts', d)
    if not bad():
        return d
    kind = rng().randrange(3)
    if kind == 0:
        return HDict(d)
    if kind == 1:
        return hostile(d)
    return rng().choice([None, 5, [d], 'expression', junk(2)])


def expression_record(depth):
    r = rng()
    ex = {}
    kind = record_type()
    if not bad() or chance(0.5):
        ex['type'] = kind
    name = kind if isinstance(kind, basestring) else ''
    if not bad() or chance(0.3):
        if name == 'literal':
            ex['value'] = literal_value()
        elif name == 'categories':
            ex['value'] = r.choice([['fraction'], ('sum',), [], junk(2)])
        else:
            ex['value'] = r.choice(['x', 'mi', 'mfrac', u'\u20ac', '']) if not bad() else junk(2)
    if name == 'xml' or bad():
        if not bad() or chance(0.5):
            ex['attributes'] = attribute_records()
        if not bad() or chance(0.5):
            ex['children'] = expression_list(depth + 1)
    return mapping(ex)


def expression_list(depth):
    r = rng()
    if depth > 4 or (depth > 1 and chance(0.4)):
        entries = []
    else:
        entries = [expression_entry(depth) for _ in range(r.randrange(0, 4))]
    if chance(0.01):
        entries = entries + [{'expression': {'type': None}}] * r.choice([1000, 20000])
    if chance(0.03):
        entries.append(deep_xml(r.choice([50, 400, 990, 1100, 3000])))
    register('lists', entries)
    if bad():
        return r.choice([None, 5, tuple(entries), hostile_iter(entries), hostile(entries),
                         HList(entries), set(), {'expression': None}, 'xml', entries[::-1] * 2])
    return entries


def deep_xml(depth):
    inner = []
    for _ in range(depth):
        inner = [{'expression': {'type': 'xml', 'value': 'mrow', 'attributes': [],
                                 'children': inner}}]
    return inner[0]


def odd_key():
    return stable_key(junk(3)) if chance(0.5) else 'extra'


def expression_entry(depth):
    if bad() and chance(0.3):
        return junk(2)
    entry = {}
    if not bad() or chance(0.5):
        entry['expression'] = expression_record(depth)
    if bad():
        entry[odd_key()] = junk(3)
    return mapping(entry)


def database_record():
    r = rng()
    record = {}
    if not bad() or chance(0.4):
        record['expressions'] = expression_list(0)
    if not bad() or chance(0.4):
        record['variable'] = mapping({'value': r.choice(['fraction', u'\u20ac', None])
                                      if not bad() else junk(2)} if not bad() or chance(0.5)
                                     else {})
    if chance(0.6) or bad():
        record['categories'] = mapping({'value': r.choice([['power'], [], junk(2)])}
                                       if not bad() or chance(0.5) else {'other': 1})
    if not bad() or chance(0.4):
        record['output'] = r.choice([u'$1 over $2', 'ascii', 5, u'\u20ac'])\
            if not bad() else r.choice([text(), junk(2), hostile(u'x'), '\xff\xfe'])
    if bad():
        record[odd_key()] = junk(3)
    return record
