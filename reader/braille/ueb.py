"""The final pass of UEB."""


def cells(tokens):
    return u''.join(token.cells for token in tokens)
