"""The names of characters that no pattern covers."""

from __future__ import absolute_import

import unicodedata

from reader.codepoints import code_points


def character_name(character):
    """The name of a character (one code point, which a narrow interpreter
    holds as two surrogates beyond the first plane)."""
    if len(character) > 1:
        return u'character %X' % code_points(character)[0]
    name = unicodedata.name(character, None)
    return name.lower() if name else u'character %X' % ord(character)
