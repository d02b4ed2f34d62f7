"""Writes the .deb's machine-readable (DEP-5) copyright file: randexit's own
licence, and what the shipped binary holds of other projects' code, as the
link recorded it.

  debian_copyright.py PROJECT-JSON LICENSE-FILE OUTPUT
"""

import json
import os
import sys
import textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import linkage  # noqa: E402
import notices  # noqa: E402


def indented(text):
    """A licence text as a DEP-5 continuation: each line indented, blank lines as '.'."""
    return "\n".join(f" {line}" if line.strip() else " ." for line in text.strip("\n").splitlines())


# DEP-5's short names of the SPDX licences the project may be under.
DEP5_LICENCES = {"MIT": "Expat"}


def main(project_file, licence_file, output):
    with open(project_file, encoding="utf-8") as handle:
        project = json.load(handle)
    record = project["link_record"]
    licence_name = DEP5_LICENCES.get(project["license"])
    if licence_name is None:
        sys.exit(f"debian_copyright: no DEP-5 name known for the licence {project['license']}")
    with open(licence_file, encoding="utf-8") as handle:
        licence = handle.read()
    # The licence text without its title and copyright line, which the fields
    # carry; that line must say what the project's facts say.
    lines = licence.strip("\n").splitlines()
    holder = f"{project['year']} {project['vendor']}"
    copyright_line = next((line for line in lines if line.startswith("Copyright")), None)
    if copyright_line != f"Copyright (c) {holder}":
        sys.exit(f"debian_copyright: {licence_file} says {copyright_line!r}, the project's facts 'Copyright (c) {holder}'")
    body = "\n".join(lines[lines.index(copyright_line) + 1:])
    components = linkage.components(record)
    linked = [f"{c.source} {c.version} ({', '.join(os.path.basename(f) for f in c.files)})" for c in components]
    # The binary's own paragraph: every licence of the code it holds, each
    # with its holders, and a stand-alone paragraph with each licence's text.
    names, holders, texts = [licence_name], [holder], {}
    for component in components:
        for terms in notices.linked_terms(component):
            if terms.licence not in names:
                names.append(terms.licence)
            holders.extend(line for line in terms.copyright if line not in holders)
            texts.setdefault(terms.licence, terms.text)
    program = f"usr/bin/{project['name']}"
    comment = (f"{program} is linked statically with code of other projects: " + "; ".join(linked) +
               ". Their copyright and licence terms are in THIRD-PARTY-NOTICES.txt.gz beside this file."
               if linked else f"{program} holds no code of other projects.")
    wrapped = textwrap.wrap(comment, 76, break_long_words=False, break_on_hyphens=False)
    text = "\n".join([
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
        f"Upstream-Name: {project['name']}",
        f"Upstream-Contact: {project['contact']}",
        "Comment: " + "\n ".join(wrapped),
        "",
        "Files: *",
        f"Copyright: {holder}",
        f"License: {licence_name}",
        "",
        f"Files: {program}",
        "Copyright: " + "\n           ".join(holders),
        "License: " + " and ".join(names),
        "",
        f"License: {licence_name}",
        indented(body),
    ] + [part for name, text in texts.items() for part in ("", f"License: {name}", indented(text))]) + "\n"
    with open(output, "w", encoding="utf-8") as handle:
        handle.write(text)


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.exit("usage: debian_copyright.py PROJECT-JSON LICENSE-FILE OUTPUT")
    main(*sys.argv[1:])
