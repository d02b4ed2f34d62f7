"""The release tooling's reading of link records and copyright files, over
small fixtures: which linked code a linker record names, and which copyright
paragraphs govern it (release/linkage.py, release/notices.py); which
release addresses the manifests may name (release/manifests.py), and
which the placeholder rule refuses (release/placeholder.py); how the
bill of materials names a Debian package and its licence (release/sbom.py),
and which licences its check refuses (tests/release/sbom_check.py); what
the .deb's control file says of the project (release/package.py), and the
release's time (release/package.py)."""

import json
import os
import subprocess
import sys
import tempfile
import unittest
from unittest import mock

RELEASE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "release")
sys.path.insert(0, RELEASE)
import linkage  # noqa: E402
import manifests  # noqa: E402
import notices  # noqa: E402
import package  # noqa: E402
import placeholder  # noqa: E402
import project  # noqa: E402
import sbom  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "release"))
import sbom_check  # noqa: E402

GNU_MAP = """Archive member included to satisfy reference by file (symbol)

/usr/lib/x86_64-linux-musl/libc.a(memcpy.lo)
                              src/linux/CMakeFiles/randexit.dir/main_linux.cpp.o (memcpy)
/usr/lib/x86_64-linux-musl/libc.a(strtol.lo)
                              src/linux/CMakeFiles/randexit.dir/__/common/compose_number.cpp.o (strtoul)

Memory Configuration

LOAD /usr/lib/x86_64-linux-musl/rcrt1.o
LOAD src/linux/CMakeFiles/randexit.dir/main_linux.cpp.o
LOAD /usr/lib/gcc/x86_64-linux-gnu/12/../../../x86_64-linux-gnu/crti.o
LOAD /usr/lib/x86_64-linux-musl/libc.a
LOAD /usr/lib/gcc/x86_64-linux-gnu/12/libgcc.a
"""

LLD_LOG = """ld.lld: Reading /usr/x86_64-w64-mingw32/lib/crt2u.o
ld.lld: Reading src/windows/CMakeFiles/randexit.dir/main_windows.cpp.obj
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


ZIP = "randexit-1.0.0-win64.zip"
LONGEST = "https://example.org/" + "a" * (2048 - len("https://example.org/") - len(ZIP) - 1)

# (release address, whether the manifests may name it)
RELEASE_URLS = [
    ("https://example.org/randexit", True),
    ("https://example.org/randexit/", True),
    ("http://example.org/r", True),
    ("https://example.org", True),
    ("https://example.org:8443/r", True),
    ("https://192.0.2.7/r", True),
    ("https://[2001:db8::1]/r", True),
    ("https://example.org/a%20b", True),
    ("https://example.org/~u/r-1.0_x", True),
    ("https://example.org/r'(x)*,;=!&+:@", True),
    (LONGEST, True),
    (LONGEST + "a", False),
    ("https://example.org/a^b", False),
    ("https://example.org/dl/$version", False),
    ("https://example.org/a b", False),
    ("https://example.org/a\tb", False),
    ("https://example.org/r\n", False),
    (" https://example.org/r", False),
    ("https://example.org/a%zz", False),
    ("https://example.org/a%2", False),
    ("https://example.org/a|b", False),
    ("https://example.org/a\\b", False),
    ("https://example.org/a{b}", False),
    ("https://example.org/a<b>", False),
    ('https://example.org/a"b', False),
    ("https://example.org/a`b", False),
    ("https://example.org/a[b]", False),
    ("https://ex\u00e4mple.org/r", False),
    ("https://example.org/\u00e9", False),
    ("https://example.org/r?x=1", False),
    ("https://example.org/r#top", False),
    ("https://user@example.org/r", False),
    ("HTTPS://example.org/r", False),
    ("ftp://example.org/r", False),
    ("file:///tmp/r", False),
    ("https:///r", False),
    ("https://", False),
    ("https:example.org/r", False),
    ("example.org/r", False),
    ("", False),
    ("https://example.org:0/r", False),
    ("https://example.org:65536/r", False),
    ("https://[2001:db8::zz]/r", False),
    ("https://-example.org/r", False),
    ("https://example..org/r", False),
]


class ReleaseUrl(unittest.TestCase):
    def test_only_addresses_that_make_valid_manifests_are_taken(self):
        for url, taken in RELEASE_URLS:
            with self.subTest(url=url):
                self.assertEqual(manifests.valid_release_url(url, ZIP), taken, manifests.release_url_problem(url, ZIP))


# Addresses and what the placeholder rule says of them: None for one it
# takes, else words of its reason. The refused ones name a placeholder host
# to some URL parser, or are malformed.
PLACEHOLDER_ADDRESSES = [
    ("https://randexit.org/", None),
    ("https://dl.randexit.org:8443/randexit", None),
    ("https://dl.randexit.org:65535/randexit", None),
    ("A <maintainers@randexit.org>", None),
    ("https://randexit.invalid/", "under invalid"),
    ("https://192.0.2.1/", "is an IP address"),
    ("A <maintainers@randexit.invalid>", "under invalid"),
    ("https://a@b@example.com/", "user information"),
    ("https://user@randexit.org/", "user information"),
    ("https://example.com\\@dl.randexit.org/", "a backslash"),
    ("https://exa%6dple.com/", "a %-escape"),
    ("https://\uff45xample.com/", "a character that is not ASCII"),
    ("https://randexit.org:99999/", "its port 99999 is not a number from 0 to 65535"),
    ("https://randexit.org:65536/", "its port 65536 is not a number from 0 to 65535"),
    ("https://randexit.org:8x/", "its port 8x is not a number from 0 to 65535"),
]


class PlaceholderAddress(unittest.TestCase):
    def test_placeholders_and_malformed_addresses_are_refused(self):
        for address, why in PLACEHOLDER_ADDRESSES:
            with self.subTest(address=address):
                problem = placeholder.placeholder_problem(address)
                if why is None:
                    self.assertIsNone(problem)
                else:
                    self.assertIn(why, problem or "")


GCC_STATEMENT = """The following runtime libraries are licensed under the terms of the
GNU General Public License (v3 or later) with version 3.1 of the GCC
Runtime Library Exception (included in this file):

 - libgcc (libgcc/, gcc/libgcc2.[ch], gcc/unwind*, gcc/gthr*,
"""


class BillOfMaterials(unittest.TestCase):
    def test_a_debian_package_url_is_canonical(self):
        cases = [
            (("debian", "libgcc-12-dev", "12.2.0-14+deb12u1", {"arch": "amd64", "distro": "debian-12"}),
             "pkg:deb/debian/libgcc-12-dev@12.2.0-14%2Bdeb12u1?arch=amd64&distro=debian-12"),
            (("debian", "zlib1g", "1:1.2.13.dfsg-1", {"distro": "debian-12", "arch": "amd64"}),
             "pkg:deb/debian/zlib1g@1:1.2.13.dfsg-1?arch=amd64&distro=debian-12"),
            (("debian", "libstdc++6", "12.2.0-14", {"arch": "amd64", "distro": "debian-12"}),
             "pkg:deb/debian/libstdc%2B%2B6@12.2.0-14?arch=amd64&distro=debian-12"),
            (("Debian", "Musl-Dev", "1.2.3-1", {"arch": "amd64", "distro": None}),
             "pkg:deb/debian/musl-dev@1.2.3-1?arch=amd64"),
            (("debian", "mingw-w64-x86-64-dev", "10.0.0-3", {"arch": "all", "distro": "bookworm"}),
             "pkg:deb/debian/mingw-w64-x86-64-dev@10.0.0-3?arch=all&distro=bookworm"),
            (("debian", "tzdata", "2024a-0+deb12u1", {}), "pkg:deb/debian/tzdata@2024a-0%2Bdeb12u1"),
        ]
        for (vendor, name, version, qualifiers), want in cases:
            with self.subTest(want=want):
                self.assertEqual(sbom.deb_purl(vendor, name, version, **qualifiers), want)

    def test_the_distro_comes_from_os_release(self):
        cases = [
            ({"ID": "debian", "VERSION_ID": "12", "VERSION_CODENAME": "bookworm"}, ("debian", "debian-12")),
            ({"ID": "debian", "VERSION_CODENAME": "trixie"}, ("debian", "trixie")),
            ({"ID": "Ubuntu", "VERSION_ID": "24.04"}, ("ubuntu", "ubuntu-24.04")),
            ({"ID": "debian"}, ("debian", None)),
            ({}, (None, None)),
        ]
        for release, want in cases:
            with self.subTest(release=release):
                self.assertEqual(sbom.distribution(release), want)

    def test_a_package_of_several_architectures_must_be_named_with_one(self):
        cases = [
            ("musl-dev\t1.2.3-1\tamd64\tstandard C library development files\n", ("musl-dev", "1.2.3-1", "amd64",
                                                                                   "standard C library development files")),
            ("musl-dev\t1.2.3-1\tamd64\tx\nmusl-dev\t1.2.3-1\tarm64\tx\n", LookupError),
        ]
        for output, want in cases:
            with self.subTest(output=output), mock.patch.object(sbom.subprocess, "run",
                                                              return_value=mock.Mock(stdout=output)) as run:
                if want is LookupError:
                    self.assertRaises(LookupError, sbom.installed_package, "musl-dev")
                else:
                    self.assertEqual(sbom.installed_package("musl-dev:amd64"), want)
                    # dpkg is asked for the package of that one architecture.
                    self.assertEqual(run.call_args.args[0][-1], "musl-dev:amd64")

    def test_a_free_form_file_gives_a_licence_only_where_it_states_one_for_every_linked_file(self):
        gcc = "GPL-3.0-or-later WITH GCC-exception-3.1"
        cases = [
            (GCC_STATEMENT, ["/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginS.o", "/usr/lib/gcc/x86_64-linux-gnu/12/crtendS.o"], gcc),
            (GCC_STATEMENT, ["/usr/lib/gcc/x86_64-w64-mingw32/12-posix/libgcc.a", "/usr/lib/gcc/x86_64-w64-mingw32/12-posix/crtbegin.o"], gcc),
            (GCC_STATEMENT, ["/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a"], None),
            (GCC_STATEMENT, ["/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginS.o", "/usr/lib/gcc/x86_64-linux-gnu/12/libstdc++.a"], None),
            (GCC_STATEMENT, [], None),
            (GCC_STATEMENT.replace("v3 or later", "v2 or later"), ["/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginS.o"], None),
            ("This is the Debian prepackaged version of ...\n", ["/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginS.o"], None),
        ]
        for text, files, want in cases:
            component = linkage.Component("gcc-12", "12", ["libgcc-12-dev:amd64"], files, [])
            with self.subTest(files=files, text=text[:40]):
                entry = notices.free_form_terms(text, component, "/usr/share/doc/gcc-12-base/copyright")
                self.assertEqual(entry and entry["spdx"], want)
        # The table holds only what was read from the file it names.
        component = linkage.Component("gcc-12", "12", ["libgcc-12-dev:amd64"], cases[0][1], [])
        self.assertIsNone(notices.free_form_terms(GCC_STATEMENT, component, "/usr/share/doc/other/copyright"))


class BillOfMaterialsLicences(unittest.TestCase):
    def bom(self, project_licences, libraries):
        """A bill of materials whose project carries project_licences (None: no
        field), with an artifact and its program, which carry none, and the
        libraries lib0, lib1, ... given as (licences or None, the text of their
        copyright file, which is copyright0, copyright1, ... in the folder also
        returned)."""
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        project = {"type": "application", "bom-ref": "randexit", "name": "randexit", "version": "1.0.0"}
        if project_licences is not None:
            project["licenses"] = project_licences
        program = {"type": "application", "bom-ref": "randexit/r.deb/randexit", "name": "randexit", "version": "1.0.0"}
        components = [{"type": "file", "bom-ref": "file/r.deb", "name": "r.deb", "version": "1.0.0",
                       "components": [program]}]
        for n, (licences, copyright_text) in enumerate(libraries):
            path = os.path.join(folder.name, f"copyright{n}")
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(copyright_text)
            library = {"type": "library", "bom-ref": f"lib{n}", "name": f"lib{n}", "version": "1",
                       "properties": [{"name": "randexit:copyright-file", "value": path}]}
            if licences is not None:
                library["licenses"] = licences
            components.append(library)
        return {"metadata": {"component": project}, "components": components}, folder.name

    def test_the_project_and_every_library_carry_a_licence_their_sources_name(self):
        mit = [{"license": {"id": "MIT"}}]
        gcc = [{"expression": "GPL-3.0-or-later WITH GCC-exception-3.1"}]
        dep5 = "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n\n" \
               "Files: *\nCopyright: Someone\nLicense: MIT\n\nFiles: src/x/*\nCopyright: Other\nLicense: BSD-2-clause\n"
        musl = ([{"license": {"id": "MIT"}}, {"license": {"id": "BSD-2-Clause"}}], dep5)
        cases = [
            ("as the release makes it", mit, [musl, (gcc, GCC_STATEMENT)], []),
            ("a library's licences removed", mit, [musl, (None, GCC_STATEMENT)], ["lib1: no licence"]),
            ("a library's licences emptied", mit, [([], dep5), (gcc, GCC_STATEMENT)], ["lib0: no licence"]),
            ("every library's licences removed", mit, [(None, dep5), (None, GCC_STATEMENT)],
             ["lib0: no licence", "lib1: no licence"]),
            ("a licence that names nothing", mit, [([{"license": {"name": " "}}], dep5)],
             ["lib0: a licence that names nothing: {'license': {'name': ' '}}"]),
            ("an empty expression", mit, [([{"expression": ""}], GCC_STATEMENT)],
             ["lib0: a licence that names nothing: {'expression': ''}"]),
            ("a name the copyright file does not give", mit, [([{"license": {"name": "GPL-2+"}}], dep5)],
             ["lib0: licence 'GPL-2+' is not one that COPYRIGHT0 names"]),
            ("the project's licence removed", None, [musl], ["randexit: no licence"]),
            ("by name where SPDX has an id", mit, [([{"license": {"name": "MIT"}}, {"license": {"name": "BSD-2-clause"}}], dep5)],
             ["lib0: licence 'MIT' by name, not by its SPDX id MIT",
              "lib0: licence 'BSD-2-clause' by name, not by its SPDX id BSD-2-Clause"]),
            ("an SPDX id the copyright file does not give", mit, [([{"license": {"id": "ISC"}}], dep5)],
             ["lib0: licence ISC is not the SPDX id of one that COPYRIGHT0 names"]),
        ]
        for what, project_licences, libraries, want in cases:
            with self.subTest(what):
                bom, folder = self.bom(project_licences, libraries)
                want = [w.replace("COPYRIGHT", os.path.join(folder, "copyright")) for w in want]
                self.assertEqual(sbom_check.licence_problems(bom), want)


# What dpkg says of each file a fixture link record names: the binary package
# that installed it, and that package's source package and version.
DPKG = {
    "/usr/lib/x86_64-linux-musl/libc.a": ("musl-dev:amd64", "musl", "1.2.3-1"),
    "/usr/lib/x86_64-linux-musl/rcrt1.o": ("musl-dev:amd64", "musl", "1.2.3-1"),
    "/usr/lib/x86_64-linux-musl/crti.o": ("musl-dev:amd64", "musl", "1.2.3-1"),
    "/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginS.o": ("libgcc-12-dev:amd64", "gcc-12", "12.2.0-14+deb12u1"),
    "/usr/lib/gcc/x86_64-linux-gnu/12/libgcc.a": ("libgcc-12-dev:amd64", "gcc-12", "12.2.0-14+deb12u1"),
    "/usr/lib/aarch64-linux-musl/libc.a": ("musl-dev:arm64", "musl", "1.2.3-1"),
    "/usr/lib/aarch64-linux-musl/rcrt1.o": ("musl-dev:arm64", "musl", "1.2.3-1"),
    "/usr/lib/gcc-cross/aarch64-linux-gnu/12/crtbeginS.o": ("libgcc-12-dev-arm64-cross", "gcc-12-cross", "15"),
    "/usr/lib/gcc-cross/aarch64-linux-gnu/12/libgcc.a": ("libgcc-12-dev-arm64-cross", "gcc-12-cross", "15"),
}

# A native musl link: libc's members, its start files and GCC's, and
# libgcc searched but giving nothing.
NATIVE_MAP = """Archive member included to satisfy reference by file (symbol)

/usr/lib/x86_64-linux-musl/libc.a(snprintf.lo)
                              src/linux/CMakeFiles/randexit.dir/__/common/compose_number.cpp.o (snprintf)

LOAD /usr/lib/x86_64-linux-musl/rcrt1.o
LOAD /usr/lib/x86_64-linux-musl/crti.o
LOAD /usr/lib/gcc/x86_64-linux-gnu/12/crtbeginS.o
LOAD src/linux/CMakeFiles/randexit.dir/main_linux.cpp.o
LOAD /usr/lib/x86_64-linux-musl/libc.a
LOAD /usr/lib/gcc/x86_64-linux-gnu/12/libgcc.a
"""

# An arm64 link, whose libgcc gives its 128-bit long double routines.
CROSS_MAP = """Archive member included to satisfy reference by file (symbol)

/usr/lib/aarch64-linux-musl/libc.a(vfprintf.lo)
                              src/linux/CMakeFiles/randexit.dir/__/common/compose_number.cpp.o (snprintf)
/usr/lib/gcc-cross/aarch64-linux-gnu/12/libgcc.a(addtf3.o)
                              /usr/lib/aarch64-linux-musl/libc.a(vfprintf.lo) (__addtf3)

LOAD /usr/lib/aarch64-linux-musl/rcrt1.o
LOAD /usr/lib/gcc-cross/aarch64-linux-gnu/12/crtbeginS.o
LOAD /usr/lib/aarch64-linux-musl/libc.a
LOAD /usr/lib/gcc-cross/aarch64-linux-gnu/12/libgcc.a
"""


def fake_dpkg():
    """Patches linkage's dpkg queries to answer from DPKG."""
    sources = {binary: (source, version) for binary, source, version in DPKG.values()}
    owner = mock.patch.object(linkage, "owning_package", side_effect=lambda path: DPKG[path][0])
    query = mock.patch.object(linkage, "_query", side_effect=lambda *arguments: "\t".join(sources[arguments[-1]]))
    return owner, query


class StaticBuiltUsing(unittest.TestCase):
    def test_names_the_sources_of_static_libraries_that_gave_members_for_each_processor(self):
        owner, query = fake_dpkg()
        # The start files are in every program and Debian does not record them:
        # gcc-12 gives only crtbeginS.o natively, so it is not named.
        cases = [("native", NATIVE_MAP, "musl (= 1.2.3-1)"),
                 ("arm64", CROSS_MAP, "gcc-12-cross (= 15), musl (= 1.2.3-1)")]
        with owner, query:
            for what, text, want in cases:
                with self.subTest(what):
                    self.assertEqual(linkage.static_built_using(record(self, text)), want)


# Copyright lines as free-form copyright files write them: with and without
# years, (C) and (c), indented in a quoted header, inside a sentence, and
# with the sign itself.
COPYRIGHT_LINES = [
    "Copyright (C) 2005-2020 Rich Felker, et al.",
    "Copyright (c) 1996-2003  Red Hat, Inc.",
    "Copyright (C) The Regents of the University of California.",
    " * Copyright (c) 2009 The Go Authors. All rights reserved.",
    "GCC is Copyright (C) 1986, 1987, 1988, 1989 Free Software Foundation, Inc.",
    "   Copyright (c) Nobody in particular",
    "Copyright \u00a9 2019 Someone, \u00e9crit en UTF-8",
    "Copyright (C) 2001 Stephen L. Moshier <moshier@na-net.ornl.gov>",
]


class FreeFormCopyright(unittest.TestCase):
    def test_a_free_form_copyright_file_is_given_whole_in_the_notice(self):
        component = linkage.Component("gcc-12", "12", ["libgcc-12-dev:amd64"],
                                      ["/usr/lib/gcc/x86_64-linux-gnu/12/crtbeginS.o"], [])
        # A copyright line opens the file and another ends it, where trimming
        # the file's blank ends could cut into them.
        first, *middle, last = COPYRIGHT_LINES
        text = first + "\n\nThis is the Debian prepackaged version of GCC.\n\n" + GCC_STATEMENT + "\n" + \
            "\n".join(f"Line {n} of the terms." for n in range(200)) + "\n\n" + "\n".join(middle) + "\n\n" + \
            last + "\n"
        with tempfile.TemporaryDirectory() as doc:
            path = os.path.join(doc, "copyright")
            with open(path, "w", encoding="utf-8") as handle:
                handle.write(text)
            with mock.patch.object(linkage, "copyright_file", return_value=path):
                notice = notices.component_notice(component)
        for line in COPYRIGHT_LINES:
            with self.subTest(line=line):
                self.assertIn(line, notice.splitlines())
        self.assertTrue(notice.endswith(text.strip("\n")), notice[-200:])
        self.assertIn("Linked in: crtbeginS.o", notice)


def write_changelog(source_dir, version, date):
    """Writes source_dir/docs/changelog with one entry, for version, dated date."""
    os.makedirs(os.path.join(source_dir, "docs"))
    with open(os.path.join(source_dir, "docs", "changelog"), "w", encoding="utf-8") as handle:
        handle.write(f"randexit ({version}) unstable; urgency=medium\n\n  * A release.\n\n"
                     f" -- The randexit developers <maintainers@randexit.invalid>  {date}\n")


class ControlFile(unittest.TestCase):
    def control(self, description):
        """The control file that package.py has dpkg-gencontrol write for an
        armhf package of a fixture project with the long description given."""
        work = tempfile.TemporaryDirectory()
        self.addCleanup(work.cleanup)
        write_changelog(work.name, "2.3.4", "Fri, 18 Dec 2026 12:00:00 +0000")
        root = os.path.join(work.name, "root")
        os.makedirs(os.path.join(root, "DEBIAN"))
        project = {"contact": "A Maintainer <a@example.org>", "deb_synopsis": "a fixture",
                   "deb_description": description, "architecture": "armhf", "source_dir": work.name}
        package.gencontrol(project, root, work.name, "musl (= 1.2.3-1)")
        with open(os.path.join(root, "DEBIAN", "control"), encoding="utf-8") as handle:
            return handle.read()

    def test_the_description_reaches_the_control_file_line_for_line(self):
        # A blank line is Debian's " .", and a line that starts with spaces
        # keeps them, which shows it verbatim.
        cases = [
            ("One line.", " One line.\n"),
            ("First.\nSecond.", " First.\n Second.\n"),
            ("First.\n\nSecond.", " First.\n .\n Second.\n"),
            ("First.\n   \nSecond.", " First.\n .\n Second.\n"),
            ("First:\n  verbatim", " First:\n   verbatim\n"),
        ]
        for description, want in cases:
            with self.subTest(description=description):
                self.assertTrue(self.control(description).endswith(f"\nDescription: a fixture\n{want}"))

    def test_the_version_is_the_changelogs_and_the_architecture_the_tools(self):
        control = self.control("Text.")
        for field in ["Package: randexit", "Version: 2.3.4", "Architecture: armhf",
                      "Maintainer: A Maintainer <a@example.org>", "Static-Built-Using: musl (= 1.2.3-1)",
                      "Section: utils", "Priority: optional"]:
            with self.subTest(field=field):
                self.assertIn(f"\n{field}\n", f"\n{control}")


class ReleaseTime(unittest.TestCase):
    def test_an_exported_source_date_epoch_wins_over_the_changelog(self):
        # The changelog's entry is 12:00 UTC, written in another zone.
        cases = [(None, 1797595200), ("", 1797595200), ("4000000001", 4000000001), ("0", 0)]
        for exported, want in cases:
            with self.subTest(exported=exported), tempfile.TemporaryDirectory() as source:
                write_changelog(source, "1.0.0", "Fri, 18 Dec 2026 13:00:00 +0100")
                environment = {} if exported is None else {"SOURCE_DATE_EPOCH": exported}
                with mock.patch.dict(os.environ, environment):
                    if exported is None:
                        os.environ.pop("SOURCE_DATE_EPOCH", None)
                    self.assertEqual(package.release_time(source), want)

    def test_without_a_dated_entry_there_is_no_time(self):
        cases = [("no changelog", None), ("an entry without its trailer", "randexit (1.0.0) unstable; urgency=medium\n\n  * A.\n")]
        for what, text in cases:
            with self.subTest(what), tempfile.TemporaryDirectory() as source:
                if text is not None:
                    os.makedirs(os.path.join(source, "docs"))
                    with open(os.path.join(source, "docs", "changelog"), "w", encoding="utf-8") as handle:
                        handle.write(text)
                with mock.patch.dict(os.environ, {}), self.assertRaises(SystemExit):
                    os.environ.pop("SOURCE_DATE_EPOCH", None)
                    package.release_time(source)


# A project.json as RandexitPackaging.cmake writes it for an x86-64 tree (its table of processors).
PROCESSORS_PROJECT = {
    "name": "randexit", "version": "1.0.0", "architecture": "x64", "processor": "x86_64",
    "processors": {
        "x86_64": {"deb": "amd64", "zip": "win64", "winget": "x64", "scoop": "64bit", "pe_machine": "0x8664"},
        "aarch64": {"deb": "arm64", "zip": "win-arm64", "winget": "arm64", "scoop": "arm64", "pe_machine": "0xAA64"},
        "arm": {"deb": "armhf"},
    },
}


class ProjectFacts(unittest.TestCase):
    """release/project.py as the shell calls it: one fact or name on standard
    output, or, where there is none, nothing there and one line on standard
    error with exit status 1, so that $(...) never hands on an empty name."""

    def run_project(self, *arguments, facts=PROCESSORS_PROJECT):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "project.json")
            with open(path, "w", encoding="utf-8") as handle:
                json.dump(facts, handle)
            return subprocess.run([sys.executable, os.path.join(RELEASE, "project.py"), path, *arguments],
                                  capture_output=True, text=True)

    def test_a_fact_or_a_processors_name(self):
        cases = [(["version"], "1.0.0"), (["architecture"], "x64"), (["--name", "zip"], "win64"),
                 (["--name", "zip", "aarch64"], "win-arm64"), (["--name", "scoop", "x86_64"], "64bit"),
                 (["--name", "deb", "arm"], "armhf")]
        for arguments, want in cases:
            with self.subTest(arguments=arguments):
                run = self.run_project(*arguments)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (0, want + "\n", ""))
        # With no processor given, the names are the tree's own processor's, an ARM64 tree's here.
        arm64_tree = dict(PROCESSORS_PROJECT, architecture="arm64", processor="aarch64")
        for column, want in (("zip", "win-arm64"), ("winget", "arm64"), ("deb", "arm64")):
            with self.subTest(tree="aarch64", column=column):
                run = self.run_project("--name", column, facts=arm64_tree)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (0, want + "\n", ""))

    def test_no_such_fact_or_name_fails_with_one_line(self):
        cases = [(["homepage"], "has no fact 'homepage'"), (["processors"], "has no fact 'processors'"),
                 (["--name", "zip", "arm"], "arm has no zip name"),
                 (["--name", "deb", "riscv64"], "does not know 'riscv64'"),
                 (["--name", "arch"], "usage: "), ([], "usage: ")]
        for arguments, want in cases:
            with self.subTest(arguments=arguments):
                run = self.run_project(*arguments)
                self.assertEqual((run.returncode, run.stdout, run.stderr.count("\n")), (1, "", 1), run.stderr)
                self.assertIn(want, run.stderr)

    def test_windows_processors_in_the_tables_order(self):
        self.assertEqual([p for p, _ in project.windows_processors(PROCESSORS_PROJECT)], ["x86_64", "aarch64"])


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
