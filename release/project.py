#!/usr/bin/python3
"""A build tree's project.json, as release/RandexitPackaging.cmake writes it:
the project's facts, the tree's processor, and the names every processor the
release knows goes by (its table of processors).

  project.py PROJECT-JSON KEY                        prints the fact KEY (name, version, architecture, ...)
  project.py PROJECT-JSON --name COLUMN [PROCESSOR]  prints PROCESSOR's name in COLUMN, the tree's
                                                     own processor's when none is given

COLUMN is deb (Debian's architecture), zip (the Windows zip's name after the
version), winget (winget's Architecture), scoop (Scoop's key under
architecture) or pe_machine (the PE header's machine, as 0x...). A fact or a
name that is not there is one line on standard error and exit status 1.
"""

import json
import sys

COLUMNS = ("deb", "zip", "winget", "scoop", "pe_machine")


def load(path):
    """The facts of the project.json at path."""
    with open(path, encoding="utf-8") as handle:
        return json.load(handle)


def names(project, processor=None):
    """PROCESSOR's names (the tree's own processor's when None), by column;
    LookupError when the table does not know it."""
    processor = project["processor"] if processor is None else processor
    if processor not in project["processors"]:
        raise LookupError(f"the table of processors does not know {processor!r}")
    return project["processors"][processor]


def processor_name(project, column, processor=None):
    """PROCESSOR's name in column; LookupError when it has none there."""
    row = names(project, processor)
    if column not in row:
        raise LookupError(f"{processor or project['processor']} has no {column} name")
    return row[column]


def windows_processors(project):
    """The processors with a Windows zip, in the table's order, as (processor, names)."""
    return [(processor, row) for processor, row in project["processors"].items() if "zip" in row]


def main(arguments):
    if len(arguments) == 2 and not arguments[1].startswith("--"):
        path, key = arguments
        project = load(path)
        if key not in project or not isinstance(project[key], str):
            sys.exit(f"project.py: {path} has no fact {key!r}")
        print(project[key])
    elif len(arguments) in (3, 4) and arguments[1] == "--name" and arguments[2] in COLUMNS:
        try:
            print(processor_name(load(arguments[0]), *arguments[2:]))
        except LookupError as error:
            sys.exit(f"project.py: {arguments[0]}: {error.args[0]}")
    else:
        sys.exit(f"usage: project.py PROJECT-JSON KEY, or project.py PROJECT-JSON --name {'|'.join(COLUMNS)} [PROCESSOR]")


if __name__ == "__main__":
    main(sys.argv[1:])
