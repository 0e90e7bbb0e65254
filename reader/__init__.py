"""A reader that speaks mathematics: formulas in MathML or TeX, on their own
or in pages and texts, made into an expression tree, rewritten with the
patterns of an equation database (converted by velmora.database, applied by
velmora.parser), and said as speech.

    reader.inputs      formulas where they live: MathML, HTML, TeX, text
    reader.tree        the expression tree of velmora.pattern_tree nodes
    reader.rewriting   the equation database and the rewriting
    reader.speech      the speech of a rewritten tree, and its database
    reader.synth       espeak-ng
    reader.cli         the command (examples/speak.py)

The package needs the built velmora package on the path (PYTHONPATH=build).
"""
