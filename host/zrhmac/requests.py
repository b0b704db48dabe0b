"""Signs an outgoing request for the HMAC authorizer."""

import time
from urllib.parse import urlsplit

from requests import Request
from requests.auth import AuthBase

from tarvo_host import signing


class HmacAuth(AuthBase):
    def __init__(self, url, method, public_key, private_key, content):
        self.target = Request(method, url).prepare()  # The URL as it goes on the wire.
        self.public_key = public_key
        self.private_key = private_key
        self.content = content.encode() if isinstance(content, str) else content

    def __call__(self, request):
        now = int(time.time())
        host, path = urlsplit(self.target.url).netloc, self.target.path_url
        proof = signing.signature(
            self.private_key, self.target.method, host, path, now, self.content
        )
        request.headers["Authorization"] = f"{signing.SCHEME} {self.public_key};{now};{proof}"
        return request
