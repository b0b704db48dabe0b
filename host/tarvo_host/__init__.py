"""A small stand-in for the platform's web application."""


class HostError(Exception):
    """Something the operator must put right; its text is the one line they are shown."""
