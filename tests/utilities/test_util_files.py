import grp
import os
import pwd
import stat
from types import SimpleNamespace

import pytest

from utilities import util

# Root can give a file away; anyone else can only name themselves.
ACCOUNT = pwd.getpwnam("nobody") if os.geteuid() == 0 else pwd.getpwuid(os.geteuid())
OWNER = {"user": ACCOUNT.pw_name, "group": grp.getgrgid(ACCOUNT.pw_gid).gr_name}
IDS = (ACCOUNT.pw_uid, ACCOUNT.pw_gid)


def rights(path):
    status = path.stat()
    return status.st_uid, status.st_gid, stat.S_IMODE(status.st_mode)


@pytest.fixture(autouse=True)
def _permissive_umask():
    previous = os.umask(0)
    yield
    os.umask(previous)


def test_the_file_and_its_new_directory_get_the_owner_and_modes(tmp_path):
    path = tmp_path / "parent/folder/file"
    util.write_to_file("one", str(path), **OWNER)
    assert rights(path) == (*IDS, 0o644)
    assert rights(path.parent) == (*IDS, 0o755)
    assert rights(path.parent.parent) == (os.geteuid(), os.getegid(), 0o777)

    path.parent.chmod(0o711)
    util.write_to_file(b"two", str(path), **OWNER, permissions=0o640, access_mode="ab")
    assert (path.read_text(), rights(path)[2], rights(path.parent)[2]) == ("onetwo", 0o640, 0o711)

    util.write_to_file("three", str(path), **OWNER)
    assert path.read_text() == "three"


def refuse(*_):
    raise PermissionError("not today")


@pytest.mark.parametrize(
    ("before", "permissions", "meanwhile"),
    [(None, 0o600, 0o600), (0o644, 0o600, 0o600), (0o664, 0o640, 0o660), (0o600, 0o644, 0o600)],
)
def test_a_private_file_is_private_before_its_mode_is_set(
    tmp_path, monkeypatch, logged, before, permissions, meanwhile
):
    monkeypatch.setattr(os, "chown", refuse)
    path = tmp_path / "key"
    if before:
        path.touch(before)
    util.write_to_file("secret", str(path), **OWNER, permissions=permissions)
    assert (path.read_text(), rights(path)[2]) == ("secret", meanwhile)
    assert logged() == [("ERROR", f"Writing to file {path} failed with error not today")]


def test_a_file_that_cannot_be_made_private_stays_as_it_was(tmp_path, monkeypatch, logged):
    monkeypatch.setattr(os, "chmod", refuse)
    path = tmp_path / "key"
    path.write_text("old")
    util.write_to_file("secret", str(path), **OWNER, permissions=0o600)
    assert (path.read_text(), rights(path)[2]) == ("old", 0o666)
    assert logged() == [("ERROR", f"Writing to file {path} failed with error not today")]


@pytest.mark.parametrize(("data", "path"), [("x", "bare"), ("x", "./"), (b"x", "./text")])
def test_a_failed_write_is_one_log_line(tmp_path, monkeypatch, logged, data, path):
    monkeypatch.chdir(tmp_path)
    tmp_path.chmod(0o755)
    assert util.write_to_file(data, path, **OWNER, permissions=0o600) is None
    [(level, message)] = logged()
    assert level == "ERROR"
    assert message.startswith(f"Writing to file {path} failed with error ")
    assert not any(file.read_bytes() for file in tmp_path.iterdir())
    assert rights(tmp_path)[2] == 0o755


@pytest.mark.parametrize("unknown", ["user", "group"])
def test_an_unknown_owner_raises_before_anything_else(logged, unknown):
    with pytest.raises(KeyError):
        util.write_to_file("x", "", **{**OWNER, unknown: "no-such-name"})
    assert logged() == []


def test_deleting(tmp_path, logged):
    path = tmp_path / "file"
    path.touch()
    util.delete_file(str(path))
    assert (path.exists(), logged()) == (False, [])

    util.delete_file(str(path))
    assert logged()[0][1].startswith(f"Deleting file {path} failed with error [Errno 2]")

    util.delete_file(None)
    util.write_to_file("x", "", **OWNER)
    assert logged() == [("ERROR", "Empty file path provided")] * 2


def test_a_key_pair_belongs_to_the_web_server(tmp_path, monkeypatch):
    # The tests create no account, so "nginx" is mapped onto one that exists.
    group = grp.getgrgid(ACCOUNT.pw_gid)
    monkeypatch.setattr(util, "pwd", SimpleNamespace(getpwnam={"nginx": ACCOUNT}.__getitem__))
    monkeypatch.setattr(util, "grp", SimpleNamespace(getgrnam={"nginx": group}.__getitem__))
    public, private = tmp_path / "public", tmp_path / "private"
    util.write_keys_to_path("PUBLIC", str(public), "PRIVATE", str(private))
    assert (public.read_text(), rights(public)) == ("PUBLIC", (*IDS, 0o644))
    assert (private.read_text(), rights(private)) == ("PRIVATE", (*IDS, 0o600))
