# -*- coding: utf-8 -*-
"""The names of characters that no pattern covers, as a reader says them:
"one half", "micro", "e acute", "two-headed right arrow", never the raw
name that Unicode gives a character ("vulgar fraction one half", "latin small
letter e with acute").

A character is named by the first of:
- NAMES, the names chosen by hand where a reader's word is not in the
  Unicode name at all (per mille, angstrom, the equilibrium arrows);
- the letters of Unicode's mathematical styles, by their style ("bold
  capital A"), beyond the first plane too;
- its Unicode name in a reader's words: a letter of a script is the letter
  with its marks ("e acute", "capital A ring", "Cyrillic zhe"), directions
  are "right", "left", "up" and "down", and the words a reader leaves out
  ("sign", "symbol", "operator" at the end, "mathematical", "combining")
  are left out.

A character with no name to go by (one of a private use area, one Unicode
does not assign, an ideograph, one beyond the first plane outside the styled
letters) has none here: the speech says "unknown symbol" for it. Characters
that show nothing (format characters, spaces) say nothing.
"""

from __future__ import absolute_import

import re
import unicodedata

from reader.codepoints import code_points, styled_letter

UNKNOWN = u'unknown symbol'

# The names chosen by hand.
NAMES = {
    # Punctuation and signs of ASCII, said as a reader names them.
    u'!': u'exclamation mark', u'"': u'quote', u'#': u'hash', u'$': u'dollar',
    u'%': u'percent', u'&': u'ampersand', u"'": u'apostrophe', u'(': u'open paren',
    u')': u'close paren', u'*': u'star', u'+': u'plus', u',': u'comma', u'-': u'minus',
    u'.': u'period', u'/': u'slash', u':': u'colon', u';': u'semicolon', u'<': u'less than',
    u'=': u'equals', u'>': u'greater than', u'?': u'question mark', u'@': u'at',
    u'[': u'open bracket', u'\\': u'backslash', u']': u'close bracket', u'^': u'caret',
    u'_': u'underscore', u'`': u'grave', u'{': u'open brace', u'|': u'vertical bar',
    u'}': u'close brace', u'~': u'tilde',
    # Latin-1
    u'¡': u'inverted exclamation mark', u'¢': u'cent', u'£': u'pound', u'¤': u'currency',
    u'¥': u'yen', u'¦': u'broken bar', u'§': u'section', u'¨': u'umlaut',
    u'©': u'copyright', u'ª': u'feminine ordinal', u'«': u'open guillemet', u'¬': u'not',
    u'®': u'registered', u'¯': u'bar', u'°': u'degree', u'±': u'plus or minus',
    u'²': u'superscript 2', u'³': u'superscript 3', u'´': u'acute', u'\u00b5': u'micro',
    u'¶': u'paragraph', u'·': u'middle dot', u'¸': u'cedilla', u'¹': u'superscript 1',
    u'º': u'masculine ordinal', u'»': u'close guillemet', u'¿': u'inverted question mark',
    u'×': u'times', u'÷': u'divided by', u'\u00c5': u'angstrom', u'ß': u'sharp s',
    u'Ø': u'capital O slash', u'ø': u'o slash', u'Æ': u'capital A E ligature',
    u'æ': u'a e ligature',
    # Marks and letters of other blocks
    u'ˆ': u'hat', u'ˇ': u'check', u'˘': u'breve', u'˙': u'dot', u'˚': u'ring',
    u'˜': u'tilde', u'˝': u'double acute', u'ı': u'dotless i', u'ȷ': u'dotless j',
    u'ℏ': u'h bar', u'ħ': u'h bar', u'ƛ': u'lambda bar', u'ϰ': u'variant kappa',
    u'ϑ': u'variant theta', u'ϕ': u'variant phi', u'ϖ': u'variant pi', u'ϱ': u'variant rho',
    u'ϵ': u'variant epsilon', u'϶': u'reversed epsilon', u'ϝ': u'digamma', u'Ϝ': u'capital digamma',
    u'\u0338': u'not', u'\u20d2': u'not', u'\u20e5': u'not',
    # Letterlike symbols and number forms
    u'\u212b': u'angstrom', u'\u2103': u'degrees Celsius', u'℉': u'degrees Fahrenheit',
    u'\u2126': u'ohm', u'\u2127': u'mho', u'\u212a': u'kelvin', u'ℵ': u'aleph', u'ℶ': u'bet',
    u'ℷ': u'gimel', u'ℸ': u'dalet', u'℘': u'Weierstrass p', u'ℓ': u'script l',
    u'№': u'number', u'℗': u'sound recording copyright', u'℞': u'prescription',
    u'™': u'trademark', u'℠': u'service mark', u'℮': u'estimated', u'⅋': u'turned ampersand',
    u'℩': u'turned iota', u'Ⅎ': u'turned capital F', u'⅁': u'turned sans-serif capital G',
    u'ⅅ': u'double-struck italic capital D', u'ⅆ': u'double-struck italic d',
    u'ⅇ': u'double-struck italic e', u'ⅈ': u'double-struck italic i',
    u'ⅉ': u'double-struck italic j', u'℅': u'care of', u'℈': u'scruple',
    u'⅟': u'one over', u'↉': u'zero thirds', u'ℑ': u'black-letter capital I',
    u'ℜ': u'black-letter capital R',
    # Punctuation, per mille and marks of writing
    u'‰': u'per mille', u'‱': u'per ten thousand', u'′': u'prime', u'″': u'double prime',
    u'‴': u'triple prime', u'⁗': u'quadruple prime', u'‵': u'reversed prime',
    u'‶': u'reversed double prime', u'‷': u'reversed triple prime', u'†': u'dagger',
    u'‡': u'double dagger', u'•': u'bullet', u'…': u'dot dot dot', u'‥': u'two dots',
    u'‖': u'double vertical bar', u'‘': u'open single quote', u'’': u'close single quote',
    u'‚': u'low single quote', u'“': u'open quote', u'”': u'close quote', u'„': u'low quote',
    u'‹': u'open single guillemet', u'›': u'close single guillemet', u'‾': u'overline',
    u'⁄': u'fraction slash', u'⁁': u'caret insertion point', u'⁃': u'hyphen bullet',
    u'‐': u'hyphen', u'‑': u'hyphen', u'‒': u'figure dash', u'–': u'en dash',
    u'—': u'em dash', u'―': u'horizontal bar', u'‗': u'double low line', u'€': u'euro',
    u'⁀': u'tie', u'\u2800': u'blank braille cell', u'\u20db': u'triple dot',
    u'\u20dc': u'quadruple dot',
    # Arrows a reader names by what they mean
    u'⇌': u'equilibrium arrow', u'⇋': u'reverse equilibrium arrow',
    u'⥂': u'right arrow above short left arrow', u'⥄': u'short right arrow above left arrow',
    u'⇄': u'right arrow over left arrow', u'⇆': u'left arrow over right arrow',
    u'↔': u'left right arrow', u'⇔': u'left right double arrow', u'↕': u'up down arrow',
    u'⇕': u'up down double arrow', u'↦': u'maps to', u'↤': u'maps from', u'⟼': u'long maps to',
    # Operators that have a short name of their own
    u'∀': u'for all', u'∁': u'complement', u'∂': u'partial', u'∃': u'there exists',
    u'∄': u'there does not exist', u'∅': u'empty set', u'∆': u'increment', u'∇': u'del',
    u'∈': u'element of', u'∉': u'not an element of', u'∋': u'contains as member',
    u'∎': u'end of proof', u'∏': u'product', u'∐': u'coproduct', u'∑': u'sum',
    u'−': u'minus', u'∓': u'minus or plus', u'∔': u'dot plus', u'∕': u'division slash',
    u'∖': u'set minus', u'∗': u'star', u'∘': u'ring', u'∙': u'bullet',
    u'√': u'square root', u'∛': u'cube root', u'∜': u'fourth root', u'∝': u'proportional to',
    u'∞': u'infinity', u'∟': u'right angle', u'∠': u'angle', u'∡': u'measured angle',
    u'∢': u'spherical angle', u'∣': u'divides', u'∤': u'does not divide', u'∥': u'parallel to',
    u'∦': u'not parallel to', u'∧': u'and', u'∨': u'or', u'∩': u'intersection', u'∪': u'union',
    u'∫': u'integral', u'∬': u'double integral', u'∭': u'triple integral',
    u'∮': u'contour integral', u'∯': u'surface integral', u'∰': u'volume integral',
    u'∴': u'therefore', u'∵': u'because', u'∶': u'ratio', u'∷': u'proportion',
    u'∼': u'tilde', u'≀': u'wreath product', u'≠': u'not equal to',
    u'≤': u'less than or equal to', u'≥': u'greater than or equal to', u'≪': u'much less than',
    u'≫': u'much greater than', u'⊂': u'subset of', u'⊃': u'superset of',
    u'⊆': u'subset of or equal to',
    u'⊇': u'superset of or equal to', u'⊄': u'not subset of', u'⊅': u'not superset of',
    u'⊈': u'not subset of or equal to', u'⊉': u'not superset of or equal to',
    u'⊏': u'square subset of', u'⊐': u'square superset of',
    u'⊑': u'square subset of or equal to', u'⊒': u'square superset of or equal to',
    u'⪯': u'precedes or equals', u'⪰': u'succeeds or equals',
    u'≼': u'curly precedes or equals', u'≽': u'curly succeeds or equals',
    u'⊢': u'proves', u'⊬': u'does not prove', u'⊨': u'models', u'⊧': u'models',
    u'⊭': u'does not model', u'⊤': u'top', u'⋉': u'left semidirect product',
    u'⋊': u'right semidirect product', u'⨯': u'cross product', u'≐': u'dot equals',
    u'≍': u'asymptotic to', u'≭': u'not asymptotic to', u'≜': u'is defined as',
    u'≝': u'equals by definition', u'≔': u'colon equals', u'≕': u'equals colon',
    u'⊘': u'circled slash', u'◁': u'left-pointing triangle',
    u'▷': u'right-pointing triangle', u'⋋': u'left three times', u'⋌': u'right three times',
    u'⨿': u'amalgamation',
    u'⊕': u'circled plus', u'⊗': u'circled times',
    u'⊥': u'perpendicular', u'⋅': u'dot', u'⋆': u'star', u'⋮': u'vertical dots',
    u'⋯': u'dot dot dot', u'⋰': u'up right diagonal dots', u'⋱': u'diagonal dots',
    u'⌀': u'diameter', u'⌈': u'left ceiling', u'⌉': u'right ceiling', u'⌊': u'left floor',
    u'⌋': u'right floor', u'⟨': u'open angle bracket', u'⟩': u'close angle bracket',
    u'⟦': u'open double bracket', u'⟧': u'close double bracket', u'⌢': u'frown',
    u'⌣': u'smile', u'□': u'square', u'■': u'black square', u'△': u'triangle',
    u'▽': u'down triangle', u'◊': u'lozenge', u'○': u'circle', u'●': u'black circle',
    u'★': u'black star', u'☆': u'star', u'♠': u'spades', u'♣': u'clubs', u'♥': u'hearts',
    u'♦': u'diamonds', u'♭': u'flat', u'♮': u'natural', u'♯': u'sharp', u'✓': u'check mark',
    u'✗': u'cross mark', u'✠': u'Maltese cross', u'\ufe37': u'over brace', u'\ufe38': u'under brace',
    u'⏞': u'over brace', u'⏟': u'under brace', u'⎴': u'over bracket', u'⎵': u'under bracket',
    u'⏜': u'over paren', u'⏝': u'under paren',
}

# Characters beyond the first plane, which a narrow interpreter cannot name
# (the styled letters are named by their style).
ASTRAL = {
    0x1D11E: u'G clef', 0x1D122: u'F clef', 0x1D121: u'C clef', 0x1D15D: u'whole note',
    0x1D15E: u'half note', 0x1D15F: u'quarter note', 0x1D160: u'eighth note',
    0x1D161: u'sixteenth note', 0x1D6A4: u'dotless i', 0x1D6A5: u'dotless j',
    0x1D7CA: u'bold capital digamma', 0x1D7CB: u'bold digamma',
}

# The Greek letters of the mathematical styles, 58 in each of these styles
# from U+1D6A8 on.
GREEK_STYLES = ['bold', 'italic', 'bold italic', 'bold sans-serif', 'sans-serif bold italic']
GREEK_LETTERS = (u'alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi '
                 u'omicron pi rho theta sigma tau upsilon phi chi psi omega').split()
GREEK_SMALL = (GREEK_LETTERS[:17] + [u'final sigma'] + GREEK_LETTERS[18:]
               + [u'partial', u'variant epsilon', u'variant theta', u'variant kappa',
                  u'variant phi', u'variant rho', u'variant pi'])
GREEK_STYLED = ([u'capital ' + letter for letter in GREEK_LETTERS[:17]] + [u'capital variant theta']
                + [u'capital ' + letter for letter in GREEK_LETTERS[18:]] + [u'del'] + GREEK_SMALL)

# Scripts whose letters are said without the script's name.
PLAIN_SCRIPTS = ('LATIN', 'GREEK')
# The marks of a letter, as a reader says them.
MARKS = {u'DIAERESIS': u'umlaut', u'RING ABOVE': u'ring', u'DOT ABOVE': u'dot',
         u'STROKE': u'stroke', u'CARON': u'caron', u'VRACHY': u'breve',
         u'PERISPOMENI': u'circumflex', u'OXIA': u'acute', u'VARIA': u'grave'}
# Words of Unicode names and a reader's words for them ('' leaves a word out).
WORDS = {
    u'RIGHTWARDS': u'right', u'LEFTWARDS': u'left', u'UPWARDS': u'up', u'DOWNWARDS': u'down',
    u'SOLIDUS': u'slash', u'N-ARY': u'large', u'LESS-THAN': u'less than',
    u'GREATER-THAN': u'greater than', u'HYPHEN-MINUS': u'minus', u'DIAERESIS': u'umlaut',
    u'DRAWINGS': u'', u'OPERATOR': u'', u'ACCENT': u'', u'HEADED': u'headed',
    u'TWO-HEADED': u'two-headed', u'BLACK-LETTER': u'fraktur', u'LATIN': u'',
    u'LETTER': u'', u'DIGIT': u'', u'SMALL': u'', u'GREEK': u'Greek',
}
# Name words after which a single letter stays a capital.
CAPITAL_WORDS = (u'CAPITAL', u'SYMBOL')
DIRECTIONS = u'(RIGHTWARDS|LEFTWARDS|UPWARDS|DOWNWARDS)'
LETTER = re.compile(u'^(\\w+) (SMALL|CAPITAL) LETTER (.+?)(?: WITH (.+))?$')
OTHER_LETTER = re.compile(u'^(\\w+) LETTER (.+)$')
LIGATURE = re.compile(u'^LATIN (SMALL|CAPITAL) LIGATURE ([A-Z]+)$')
VARIANT = re.compile(u'^GREEK (CAPITAL )?(\\w+) SYMBOL$')
MOVED_DIRECTION = re.compile(u'^%s ((?:[\\w-]+ )*?)(ARROW|HARPOON|ARROWS)\\b' % DIRECTIONS)
# Prefixes a reader leaves out.
PREFIXES = re.compile(u'^(MATHEMATICAL|MUSICAL SYMBOL|VULGAR FRACTION|COMBINING|'
                      u'MODIFIER LETTER|BOX DRAWINGS|APL FUNCTIONAL SYMBOL) ')
# Suffixes a reader leaves out.
SUFFIXES = re.compile(u' (SIGN|SYMBOL|OPERATOR|ACCENT)$')
BRAILLE = re.compile(u'^BRAILLE PATTERN DOTS-([1-8]+)$')


def character_name(character):
    """The name of a character and the combining marks after it (a narrow
    interpreter holds one beyond the first plane as two surrogates); None for
    a character with no name to go by."""
    points = code_points(character)
    if len(points) > 1:  # a letter and its marks may be one character (e acute)
        points = code_points(unicodedata.normalize('NFC', character))
    base, marks = points[0], points[1:]
    name = single_name(base)
    if name is None:
        return None
    for mark in marks:
        said = single_name(mark)
        if said is None:
            return None
        # A slash through a character negates it: "not" before it.
        name = u'%s %s' % ((said, name) if said == u'not' else (name, said))
    return name


def single_name(point):
    """The name of one code point, '' for one that shows nothing, None for
    one with no name to go by."""
    if point >= 0x10000:
        styled = styled_letter(astral(point))
        if styled:
            style, letter = styled
            return u'%s %s' % (style, spoken_letter(letter))
        if 0x1D6A8 <= point < 0x1D6A8 + 58 * len(GREEK_STYLES):
            style, index = divmod(point - 0x1D6A8, 58)
            return u'%s %s' % (GREEK_STYLES[style], GREEK_STYLED[index])
        return ASTRAL.get(point)
    character = unichr(point)
    if character in NAMES:
        return NAMES[character]
    category = unicodedata.category(character)
    if category in ('Cf', 'Zs', 'Zl', 'Zp', 'Cc'):
        return u''
    name = unicodedata.name(character, u'')
    if not name or name.endswith(u'-%04X' % point):
        return None
    return from_unicode(name)


def astral(point):
    point -= 0x10000
    return unichr(0xD800 + (point >> 10)) + unichr(0xDC00 + (point & 0x3FF))


def spoken_letter(letter):
    return u'capital ' + letter if letter.isupper() else letter


def from_unicode(name):
    """A Unicode name in a reader's words."""
    braille = BRAILLE.match(name)
    if braille:
        return u'braille dots ' + u' '.join(braille.group(1))
    variant = VARIANT.match(name)
    if variant:
        capital, letter = variant.groups()
        return u'%svariant %s' % (u'capital ' if capital else u'', letter.lower())
    ligature = LIGATURE.match(name)
    if ligature:  # its letters, then the word ("capital O E ligature")
        case, letters = ligature.groups()
        said = letters if case == u'CAPITAL' else letters.lower()
        return u'%s%s ligature' % (u'capital ' if case == u'CAPITAL' else u'', u' '.join(said))
    letter = LETTER.match(name.replace(u' WITH SMALL LETTER ', u' '))
    if letter:
        script, case, base, marks = letter.groups()
        said = base.lower() if len(base) > 1 else base.lower() if case == u'SMALL' else base
        words = [] if script in PLAIN_SCRIPTS else [script.capitalize()]
        if case == u'CAPITAL':
            words.insert(0, u'capital')
        words.append(said)
        for mark in (marks.split(u' AND ') if marks else []):
            words.append(MARKS.get(mark, mark.lower()))
        return u' '.join(words)
    other = OTHER_LETTER.match(name)
    if other and not PREFIXES.match(name):
        script, letter = other.groups()
        return u'%s %s' % (script.capitalize(), letter.lower())
    name = PREFIXES.sub(u'', name)
    if u' ' in name:
        name = SUFFIXES.sub(u'', name)
    name = MOVED_DIRECTION.sub(lambda m: u'%s%s %s' % (m.group(2), m.group(1), m.group(3)), name)
    name = name.replace(u'TWO HEADED', u'TWO-HEADED')
    words, previous = [], u''
    for word in name.split():
        if word == u'A' and previous not in CAPITAL_WORDS + (u'', u'SMALL'):
            # The article ("X IN A RECTANGLE BOX"): a lone "a" in the speech
            # is the letter.
            continue
        if len(word) == 1 and word.isalpha() and previous in CAPITAL_WORDS + (u'',):
            said = word
        elif len(word) == 1 and previous == u'SMALL':
            said = word.lower()
        else:
            said = WORDS.get(word, word.lower())
        if not said:
            previous = u'SMALL' if word == u'SMALL' else previous
            continue
        words.append(said)
        previous = word
    return u' '.join(words)
