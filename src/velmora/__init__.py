"""Pattern database conversion and pattern application for spoken mathematics."""
