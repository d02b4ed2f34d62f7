"""Checks that every relative link in the text documents an artifact ships
resolves inside that artifact, as its user unpacks or installs it:

  shipped_links.py ARTIFACT...

ARTIFACT is a zip, a .deb or a .tar.gz. Its text documents are the
Markdown, text, batch and manual-page files it holds (gzip-compressed ones
read through), the copyright file and the changelog. A link is a Markdown
inline link or image, a reference definition, or an HTML href or src. One
with a scheme (https:, mailto:) points outside and is left alone; any other
names a file, relative to the document's folder, that must be in the
artifact under exactly that name, and a #fragment must name a heading of the
Markdown file it points to (or of the document itself), as GitHub makes
heading anchors.
"""

import gzip
import io
import os
import posixpath
import re
import subprocess
import sys
import tarfile
import zipfile

TEXT_NAMES = re.compile(r"(\.(md|txt|bat|cmd|[1-8])|^changelog|^copyright|^README[^/]*)(\.gz)?$", re.IGNORECASE)
INLINE = re.compile(r"!?\[(?:[^\]\\]|\\.)*\]\(\s*<?([^)\s>]+)>?(?:\s+\"[^\"]*\")?\s*\)")
REFERENCE = re.compile(r"^ {0,3}\[[^\]]+\]:\s*<?(\S+?)>?(?:\s.*)?$", re.MULTILINE)
HTML = re.compile(r"""<(?:a|img)\b[^>]*?\b(?:href|src)\s*=\s*["']([^"']+)["']""", re.IGNORECASE)
SCHEME = re.compile(r"^[A-Za-z][A-Za-z0-9+.-]*:")
FENCE = re.compile(r"^ {0,3}(```|~~~).*?^ {0,3}\1[^\n]*$", re.MULTILINE | re.DOTALL)
CODE_SPAN = re.compile(r"(`+)(?:(?!\1).)+?\1", re.DOTALL)
HEADING = re.compile(r"^ {0,3}#{1,6}[ \t]+(.*?)[ \t#]*$", re.MULTILINE)


def files_of(artifact):
    """{path inside the artifact, without a leading ./: its bytes} for every regular file."""
    found = {}
    if artifact.endswith(".zip"):
        with zipfile.ZipFile(artifact) as archive:
            for entry in archive.infolist():
                if not entry.is_dir():
                    found[entry.filename] = archive.read(entry)
        return found
    if artifact.endswith(".deb"):
        data = subprocess.run(["dpkg-deb", "--fsys-tarfile", artifact], check=True, capture_output=True).stdout
        archive = tarfile.open(fileobj=io.BytesIO(data))
    else:
        archive = tarfile.open(artifact)
    with archive:
        for member in archive.getmembers():
            if member.isfile():
                found[member.name.removeprefix("./")] = archive.extractfile(member).read()
    return found


def text_of(path, data):
    """A document's text, read through gzip where its name says it is compressed."""
    if path.endswith(".gz"):
        data = gzip.decompress(data)
    return data.decode("utf-8", errors="replace")


def prose(text):
    """Markdown without its fenced code blocks and code spans, where nothing is a link."""
    return CODE_SPAN.sub("", FENCE.sub("", text))


def slug(heading):
    """GitHub's anchor for a heading: lower case, Markdown's emphasis and
    code marks and punctuation dropped, spaces made hyphens."""
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)
    text = re.sub(r"[^\w\- ]", "", text.lower().replace("`", ""))
    return text.replace(" ", "-")


def anchors(text):
    """The anchors of a Markdown document's headings, with GitHub's -1, -2
    for repeats, and those of its explicit <a name/id> tags."""
    found, seen = set(), {}
    for heading in HEADING.findall(FENCE.sub("", text)):
        base = slug(heading)
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    found.update(re.findall(r"""<a\s[^>]*\b(?:name|id)\s*=\s*["']([^"']+)["']""", text))
    return found


def links(text):
    """Every link target of a document, in order."""
    body = prose(text)
    return INLINE.findall(body) + REFERENCE.findall(body) + HTML.findall(body)


def problems_of(artifact):
    """What does not resolve in artifact, as lines to print."""
    files = files_of(artifact)
    problems = []
    for path in sorted(files):
        if not TEXT_NAMES.search(posixpath.basename(path)):
            continue
        text = text_of(path, files[path])
        for target in links(text):
            if SCHEME.match(target) or target.startswith("//"):
                continue
            file_part, _, fragment = target.partition("#")
            where = f"{os.path.basename(artifact)}: {path}: link {target}"
            if file_part:
                resolved = posixpath.normpath(posixpath.join(posixpath.dirname(path), file_part))
                if resolved not in files and \
                        not any(name.startswith(resolved.rstrip("/") + "/") for name in files):
                    problems.append(f"{where}: no {resolved} in the artifact")
                    continue
                linked = resolved
            else:
                linked = path
            if fragment and linked.endswith((".md", ".md.gz")) and linked in files and \
                    fragment not in anchors(text_of(linked, files[linked])):
                problems.append(f"{where}: {linked} has no heading whose anchor is #{fragment}")
    return problems


def main(artifacts):
    problems = []
    for artifact in artifacts:
        problems.extend(problems_of(artifact))
    for problem in problems:
        print("FAIL:", problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit("usage: shipped_links.py ARTIFACT...")
    sys.exit(main(sys.argv[1:]))
