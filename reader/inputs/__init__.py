"""Formulas where they live: MathML (mathml), TeX (tex), and the bytes of
files and arguments (reading)."""
