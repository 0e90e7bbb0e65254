"""espeak-ng: the SSML it is given for a speech, the WAV file it writes,
and speech said aloud, one at a time, a new one cutting off the last.

In the speech a word of one letter is always that letter; espeak-ng gets
SSML in which each such letter is said as a character and a letter's ordinal
("n-th") as one word ("enth").
"""

from __future__ import absolute_import

import os
import re
import struct
import subprocess
import tempfile

from reader.errors import InputError, as_text, failure

WAV_HEADER = 44

# How espeak-ng says each letter (its phoneme notation), for letter ordinals.
LETTER_SOUNDS = {
    'a': "'eI", 'b': "b'i:", 'c': "s'i:", 'd': "d'i:", 'e': "'i:", 'f': "'Ef", 'g': "dZ'i:",
    'h': "'eItS", 'i': "'aI", 'j': "dZ'eI", 'k': "k'eI", 'l': "'El", 'm': "'Em", 'n': "'En",
    'o': "'oU", 'p': "p'i:", 'q': "kj'u:", 'r': "'A@", 's': "'Es", 't': "t'i:", 'u': "j'u:",
    'v': "v'i:", 'w': "d'Vb@Lj,u:", 'x': "'Eks", 'y': "w'aI", 'z': "z'Ed",
}
# Words espeak-ng would read as something else ("xi" as a Roman numeral).
SOUNDS = {u'xi': u"[[ks'aI]]", u'mu': u"[[mj'u:]]", u'nu': u"[[nj'u:]]"}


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


def write_wav(speeches, path):
    """Has espeak-ng say the speeches into a WAV file, and checks what it
    wrote."""
    try:
        child = subprocess.Popen(['espeak-ng', '-m', '-w', path, '--stdin'],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
    except OSError as error:
        raise InputError('cannot run espeak-ng: %s' % error.strerror)
    err = child.communicate(synthesizer_text(speeches).encode('utf-8'))[1]
    # espeak-ng reports a file it cannot open on stderr, with status 0, and
    # says nothing of a write that fails.
    if child.returncode != 0 or err.strip():
        raise failure('espeak-ng', child.returncode, err)
    check_wav(path)


def check_wav(path):
    """A WAV file that holds sound: its header, its data chunk, and the length
    that the header gives."""
    shown = as_text(path)
    try:
        with open(path, 'rb') as wav:
            data = wav.read(1 << 20)
            size = os.fstat(wav.fileno()).st_size
    except (IOError, OSError) as error:
        raise InputError(u'espeak-ng wrote no WAV file %s: %s' % (shown, as_text(error.strerror)))
    if len(data) < WAV_HEADER or data[:4] != 'RIFF' or data[8:12] != 'WAVE':
        raise InputError(u'espeak-ng wrote no WAV data to %s' % shown)
    offset, length = 12, 0
    while offset + 8 <= len(data):
        name, length = data[offset:offset + 4], struct.unpack('<I', data[offset + 4:offset + 8])[0]
        if name == 'data':
            break
        offset, length = offset + 8 + length, 0
    if length == 0 or size < offset + 8 + length:
        raise InputError(u'espeak-ng wrote an empty or cut-off WAV file to %s '
                         u'(is the device full?)' % shown)


class Speaker(object):
    """Says speeches aloud with espeak-ng, one at a time: a new one cuts off
    the one before. Each goes to espeak-ng in a file, so that saying it never
    waits for espeak-ng to read."""

    def __init__(self):
        self.child = None
        self.files = []  # the SSML and what espeak-ng says on stderr

    def say(self, speech):
        self.stop()
        ssml = self.file(synthesizer_text([speech]).encode('utf-8'))
        err = self.file('')
        try:
            with open(os.devnull, 'wb') as sink, open(err, 'wb') as errors:
                self.child = subprocess.Popen(['espeak-ng', '-m', '-f', ssml], stdin=sink,
                                              stdout=sink, stderr=errors)
        except OSError as error:
            raise InputError('cannot run espeak-ng: %s' % error.strerror)

    def stop(self):
        """Cuts off the speech being said. One that ended by itself first
        is checked: espeak-ng says on stderr, with status 0, that it finds no
        audio device."""
        try:
            if self.child is not None and self.child.poll() is None:
                self.child.terminate()
                self.child.wait()
            elif self.child is not None:
                self.check()
        finally:
            self.clean()

    def finish(self):
        """Waits until the last speech has been said, and checks it."""
        try:
            if self.child is not None:
                self.child.wait()
                self.check()
        finally:
            self.clean()

    def check(self):
        with open(self.files[1], 'rb') as errors:
            lines = as_text(errors.read()).strip().splitlines()
        status = self.child.returncode
        if status == 0 and lines:
            raise InputError(u'cannot play the speech: espeak-ng finds no audio device (%s)'
                             % lines[-1].strip())
        if status != 0:
            raise failure('espeak-ng', status, u'\n'.join(lines))

    def file(self, content):
        handle, path = tempfile.mkstemp(prefix='speech-')
        os.write(handle, content)
        os.close(handle)
        self.files.append(path)
        return path

    def clean(self):
        self.child = None
        for path in self.files:
            os.remove(path)
        self.files = []
