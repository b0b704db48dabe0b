"""A walk through the service as its clients see it.

Start it with `make run`, then: .venv/bin/python examples/tour.py
The tour asks for the admin password unless TARVO_ADMIN_PASSWORD has it.
"""

import getpass
import hmac
import json
import os
import sys
import time
from pathlib import Path

import requests
from jose import jwt

HOST = "127.0.0.1:" + os.environ.get("TARVO_PORT", "8080")
CERTS = Path(os.environ.get("TARVO_ROOT", "var"), "opt/tarvo-auth/certs")


def sign(method, path, body):
    """The header with which a platform service proves itself."""
    public = (CERTS / "appliance_public.key").read_text()
    private = (CERTS / "appliance_private.key").read_bytes()
    now = int(time.time())
    proof = hmac.new(private, f"{method}\n{HOST}\n{path}\n{now}\n{body}".encode(), "sha256")
    return {"Authorization": f"HMAC-SHA256 {public};{now};{proof.hexdigest()}"}


def step(title, method, path, body, *, expect=200, signed=False):
    """Sends one request, shows the answer, and gives the token in it, if any."""
    text = json.dumps(body)
    headers = sign(method, path, text) if signed else {}
    answer = requests.request(method, f"http://{HOST}{path}", data=text, headers=headers, timeout=9)
    print(f"{title:<26} {method:<6} {answer.status_code} {answer.text.strip()[:44]}")
    if answer.status_code != expect:
        sys.exit(f"Expected {expect}")
    return answer.json().get("token") if answer.ok and answer.text else None


def claims_of(token):
    """Any service can check a token with the public key alone."""
    return jwt.decode(token, (CERTS / "jwtpublic.key").read_text(), algorithms=["RS256"])


password = os.environ.get("TARVO_ADMIN_PASSWORD") or getpass.getpass("Password of admin: ")
login = {"credentials": {"loginid": "admin", "password": password}}
token = step("Log in", "POST", "/authenticate", login)
step("Ask for the status", "POST", "/token", {"action": "get_status", "token": token})
token = step("Refresh", "PUT", "/token", {"token": token})

guest = {"email": "guest@example.org", "allowed_iris": ["/reports/7"], "invalidate_iri": "/done"}
order = {"action": "generate_restricted_token", "data": guest}
restricted = step("Get a restricted token", "POST", "/token", order, signed=True)
print("  It reaches", claims_of(restricted)["allowed_iris"])

session = claims_of(token)
step("Log out", "DELETE", f"/token/{session['jti']}", {"uuid": session["uuid"]}, signed=True)
step(
    "Ask for the status again",
    "POST",
    "/token",
    {"action": "get_status", "token": token},
    expect=401,
)
