"""The speech of a rewritten tree, and the text that espeak-ng is given.

A variable node speaks its pattern's output with "$1", "$2", ... filled by
the speech of its children, "$2-th" by the ordinal of that speech ("fourth",
"twenty-first", "n-th"). A text that no pattern covers speaks its letters
and digits as they are (a capital letter as "capital A", a decimal number
as "3 point 1 4") and every other character by its name ("circled plus").

In the speech a word of one letter is always that letter, never the article
"a": the database's outputs use no such article. espeak-ng gets the speech as
SSML in which each such letter is said as a character and a letter's ordinal
("n-th") as one word ("enth").
"""

import re
import unicodedata

from characters import code_points
from errors import as_text
from walks import bottom_up

VARIABLE, CATEGORIES, XML, LITERAL, WILDCARD = range(5)
DECIMAL = re.compile(u'^([0-9]*)\\.([0-9]+)$')
SLOT = re.compile(r'\$(\d+)(-th)?')
MAX_INDENT = 40

ONES = (u'zero one two three four five six seven eight nine ten eleven twelve thirteen '
        u'fourteen fifteen sixteen seventeen eighteen nineteen').split()
TENS = u'_ _ twenty thirty forty fifty sixty seventy eighty ninety'.split()
SCALES = [(10 ** 9, u'billion'), (10 ** 6, u'million'), (1000, u'thousand'),
          (100, u'hundred')]
ORDINAL_WORDS = {u'one': u'first', u'two': u'second', u'three': u'third', u'five': u'fifth',
                 u'eight': u'eighth', u'nine': u'ninth', u'twelve': u'twelfth'}

# How espeak-ng says each letter (its phoneme notation), for letter ordinals.
LETTER_SOUNDS = {
    'a': "'eI", 'b': "b'i:", 'c': "s'i:", 'd': "d'i:", 'e': "'i:", 'f': "'Ef", 'g': "dZ'i:",
    'h': "'eItS", 'i': "'aI", 'j': "dZ'eI", 'k': "k'eI", 'l': "'El", 'm': "'Em", 'n': "'En",
    'o': "'oU", 'p': "p'i:", 'q': "kj'u:", 'r': "'A@", 's': "'Es", 't': "t'i:", 'u': "j'u:",
    'v': "v'i:", 'w': "d'Vb@Lj,u:", 'x': "'Eks", 'y': "w'aI", 'z': "z'Ed",
}
# Words espeak-ng would read as something else ("xi" as a Roman numeral).
SOUNDS = {u'xi': u"[[ks'aI]]", u'mu': u"[[mj'u:]]", u'nu': u"[[nj'u:]]"}


def cardinal(number):
    if number < 20:
        return ONES[number]
    if number < 100:
        tens, ones = divmod(number, 10)
        return TENS[tens] + (u'-' + ONES[ones] if ones else u'')
    for scale, name in SCALES:
        if number >= scale:
            high, low = divmod(number, scale)
            return u'%s %s%s' % (cardinal(high), name, u' ' + cardinal(low) if low else u'')
    raise ValueError(number)


def ordinal_number(number):
    words = cardinal(number)
    head, last = re.match(u'^(.*?)([a-z]+)$', words).groups()
    if last in ORDINAL_WORDS:
        last = ORDINAL_WORDS[last]
    elif last.endswith(u'y'):
        last = last[:-1] + u'ieth'
    else:
        last += u'th'
    return head + last


def ordinal(said):
    """The ordinal of a speech: "fourth" of "4", "n-th" of "n"."""
    if re.match(u'^[0-9]+$', said) and len(said) < 13:
        return ordinal_number(int(said))
    if said and u' ' not in said.replace(u'capital ', u''):
        return said + u'-th'
    return said


def leaf(value):
    """The speech of a text that no pattern covers."""
    value = as_text(value)
    decimal = DECIMAL.match(value)
    if decimal:
        whole, fraction = decimal.groups()
        return u' '.join(([whole] if whole else []) + [u'point'] + list(fraction))

    def name(match):
        character = match.group()
        if len(character) > 1:  # beyond the first plane, on a narrow interpreter
            return u' character %X ' % code_points(character)[0]
        name = unicodedata.name(character, None)
        return u' %s ' % (name.lower() if name else u'character %X' % ord(character))
    said = re.sub(u'[\ud800-\udbff][\udc00-\udfff]|[^A-Za-z0-9\\s]', name, value,
                  flags=re.UNICODE)
    return u' '.join(u'capital ' + word if len(word) == 1 and u'A' <= word <= u'Z' else word
                     for word in said.split())


_TEMPLATES = {}


def template(output):
    """An output as its pieces: texts, and (index, ordinal, text) for each
    slot."""
    pieces = _TEMPLATES.get(output)
    if pieces is None:
        pieces, position = [], 0
        for match in SLOT.finditer(output):
            pieces.append(output[position:match.start()])
            pieces.append((int(match.group(1)) - 1, bool(match.group(2)), match.group(0)))
            position = match.end()
        pieces.append(output[position:])
        _TEMPLATES[output] = pieces
    return pieces


def filled(output, parts):
    """The parts of a variable's speech: its output with the parts of its
    children in the slots."""
    result = []
    for piece in template(as_text(output)):
        if not isinstance(piece, tuple):
            result.append(piece)
            continue
        index, is_ordinal, written = piece
        if index >= len(parts):
            result.append(written)
        else:
            result.append(ordinal(flattened(parts[index])) if is_ordinal else parts[index])
    return result


def flattened(parts):
    """The text of nested lists of texts, without recursion."""
    texts, pending = [], [parts]
    while pending:
        item = pending.pop()
        if isinstance(item, list):
            pending.extend(reversed(item))
        else:
            texts.append(item)
    return u' '.join(u''.join(texts).split())


def speech(tree):
    """The speech of a rewritten tree. Each node's speech is kept as a list of
    texts and of its children's lists, and joined once at the end, so that
    the work grows with the length of the speech, however deep the tree."""
    return flattened(bottom_up(tree, lambda node: node.getChildren(), spoken_parts))


def spoken_parts(node, parts):
    if node.type == VARIABLE and node.output is not None:
        return filled(node.output, parts)
    if node.type == LITERAL:
        return [leaf(node.value)]
    return [piece for part in parts for piece in (u' ', part)]


def indent(depth):
    """Two blanks a level; past MAX_INDENT levels the level as a number, so
    that the lines of a deep tree stay short."""
    if depth <= MAX_INDENT:
        return u'  ' * depth
    return u'  ' * MAX_INDENT + u'[%d] ' % depth


def describe(tree):
    """The lines that show a rewritten tree, one a node, indented by depth."""
    kinds = {VARIABLE: u'variable', CATEGORIES: u'categories', XML: u'element', LITERAL: u'text',
             WILDCARD: u'wildcard'}
    lines, pending = [], [(tree, 0)]
    while pending:
        node, depth = pending.pop()
        line = u'%s%s %s' % (indent(depth), kinds.get(node.type, node.type), as_text(node.value))
        if node.type == VARIABLE and node.output is not None:
            line += u'  [%s] "%s"' % (u', '.join(node.categories or ()), as_text(node.output))
        lines.append(line)
        pending.extend((child, depth + 1) for child in reversed(node.getChildren()))
    return lines


def escaped(text):
    text = text.replace(u'&', u'&amp;').replace(u'<', u'&lt;').replace(u'>', u'&gt;')
    # Double brackets would start espeak-ng's phoneme notation.
    return text.replace(u'[', u' ').replace(u']', u' ')


def synthesizer_word(word):
    core, tail = re.match(u'^(.*?)([,;:.]*)$', word).groups()
    letter = re.match(u'^([A-Za-z])(-th)?$', core)
    if letter and letter.group(2):
        core = u'[[%sT]]' % LETTER_SOUNDS[letter.group(1).lower()]
    elif letter:
        core = u'<say-as interpret-as="characters">%s</say-as>' % core
    elif core.endswith(u'-th'):
        core = escaped(core[:-3]) + u'th'
    else:
        core = SOUNDS.get(core, escaped(core))
    return core + tail


def synthesizer_text(speeches):
    """SSML for espeak-ng that says the speeches one after another."""
    said = [u' '.join(synthesizer_word(word) for word in s.split()) for s in speeches]
    # A tag right after the phoneme notation would be read out as text.
    return u'<speak>%s </speak>' % u' <break time="700ms"/> '.join(said)
