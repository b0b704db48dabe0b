"""The host's command line.

The product reads its keys when it is imported, so each command imports it only after first start.
"""

import argparse
import getpass
import json
import sys
from pathlib import Path

from sqlalchemy.exc import DBAPIError

from enums.zrtwofatypeenums import ZrTWOFATypeEnums
from enums.zrusertypeenums import ZrUsertypeEnums
from log import zrlog
from tarvo_host import HostError, accounts, first_start, settings

USER_TYPES = {kind.label: kind.index for kind in ZrUsertypeEnums}
FACTORS = {kind.service_name: kind for kind in ZrTWOFATypeEnums}

# What reading a file that is no snapshot, or checking its readings, can raise.
MALFORMED = ArithmeticError, AttributeError, LookupError, RecursionError, TypeError, ValueError


def serve(_arguments):
    first_start.prepare_database()
    from tarvo_host.serve import serve

    serve()


def user(arguments):
    first_start.prepare_database()
    from handlerworkers.twofausercfg import ZrTWOFAUserCfg

    names = arguments.second_factors
    if arguments.email is not None and not names:
        raise HostError("--email goes with --second-factors")
    factors = None if names is None else [FACTORS[name] for name in names]
    uuid = accounts.save(
        arguments.login_id,
        password=read_password() if arguments.password else None,
        factors=factors,
        email=arguments.email,
        user_type=USER_TYPES.get(arguments.type),
        active=arguments.active,
        must_change_password=arguments.must_change_password,
    )
    print(f"Saved {arguments.login_id}, uuid {uuid}")
    if factors and ZrTWOFATypeEnums.ZR_GOOGLEAUTH in factors:
        print(f"For the authenticator app: {ZrTWOFAUserCfg.get_provisioning_uri(uuid)}")


def read_password():
    if sys.stdin is None:
        return ""
    if not sys.stdin.isatty():
        return sys.stdin.readline().rstrip("\r\n")
    password = getpass.getpass()
    if password != getpass.getpass("Again: "):
        raise HostError("the two passwords differ")
    return password


def report(arguments):
    from utilities.ha import hanames, loadstats, selfwatch

    try:
        snapshot = json.loads(arguments.snapshot.read_bytes())
        if not (isinstance(snapshot, dict) and snapshot.keys() & hanames.SECTIONS):
            raise ValueError("it has none of the sections " + ", ".join(hanames.SECTIONS))
        loadstats.recorded = snapshot.get("load")
        print(selfwatch.perform_self_node_monitoring(snapshot))
    except MALFORMED as error:
        problem = f"{error} is missing" if isinstance(error, KeyError) else error
        raise HostError(f"{arguments.snapshot} is not a node-health snapshot: {problem}") from None


def parse_arguments():
    parser = argparse.ArgumentParser(prog="tarvo-host", allow_abbrev=False)
    commands = parser.add_subparsers(required=True, metavar="command")

    commands.add_parser("serve", help="serve on 127.0.0.1").set_defaults(run=serve)

    command = commands.add_parser(
        "user", help="create or update a user", description="What is not given stays as it was."
    )
    command.set_defaults(run=user)
    command.add_argument("login_id")
    command.add_argument("--type", choices=USER_TYPES, help="a new user is local")
    command.add_argument(
        "--password",
        action="store_true",
        help="set a password, from a prompt or standard input; it also lifts a lock",
    )
    command.add_argument("--active", action=argparse.BooleanOptionalAction)
    command.add_argument("--must-change-password", action=argparse.BooleanOptionalAction)
    command.add_argument(
        "--second-factors",
        nargs="*",
        choices=FACTORS,
        help="replace the second factors; name none to remove them",
    )
    command.add_argument("--email", help="where e-mailed codes go")

    command = commands.add_parser("report", help="print the health report of a snapshot as HTML")
    command.set_defaults(run=report)
    command.add_argument("snapshot", type=Path, help="a JSON file")
    return parser.parse_args()


def main():
    arguments = parse_arguments()
    try:
        first_start.prepare_files()
        zrlog.configure(settings.section("SERVER")["log_level"])
        arguments.run(arguments)
    except (HostError, OSError) as error:
        sys.exit(f"tarvo-host: {error}")
    except UnicodeError:  # Its own text would quote a character, perhaps of a password.
        sys.exit("tarvo-host: a password, an address or a key file is not UTF-8 text")
    except DBAPIError as error:
        sys.exit(f"tarvo-host: cannot use the database: {str(error.orig).splitlines()[0]}")
    except (KeyboardInterrupt, EOFError):
        sys.exit(130)


if __name__ == "__main__":
    main()
