"""doc_sizes.py over a small tree: which written sizes it reads, and what it
reports where one is not the file's."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doc_sizes  # noqa: E402

# The tree's files and their sizes.
FILES = {"build/release/randexit-1.0.0-win64.zip": 1234, "build/windows/randexit.exe": 10240,
         "build/native/randexit": 38560}


class DocSizes(unittest.TestCase):
    def run_over(self, readme):
        """doc_sizes' exit status and problems over FILES with readme as README.md."""
        tree = tempfile.TemporaryDirectory()
        self.addCleanup(tree.cleanup)
        for name, size in FILES.items():
            os.makedirs(os.path.dirname(os.path.join(tree.name, name)), exist_ok=True)
            with open(os.path.join(tree.name, name), "wb") as handle:
                handle.write(b"x" * size)
        os.makedirs(os.path.join(tree.name, "docs"))
        with open(os.path.join(tree.name, "README.md"), "w", encoding="utf-8") as handle:
            handle.write(readme)
        errors = io.StringIO()
        with contextlib.redirect_stderr(errors), contextlib.redirect_stdout(io.StringIO()):
            status = doc_sizes.main(tree.name)
        return status, errors.getvalue().splitlines()

    def test_each_written_size_is_the_files(self):
        zip_row = "| zip | bytes | `randexit.exe`: bytes |\n|---|---|---|\n| `randexit-1.0.0-win64.zip` | {} | 10240 |\n"
        cases = [
            ("a table row, right", zip_row.format(1234), []),
            ("a table row, wrong", zip_row.format(12362),
             ["FAIL: README.md: randexit-1.0.0-win64.zip written as 12362 bytes, but it is 1234"]),
            ("a path and its bytes in a sentence, right and wrong",
             "`build/windows/randexit.exe` (x64): 10,240 bytes; `build/native/randexit` (38,561 bytes with musl)",
             ["FAIL: README.md: build/native/randexit written as 38,561 bytes, but it is 38560"]),
            ("make bench's lines", "randexit.exe (windows) size: 10241 bytes\n- met: size of the tool at most 64 KiB: 38,560 bytes\n",
             ["FAIL: README.md: build/windows/randexit.exe written as 10241 bytes, but it is 10240"]),
            ("a file that is not there", "`build/windows-arm64/randexit.exe`: 9,216 bytes",
             ["FAIL: README.md: build/windows-arm64/randexit.exe written as 9,216 bytes, but there is no "
              "build/windows-arm64/randexit.exe to measure"]),
            ("no size written", "`randexit.exe` is small.", []),
        ]
        for what, readme, want in cases:
            with self.subTest(what):
                status, problems = self.run_over(readme)
                self.assertEqual((status, problems), (1 if want else 0, want))


if __name__ == "__main__":
    unittest.main()
