"""`tarvo-host serve`, except that the token library must parse the key for each use."""

from types import SimpleNamespace

from jose import jwt

from handlerworkers import tokenmint
from tarvo_host.__main__ import main

tokenmint.jwt = SimpleNamespace(
    encode=lambda key, **rest: jwt.encode(key=tokenmint.jwt_private_key, **rest),
    decode=lambda token, key, **rest: jwt.decode(token, tokenmint.jwt_private_key, **rest),
    get_unverified_header=jwt.get_unverified_header,
)
main()
