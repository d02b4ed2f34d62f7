"""The time every file of a release carries, so that its bytes depend on the
sources alone: the caller's SOURCE_DATE_EPOCH, else the last commit's time,
else the changelog's newest entry.

  source_date_epoch.py SOURCE-DIR      prints it
"""

import email.utils
import os
import re
import subprocess
import sys


def source_date_epoch(source_dir):
    """The release's time for the sources in source_dir, in seconds since the epoch."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    commit = subprocess.run(["git", "-C", source_dir, "log", "-1", "--format=%ct"], capture_output=True, text=True)
    if commit.returncode == 0 and commit.stdout.strip():
        return int(commit.stdout)
    # The trailer of the newest entry: " -- Name <address>  Fri, 18 Dec 2026 12:00:00 +0000".
    try:
        with open(os.path.join(source_dir, "docs", "changelog"), encoding="utf-8") as handle:
            for line in handle:
                trailer = re.match(r" -- .*>  (.*)$", line)
                if trailer:
                    return int(email.utils.parsedate_to_datetime(trailer.group(1)).timestamp())
    except OSError:
        pass
    sys.exit(f"source_date_epoch: no commit and no changelog entry in {source_dir} to take the release's time from")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: source_date_epoch.py SOURCE-DIR")
    print(source_date_epoch(sys.argv[1]))
