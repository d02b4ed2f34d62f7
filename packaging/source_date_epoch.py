"""The time every file of a release carries, so that its bytes depend on the
sources alone: the time of docs/changelog's newest entry, which a clone and
an unpacked source tarball hold alike (a commit's time is only in a clone).
A SOURCE_DATE_EPOCH the caller exports wins, as the reproducible-builds
convention asks of every build tool, so that a distribution's build, or a
test, can give the time itself.

  source_date_epoch.py SOURCE-DIR      prints it
"""

import email.utils
import os
import re
import sys


def changelog_epoch(source_dir):
    """The time of the changelog's newest entry, in seconds since the epoch,
    or None when the changelog is missing or has no entry."""
    # The trailer of the newest entry: " -- Name <address>  Fri, 18 Dec 2026 12:00:00 +0000".
    try:
        with open(os.path.join(source_dir, "docs", "changelog"), encoding="utf-8") as handle:
            for line in handle:
                trailer = re.match(r" -- .*>  (.*)$", line)
                if trailer:
                    return int(email.utils.parsedate_to_datetime(trailer.group(1)).timestamp())
    except OSError:
        pass
    return None


def source_date_epoch(source_dir):
    """The release's time for the sources in source_dir, in seconds since the epoch."""
    if os.environ.get("SOURCE_DATE_EPOCH"):
        return int(os.environ["SOURCE_DATE_EPOCH"])
    epoch = changelog_epoch(source_dir)
    if epoch is None:
        sys.exit(f"source_date_epoch: no entry in {os.path.join(source_dir, 'docs', 'changelog')} "
                 "to take the release's time from")
    return epoch


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: source_date_epoch.py SOURCE-DIR")
    print(source_date_epoch(sys.argv[1]))
