"""The release tooling's reading of link records and copyright files, over
small fixtures: which linked code a linker record names, and which copyright
paragraphs govern it (packaging/linkage.py, packaging/notices.py)."""

import os
import sys
import tempfile
import unittest
from unittest import mock

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "packaging"))
import linkage  # noqa: E402
import notices  # noqa: E402

GNU_MAP = """Archive member included to satisfy reference by file (symbol)

/usr/lib/x86_64-linux-musl/libc.a(memcpy.lo)
                              src/CMakeFiles/randexit.dir/posix/main_posix.cpp.o (memcpy)
/usr/lib/x86_64-linux-musl/libc.a(strtol.lo)
                              src/CMakeFiles/randexit.dir/compose_number.cpp.o (strtoul)

Memory Configuration

LOAD /usr/lib/x86_64-linux-musl/rcrt1.o
LOAD src/CMakeFiles/randexit.dir/posix/main_posix.cpp.o
LOAD /usr/lib/gcc/x86_64-linux-gnu/12/../../../x86_64-linux-gnu/crti.o
LOAD /usr/lib/x86_64-linux-musl/libc.a
LOAD /usr/lib/gcc/x86_64-linux-gnu/12/libgcc.a
"""

LLD_LOG = """ld.lld: Reading /usr/x86_64-w64-mingw32/lib/crt2u.o
ld.lld: Reading src/CMakeFiles/randexit.dir/windows/main_windows.cpp.obj
ld.lld: Reading /usr/x86_64-w64-mingw32/lib/libmingwex.a
ld.lld: Reading /usr/x86_64-w64-mingw32/mingw/lib/libmingwex.a
ld.lld: Reading /usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc.a
ld.lld: Loaded libmingwex.a(lib64_libmingwex_a-gdtoa.o) for __gdtoa
ld.lld: Loaded libgcc.a(_chkstk_ms.o) for ___chkstk_ms
ld.lld: Processing section .text -> .text
"""

DEP5 = """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/

Files: *
Copyright: Everyone
License: General

Files: debian/*
Copyright: Packagers
License: Packaging

Files: crt/gdtoa/*
Copyright: Lucent
License: Lucent

Files: src/string/x86_64/memcpy.s
Copyright: Someone on x86-64
License: X86

Files: src/string/arm/memcpy.S
Copyright: Someone on ARM
License: ARM-only

Files: src/regex/reg*
Copyright: Regex people
License: Regex

License: General
 The general terms.

License: Lucent
 The Lucent terms.

License: X86
 The x86-64 terms.

License: ARM-only
 The ARM terms.

License: Unused
 Never named.
"""


def record(test, text):
    """A link record holding text, removed when the test ends."""
    folder = tempfile.TemporaryDirectory()
    test.addCleanup(folder.cleanup)
    path = os.path.join(folder.name, "record")
    with open(path, "w") as handle:
        handle.write(text)
    return path


class LinkedInputs(unittest.TestCase):
    def test_gnu_map_gives_members_and_objects_but_no_unused_archive_and_no_project_object(self):
        inputs = linkage.linked_inputs(record(self, GNU_MAP))
        self.assertEqual(inputs, {
            "/usr/lib/x86_64-linux-musl/libc.a": ["memcpy.lo", "strtol.lo"],
            "/usr/lib/x86_64-linux-musl/rcrt1.o": [],
            "/usr/lib/x86_64-linux-gnu/crti.o": [],
        })

    def test_lld_log_resolves_members_to_the_first_archive_of_that_name_it_read(self):
        inputs = linkage.linked_inputs(record(self, LLD_LOG))
        self.assertEqual(inputs, {
            "/usr/x86_64-w64-mingw32/lib/crt2u.o": [],
            "/usr/x86_64-w64-mingw32/lib/libmingwex.a": ["lib64_libmingwex_a-gdtoa.o"],
            "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc.a": ["_chkstk_ms.o"],
        })


class GoverningParagraphs(unittest.TestCase):
    paragraphs = notices.parse_dep5(DEP5)

    def governing(self, members, sources, triplet="x86_64-linux-musl"):
        component = linkage.Component("fixture", "1", ["fixture-dev:amd64"], [f"/usr/lib/{triplet}/libfixture.a"],
                                      [f"libfixture.a({m})" for m in members])
        with mock.patch.object(notices, "member_source", side_effect=lambda archive, member: sources.get(member)):
            return [notices.licence_name(p) for p in notices.governing_paragraphs(self.paragraphs, component)]

    def test_the_last_matching_paragraph_wins_for_a_known_source(self):
        self.assertEqual(self.governing(["gdtoa.o"], {"gdtoa.o": "crt/gdtoa/gdtoa.c"}), ["Lucent"])

    def test_a_known_source_outside_every_named_folder_falls_to_the_catch_all(self):
        self.assertEqual(self.governing(["pformat.o"], {"pformat.o": "crt/stdio/pformat.c"}), ["General"])

    def test_an_unknown_folder_never_matches_another_processors_file_or_a_whole_folder(self):
        # The other processor's paragraph comes last, so only the exclusion keeps it out.
        self.assertEqual(self.governing(["memcpy.lo"], {}), ["X86"])
        self.assertEqual(self.governing(["memcpy.lo"], {}, triplet="arm-linux-musleabihf"), ["ARM-only"])
        self.assertEqual(self.governing(["memcpy.lo"], {}, triplet="aarch64-linux-musl"), ["General"])
        self.assertEqual(self.governing(["strtol.lo"], {}), ["General"])

    def test_a_name_pattern_matches_by_file_name_when_the_folder_is_unknown(self):
        self.assertEqual(self.governing(["regcomp.lo"], {}), ["Regex"])

    def test_packaging_paragraphs_never_govern_linked_code(self):
        self.assertNotIn("Packaging", self.governing(["a.lo", "b.lo"], {"a.lo": "debian/a.c"}))

    def test_notice_names_exactly_the_licence_texts_the_chosen_paragraphs_use(self):
        component = linkage.Component("fixture", "1", ["fixture-dev:amd64"], ["/usr/lib/x86_64-linux-musl/libfixture.a"],
                                      ["libfixture.a(gdtoa.o)"])
        with tempfile.TemporaryDirectory() as doc, \
                mock.patch.object(notices, "member_source", return_value="crt/gdtoa/gdtoa.c"), \
                mock.patch("builtins.open", side_effect=lambda path, *a, **k: open_fixture(path, doc, *a, **k)):
            text = notices.component_notice(component)
        self.assertIn("The Lucent terms.", text)
        self.assertNotIn("The general terms.", text)
        self.assertNotIn("Never named.", text)

    def test_a_free_form_copyright_file_is_given_whole(self):
        self.assertIsNone(notices.parse_dep5("This is the Debian prepackaged version of ...\n"))


_real_open = open


def open_fixture(path, doc, *arguments, **keywords):
    if path == "/usr/share/doc/fixture-dev/copyright":
        fixture = os.path.join(doc, "copyright")
        with _real_open(fixture, "w") as handle:
            handle.write(DEP5)
        return _real_open(fixture, *arguments, **keywords)
    return _real_open(path, *arguments, **keywords)


if __name__ == "__main__":
    unittest.main()
