"""shipped_links.py over small zips: which links it finds, which it leaves
alone, and what it reports for each that does not resolve."""

import contextlib
import gzip
import io
import os
import sys
import tempfile
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shipped_links  # noqa: E402

DOCS = {"app/docs/guide.md": "# Guide\n\n## How the exe ends\n\n## How the exe ends\n\ntext\n"}


class ShippedLinks(unittest.TestCase):
    def problems(self, files):
        """shipped_links' problems with a zip of files (name: text) beside DOCS."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        path = os.path.join(folder.name, "a.zip")
        with zipfile.ZipFile(path, "w") as archive:
            for name, text in {**DOCS, **files}.items():
                archive.writestr(name, gzip.compress(text.encode()) if name.endswith(".gz") else text)
        with contextlib.redirect_stderr(io.StringIO()):
            return [p.removeprefix("a.zip: ") for p in shipped_links.problems_of(path)]

    def test_links_resolve_inside_the_artifact_or_are_reported(self):
        cases = [
            ("a file beside, and its anchor", "[g](docs/guide.md#how-the-exe-ends)", []),
            ("a repeated heading's anchor", "[g](docs/guide.md#how-the-exe-ends-1)", []),
            ("a folder", "[d](docs/)", []),
            ("an address and a mail link", "[w](https://example.com/x.md) [m](mailto:a@b.c)", []),
            ("a link in a code span or a fence", "`[x](missing.md)`\n\n```\n[y](missing.md)\n```\n", []),
            ("a file that is not shipped", "[r](docs/release.md)",
             ["app/README.md: link docs/release.md: no app/docs/release.md in the artifact"]),
            ("an anchor the file lacks", "[g](docs/guide.md#the-linux-tool)",
             ["app/README.md: link docs/guide.md#the-linux-tool: app/docs/guide.md has no heading whose anchor is #the-linux-tool"]),
            ("an anchor of the document itself", "# Top\n[t](#top) [n](#nowhere)",
             ["app/README.md: link #nowhere: app/README.md has no heading whose anchor is #nowhere"]),
            ("a path out of the artifact", "[l](../../etc/passwd)",
             ["app/README.md: link ../../etc/passwd: no ../etc/passwd in the artifact"]),
            ("a reference definition and an HTML link", "[r]: docs/gone.md\n<a href=\"docs/lost.md\">l</a>",
             ["app/README.md: link docs/gone.md: no app/docs/gone.md in the artifact",
              "app/README.md: link docs/lost.md: no app/docs/lost.md in the artifact"]),
        ]
        for what, readme, want in cases:
            with self.subTest(what):
                self.assertEqual(self.problems({"app/README.md": readme}), want)

    def test_compressed_and_other_text_documents_are_read(self):
        problems = self.problems({"usr/share/doc/app/README.md.gz": "[w](docs/windows.md)",
                                  "app/take.bat": "rem see [r](README.md)", "app/tool.exe": "[x](gone.md)"})
        self.assertEqual(problems, [
            "app/take.bat: link README.md: no app/README.md in the artifact",
            "usr/share/doc/app/README.md.gz: link docs/windows.md: no usr/share/doc/app/docs/windows.md in the artifact"])

    def test_a_link_to_a_compressed_copy_does_not_resolve(self):
        self.assertEqual(self.problems({"app/README.md": "[g](docs/other.md)", "app/docs/other.md.gz": "# Other\n"}),
                         ["app/README.md: link docs/other.md: no app/docs/other.md in the artifact"])


if __name__ == "__main__":
    unittest.main()
