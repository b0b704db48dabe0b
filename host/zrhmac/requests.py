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
        self.content = content

    def __call__(self, request):
        # Any body is signed as it is sent, an upload too; `content` stands in where there is none.
        content = request.body or self.content
        content = content.encode() if isinstance(content, str) else content
        host = urlsplit(self.target.url).netloc.rpartition("@")[2]
        now = int(time.time())
        proof = signing.signature(
            self.private_key, self.target.method, host, self.target.path_url, now, content
        )
        request.headers["Authorization"] = f"{signing.SCHEME} {self.public_key};{now};{proof}"
        return request
