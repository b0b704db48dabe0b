"""Stands in for the platform's password tool: `--encrypt TEXT PHRASE`, `--decrypt VALUE PHRASE`."""

import base64
import os
import sys

from cryptography.fernet import Fernet, InvalidToken
from cryptography.hazmat.primitives.kdf.scrypt import Scrypt


def cipher(salt, pass_phrase):
    key = Scrypt(salt, length=32, n=2**14, r=8, p=1).derive(os.fsencode(pass_phrase))
    return Fernet(base64.urlsafe_b64encode(key))


def encrypt(text, pass_phrase):
    salt = os.urandom(16)
    return f"{salt.hex()}.{cipher(salt, pass_phrase).encrypt(text.encode()).decode()}"


def decrypt(value, pass_phrase):
    try:
        salt, sealed = value.split(".")
        return "Password: " + cipher(bytes.fromhex(salt), pass_phrase).decrypt(sealed).decode()
    except (ValueError, InvalidToken):
        sys.exit("The value is damaged or the pass phrase is wrong")


if __name__ == "__main__":
    actions = {"--encrypt": encrypt, "--decrypt": decrypt}
    if len(sys.argv) != 4 or sys.argv[1] not in actions:
        sys.exit(__doc__)
    print(actions[sys.argv[1]](*sys.argv[2:]))
