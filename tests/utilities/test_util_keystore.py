import os
import subprocess
import traceback
from pathlib import Path

import pytest
from cryptography.hazmat.primitives.serialization import (
    Encoding,
    PublicFormat,
    load_pem_private_key,
)
from OpenSSL import crypto

from mol.commonlibs.paths import get_path
from tests.support.servers import program
from utilities import util

STORE_PASSWORD = "Sixteen0letters1"
PASS_PHRASE = "pass-phrase: 16!"
KEYSTORE = Path(util.CLIENT_KEYSTORE_PATH)
WORKING_FILES = [Path(p) for p in (util.CERT_PATH, util.PKEY_PATH, util.CLIENT_TMP_KEYSTORE_PATH)]


@pytest.fixture
def identity(authority):
    def issue():
        leaf = authority.issue_cert("client.example.org")
        return leaf.cert_chain_pems[0].bytes().decode(), leaf.private_key_pem.bytes().decode()

    return issue


@pytest.fixture
def keystore(monkeypatch, identity):
    """A keystore that holds the identity "first". Gives its bytes."""
    program("keytool")
    monkeypatch.setattr(util, "KEYSTORE_PWD", STORE_PASSWORD)
    assert util.add_identity_to_keystore("first", *identity()) == (True, "")
    yield KEYSTORE.read_bytes()
    KEYSTORE.unlink()
    assert not any(path.exists() for path in WORKING_FILES)


def test_an_identity_is_imported_without_exposing_a_secret(keystore, identity, monkeypatch):
    for path in WORKING_FILES:
        path.write_text("left over")
        path.chmod(0o666)
    seen = []

    def watch(command, **options):
        modes = [path.stat().st_mode & 0o777 for path in WORKING_FILES if path.exists()]
        seen.append((STORE_PASSWORD in " ".join(command), modes))
        return subprocess.check_output(command, **options)

    monkeypatch.setattr(util, "check_output", watch)
    cert, key = identity()
    assert util.add_identity_to_keystore(key=key, cert=cert, identity_name="web") == (True, "")

    assert seen == [(False, [0o600] * 2), (False, [0o600] * 3)]
    assert STORE_PASSWORD not in os.environ.values()
    listing = subprocess.check_output(
        ["keytool", "-list", "-keystore", KEYSTORE, "-storepass", STORE_PASSWORD], text=True
    )
    assert "kbn_client_identity_first," in listing
    assert "kbn_client_identity_web," in listing


def test_failures_leave_the_keystore_as_it_was(keystore, identity, monkeypatch, tmp_path):
    def unchanged():
        return KEYSTORE.read_bytes() == keystore and not any(map(Path.exists, WORKING_FILES))

    cert, key = identity()
    ok, output = util.add_identity_to_keystore("mismatch", cert, identity()[1])
    assert (ok, b"match" in output, unchanged()) == (False, True, True)

    for arguments in [(7, cert, key), ("bytes", cert, key.encode())]:
        with pytest.raises(TypeError):
            util.add_identity_to_keystore(*arguments)
        assert unchanged()

    monkeypatch.setattr(util, "KEYSTORE_PWD", "AnotherPassword1")
    ok, output = util.add_identity_to_keystore("locked out", cert, key)
    assert (ok, b"password was incorrect" in output, unchanged()) == (False, True, True)

    (tmp_path / "openssl").symlink_to(program("openssl"))
    monkeypatch.setenv("PATH", str(tmp_path))
    with pytest.raises(FileNotFoundError, match="keytool"):
        util.add_identity_to_keystore("no tool", cert, key)
    assert unchanged()


def test_a_missing_secret_is_named():
    with pytest.raises(RuntimeError, match="TARVO_KEYSTORE_PASSWORD"):
        util.add_identity_to_keystore("web", "cert", "key")
    with pytest.raises(RuntimeError, match="TARVO_DECRYPT_PASSPHRASE"):
        util.decrypt_util("value")


def test_the_public_key_of_a_certificate(identity):
    cert, key = identity()
    public = load_pem_private_key(key.encode(), None).public_key()
    expected = public.public_bytes(Encoding.PEM, PublicFormat.SubjectPublicKeyInfo)
    assert util.get_public_key_from_cert(cert) == expected.decode()
    with pytest.raises(crypto.Error):
        util.get_public_key_from_cert("no certificate")


def encrypt(text, pass_phrase):
    command = [get_path("ManagePasswords"), "--encrypt", text, pass_phrase]
    return subprocess.check_output(command, text=True).strip()


class TestDecryption:
    @pytest.fixture(autouse=True)
    def _pass_phrase(self, monkeypatch):
        monkeypatch.setenv("TARVO_DECRYPT_PASSPHRASE", PASS_PHRASE)

    @pytest.mark.parametrize(("text", "result"), [(" pä ss\nword ", "pä ss\nword"), ("", "")])
    def test_with_the_password_tool(self, logged, text, result):
        assert util.decrypt_util(encrypt(text, PASS_PHRASE)) == result
        assert logged() == []

    def test_a_failing_tool_does_not_give_the_pass_phrase_away(self, logged):
        with pytest.raises(subprocess.CalledProcessError) as caught:
            util.decrypt_util(encrypt("text", "another phrase"))
        error = caught.value
        assert (error.returncode, error.output, error.cmd[1]) == (1, b"", "--decrypt")
        assert (error.__context__, error.__cause__) == (None, None)
        shown = traceback.TracebackException.from_exception(error, capture_locals=True)
        assert PASS_PHRASE not in "".join(shown.format()) + repr(error.args)
        assert logged() == []

    @pytest.mark.parametrize(
        ("output", "shown"),
        [
            ("no such këy\n", "no such këy\n"),
            (" Password: hunter2", " Password:********"),
            ("Warnung: ä\nPassword: hunter2\nPassword: 2\n", "Warnung: ä\nPassword:********"),
            ("pASSWORD:hunter2", "pASSWORD:********"),
        ],
    )
    def test_other_output_is_a_failure(self, monkeypatch, logged, output, shown):
        monkeypatch.setattr(util, "check_output", lambda _: output.encode())
        with pytest.raises(Exception, match=r"^Decrypt failed") as caught:
            util.decrypt_util("value")
        message = f"Decrypt failed with error: {shown}"
        assert (caught.value.args, logged()) == ((message,), [("ERROR", message)])
