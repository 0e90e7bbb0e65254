"""Braille of formulas in the Nemeth code and in Unified English Braille,
from the same expression trees as speech."""
