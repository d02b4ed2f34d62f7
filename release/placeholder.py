#!/usr/bin/python3
"""Says whether an address a release publishes (a download address, a home
page, a maintainer's e-mail) is a placeholder that no user could reach: a
host under a name reserved for tests and documentation (RFC 2606, RFC 6761)
or an IP address, or an http(s) URL whose host URL parsers read differently
or that is malformed (user information, a backslash, a %-escape or a
character that is not ASCII in its authority, a port over 65535).

  placeholder.py WHAT ADDRESS...

exits 1 with one line saying why for the first placeholder among the
ADDRESSes (an http(s) URL, or "Name <user@host>" or user@host), WHAT naming
what they are (RELEASE_URL, HOMEPAGE, CONTACT); 0 when none is.
"""

import ipaddress
import re
import sys

# Names that never reach a real host: RFC 2606's and RFC 6761's reserved
# top-level names, and the three second-level names kept for documentation.
RESERVED_SUFFIXES = ("invalid", "example", "test", "localhost", "example.com", "example.org", "example.net")


def authority_problem(authority):
    """Why a URL's authority (what lies between "//" and the path) reads as another host to some URL
    parser, or is malformed; None when it names one host plainly."""
    # A browser's parser ends the host at a "\\", a URL parser does not.
    if "\\" in authority:
        return f"its authority {authority} holds a backslash, which parsers read as different hosts"
    # A browser's parser takes the name after the last "@" for the host, a
    # reader or another parser may take the one before it.
    if "@" in authority:
        return f"its authority {authority} holds user information, which can hide the host it names"
    # A browser's parser decodes a %-escape in a host (exa%6dple.com is example.com).
    if "%" in authority:
        return f"its authority {authority} holds a %-escape, which parsers decode into another host"
    # IDNA maps full-width and other look-alike letters onto ASCII ones (ｅxample.com is example.com).
    if not authority.isascii():
        return f"its authority {authority} holds a character that is not ASCII, which IDNA maps onto another name"
    port = re.fullmatch(r"(?:\[[^\]]*\]|[^:]*)(?::(.*))?", authority).group(1)
    if port and not (port.isdigit() and int(port) <= 65535):
        return f"its port {port} is not a number from 0 to 65535"
    return None


def address_host(address):
    """The host an http(s) URL or an e-mail address ("Name <user@host>" or user@host) names, or None."""
    match = re.match(r"(?i)https?://(\[[^\]]*\]|[^/:?#]*)", address)
    if match is None:
        match = re.search(r"@([^@>\s]+)>?\s*$", address)
    return match.group(1) if match else None


def placeholder_problem(address):
    """Why address is a placeholder that no user could reach; None when it is not."""
    url = re.match(r"(?i)https?://([^/?#]*)", address)
    problem = authority_problem(url.group(1)) if url else None
    if problem is not None:
        return problem
    host = address_host(address)
    if not host:
        return "it names no host"
    bare = host[1:-1] if host.startswith("[") and host.endswith("]") else host
    try:
        ipaddress.ip_address(bare)
        return f"its host {host} is an IP address, not a name the project holds"
    except ValueError:
        pass
    name = bare.rstrip(".").lower()
    # A browser reads a host whose last label is a number (127.1, 0x7f000001)
    # as an IPv4 address, as the WHATWG URL standard parses it.
    if re.fullmatch(r"(?:0x[0-9a-f]*|[0-9]+)", name.rsplit(".", 1)[-1]):
        return f"its host {host} is an IP address, not a name the project holds"
    for suffix in RESERVED_SUFFIXES:
        if name == suffix or name.endswith("." + suffix):
            return f"its host {host} is under {suffix}, a name reserved for tests and documentation"
    return None


def main(what, *addresses):
    for address in addresses:
        problem = placeholder_problem(address)
        if problem is not None:
            sys.exit(f"{what} {address!r} is a placeholder: {problem}; a release gives the project's real one")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: placeholder.py WHAT ADDRESS...")
    main(*sys.argv[1:])
