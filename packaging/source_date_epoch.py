"""The time every file of a release carries, so that its bytes depend on the
sources alone: the time of docs/changelog's newest entry, which a clone and
an unpacked source tarball hold alike (a commit's time is only in a clone),
as dpkg-parsechangelog reads it. A SOURCE_DATE_EPOCH the caller exports wins,
as the reproducible-builds convention asks of every build tool, so that a
distribution's build, or a test, can give the time itself.

  source_date_epoch.py SOURCE-DIR      prints it
"""

import os
import subprocess
import sys


def source_date_epoch(source_dir):
    """The release's time for the sources in source_dir, in seconds since the epoch."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    changelog = os.path.join(source_dir, "docs", "changelog")
    try:
        run = subprocess.run(["dpkg-parsechangelog", "-l", changelog, "-STimestamp"], capture_output=True, text=True)
    except OSError as error:
        sys.exit(f"source_date_epoch: dpkg-parsechangelog (Debian package dpkg-dev) cannot run: {error}")
    if run.returncode != 0 or not run.stdout.strip().isdigit():
        sys.exit(f"source_date_epoch: no time of a release in {changelog}: {run.stderr.strip()}")
    return int(run.stdout)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: source_date_epoch.py SOURCE-DIR")
    print(source_date_epoch(sys.argv[1]))
