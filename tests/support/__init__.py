"""What the tests and the benchmark share: real servers, the running service, and its client.

Importing this package moves the process onto a throwaway root, so the real /opt is never touched.
"""

import atexit
import os
import shutil
import tempfile
import time
from pathlib import Path

PROJECT = Path(__file__).parents[2]
ROOT = Path(tempfile.mkdtemp(prefix="tarvo-root-"))
atexit.register(shutil.rmtree, ROOT)

for name in list(os.environ):
    if name.startswith("TARVO_") or name.lower().endswith("_proxy"):
        del os.environ[name]
os.environ["TARVO_ROOT"] = str(ROOT)

# Far from UTC, so that a local time in the place of a UTC one shows.
os.environ["TZ"] = "EAST-11"
time.tzset()

# Only children that load the product need the sanitizers' runtime; Java cannot run with it.
SANITIZER = {"LD_PRELOAD": os.environ.pop("LD_PRELOAD", "")}


def _first_start():
    from tarvo_host import first_start  # It takes the root from the environment on import.

    first_start.prepare_files()


_first_start()
