"""The speech of a rewritten tree (saying), the names of characters that no
pattern covers (characters), and the equation database equations.json with
make_equations.py, which writes it."""
