"""Formulas where they live: what an input is (sources), MathML (mathml),
HTML pages (html), texts with formulas in them (text), the words and
formulas of a page in order (passages), TeX (tex), and the bytes of files
and arguments (reading)."""
