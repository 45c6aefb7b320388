"""Quillhop's score service: the game's score exchange as a WSGI application."""
