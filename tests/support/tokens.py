"""Tokens read and made with PyJWT, independently of the product."""

import time

import jwt
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric import rsa

from tarvo_host import database, paths, schema

PRIVATE_KEY = serialization.load_pem_private_key(paths.JWT_PRIVATE_KEY.read_bytes(), password=None)
PUBLIC_KEY = paths.JWT_PUBLIC_KEY.read_text()

OTHER_KEY = rsa.generate_private_key(65537, 2048)
OTHER_PRIVATE = OTHER_KEY.private_bytes(
    serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8, serialization.NoEncryption()
).decode()


def claims_of(token, key=PUBLIC_KEY):
    return jwt.decode(token, key, algorithms=["RS256"])


def forge(key=PRIVATE_KEY, algorithm="RS256", **claims):
    """A token that was never stored. A claim given as None is left out."""
    now = int(time.time())
    claims = {"uuid": "u", "jti": "j", "type": "auth", "iat": now, "exp": now + 60, **claims}
    return jwt.encode({k: v for k, v in claims.items() if v is not None}, key, algorithm)


def stored_rows(table=schema.token):
    return database.engine().execute(table.select().order_by(*table.primary_key)).all()
