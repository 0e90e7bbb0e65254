"""espeak-ng: the SSML it is given for a speech, its rate and voice, the
speech said aloud (--play) and written to a WAV file (--wav), and lines said
aloud one at a time, each cut off by the next (--explore --play).

A line of the reader (reader.speech.letters) is said in SSML: the words of a
page as they are, the speech of a formula with each letter marked as a
character and a letter's ordinal as the word that says it ("enth"). Lines
are parted by a pause.
"""

from __future__ import absolute_import

import os
import struct
import subprocess
import tempfile

from reader.errors import InputError, as_text, failure
from reader.speech import letters

WAV_HEADER = 44
# The rates espeak-ng says at, in words a minute: it says none slower than 80.
RATES = (80, 1000)

# Words espeak-ng would read as something else ("xi" as a Roman numeral).
SOUNDS = {u'xi': u"[[ks'aI]]", u'mu': u"[[mj'u:]]", u'nu': u"[[nj'u:]]"}


def escaped(text):
    text = text.replace(u'&', u'&amp;').replace(u'<', u'&lt;').replace(u'>', u'&gt;')
    # Double brackets would start espeak-ng's phoneme notation.
    return text.replace(u'[', u' ').replace(u']', u' ')


def synthesizer_word(word):
    """A word of the speech in SSML."""
    core, tail, letter, is_ordinal = letters.parts(word)
    if is_ordinal:
        core = escaped(letters.ordinal_word(core, letter))
    elif letter is not None:
        core = u'<say-as interpret-as="characters">%s</say-as>' % core
    else:
        core = SOUNDS.get(core, escaped(core))
    return core + tail


def synthesizer_line(segments):
    return letters.joined(segments, synthesizer_word, escaped)


def synthesizer_text(lines):
    """SSML for espeak-ng that says the lines (each a list of segments) one
    after another."""
    # A tag right after the phoneme notation would be read out as text.
    return u'<speak>%s </speak>' % u' <break time="700ms"/> '.join(
        synthesizer_line(line) for line in lines)


def espeak(settings, *arguments):
    """The espeak-ng command for SSML on standard input. settings: (rate in
    words a minute or None, voice name or None)."""
    rate, voice = settings
    command = ['espeak-ng', '-m']
    if rate is not None:
        command += ['-s', str(rate)]
    if voice is not None:
        command += ['-v', voice]
    return command + list(arguments) + ['--stdin']


def run(command, text):
    """Runs espeak-ng on SSML: its status and what it said on stderr."""
    try:
        child = subprocess.Popen(command, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE)
    except OSError as error:
        raise InputError('cannot run espeak-ng: %s' % error.strerror)
    err = child.communicate(text.encode('utf-8'))[1]
    return child.returncode, err


def play(text, settings):
    """Has espeak-ng say SSML aloud."""
    status, err = run(espeak(settings), text)
    check_played(status, err, u'; --wav FILE writes the speech to a file')


def check_played(status, err, advice=u''):
    """What espeak-ng said on stderr as it played: without an audio device it
    says so, with status 0."""
    lines = as_text(err).strip().splitlines()
    if status == 0 and lines:
        raise InputError(u'cannot play the speech: espeak-ng finds no audio device (%s)%s'
                         % (lines[-1].strip(), advice))
    if status != 0 or lines:
        raise failure('espeak-ng', status, err)


def write_wav(text, path, settings):
    """Has espeak-ng say SSML into a WAV file, and checks what it wrote."""
    status, err = run(espeak(settings, '-w', path), text)
    # espeak-ng reports a file it cannot open on stderr, with status 0, and
    # says nothing of a write that fails.
    if status != 0 or err.strip():
        raise failure('espeak-ng', status, err)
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
    """Says lines (lists of segments) aloud with espeak-ng, one at a time: a
    new one cuts off the one before. espeak-ng reads each from a file, so
    that saying a line never waits for espeak-ng to read it."""

    def __init__(self, settings):
        self.settings = settings
        self.child = None
        self.files = []  # the SSML and what espeak-ng says on stderr

    def say(self, segments):
        self.stop()
        ssml = self.file(synthesizer_text([segments]).encode('utf-8'))
        err = self.file('')
        try:
            with open(ssml, 'rb') as text, open(os.devnull, 'wb') as sink, \
                    open(err, 'wb') as errors:
                self.child = subprocess.Popen(espeak(self.settings), stdin=text, stdout=sink,
                                              stderr=errors)
        except OSError as error:
            raise InputError('cannot run espeak-ng: %s' % error.strerror)

    def stop(self):
        """Cuts off the line being said; one that ended by itself first is
        checked."""
        try:
            if self.child is not None and self.child.poll() is None:
                self.child.terminate()
                self.child.wait()
            elif self.child is not None:
                self.check()
        finally:
            self.clean()

    def finish(self):
        """Waits until the last line has been said, and checks it."""
        try:
            if self.child is not None:
                self.child.wait()
                self.check()
        finally:
            self.clean()

    def check(self):
        with open(self.files[1], 'rb') as errors:
            check_played(self.child.returncode, errors.read())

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
