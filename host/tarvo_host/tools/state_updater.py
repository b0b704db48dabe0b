"""Stands in for the platform's state updater: records one application's state in a JSON file."""

import argparse
import json
from pathlib import Path


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--app-name", required=True)
    parser.add_argument("--state-file", required=True, type=Path)
    parser.add_argument("--payload", required=True, type=json.loads)
    arguments = parser.parse_args()

    path = arguments.state_file
    state = json.loads(path.read_text()) if path.exists() else {}
    state[arguments.app_name] = arguments.payload
    path.parent.mkdir(parents=True, exist_ok=True)
    draft = path.with_name(path.name + ".new")
    draft.write_text(json.dumps(state))
    draft.replace(path)


if __name__ == "__main__":
    main()
