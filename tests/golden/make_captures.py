#!/usr/bin/env python3
"""Writes every golden capture and the case list from the streams in streams/*.py.

Run it only on purpose, after a deliberate change to a stream:
    python3 tests/golden/make_captures.py
then regenerate the expected outputs (see README.md here) and commit both, saying why.

Each streams/<page>.py defines CASES, a list of case(...) values. The bytes in them are
written from the protocol descriptions by hand; nothing here imports Ondrel's code.
"""
import importlib.util
import pathlib
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(1, str(HERE / "streams"))  # a stream file may use another's frame builders
import pcapng  # noqa: E402

PAGE_IDS = {
    "Wheels": 132, "RT Output": 133, "Ascii": 134, "VTR": 135, "Hexadecimal": 136, "HHB": 137,
    "Tango": 139, "Free D": 140, "Misc": 141, "Tracker": 142, "OSC": 143, "Doggi": 145,
    "Space": 146, "Atem": 147, "Osc Out": 148, "TC": 150,
}
SERIAL_READ_MOST = 90     # a serial or TCP read takes at most this many bytes
DATAGRAM_MOST = 1024      # a datagram read takes at most this many bytes
ROUND_MOST = 6            # a read round takes at most this many chunks
START_US = 1_700_000_000_000_000  # recorded wall clock of the first record


class Chunk:
    """One chunk as a read returns it; for UDP, sender is ("a.b.c.d", port)."""

    def __init__(self, data: bytes, sender=("127.0.0.1", 50000), inbound=True):
        self.data = bytes(data)
        self.sender = sender
        self.inbound = inbound


def chunk(data: bytes, sender=("127.0.0.1", 50000)) -> Chunk:
    return Chunk(data, sender)


def case(name, page, link, rounds, args=(), interval_ms=40, local_port=55535, about=""):
    """A golden case.

    name      file name stem (captures/<name>.pcapng, expected/<name>.jsonl)
    page      the tab label the capture was recorded on (PAGE_IDS)
    link      "udp", "serial" or "tcp"
    rounds    one entry per read round: bytes (one chunk), a Chunk, a list of those
              (chunks read together), or a tuple (at_ms, entry) to set the round's time
    args      extra ondrel-cli arguments, e.g. ["--do", "check 1233 1"]
    about     one line: what the case shows
    """
    return {"name": name, "page": page, "link": link, "rounds": rounds, "args": list(args),
            "interval_ms": interval_ms, "local_port": local_port, "about": about}


def _chunks(entry):
    if isinstance(entry, (bytes, bytearray)):
        return [Chunk(entry)]
    if isinstance(entry, Chunk):
        return [entry]
    return [c if isinstance(c, Chunk) else Chunk(c) for c in entry]


def write_capture(golden, path: pathlib.Path):
    link = golden["link"]
    page_id = PAGE_IDS[golden["page"]]
    if link == "udp":
        name, description = "udp:%d" % golden["local_port"], "UDP port %d" % golden["local_port"]
    elif link == "serial":
        name, description = "/dev/ttyGOLDEN", "serial /dev/ttyGOLDEN, 38400 bit/s, 8 data bits, 1 stop bits, parity none"
    else:
        name, description = "127.0.0.1:55535", "TCP client to 127.0.0.1:55535"
    out = bytearray(pcapng.section_header())
    out += pcapng.interface(link, name, description)
    at_ms = 0
    for number, entry in enumerate(golden["rounds"], start=1):
        if isinstance(entry, tuple):
            at_ms, entry = entry
        chunks = _chunks(entry)
        if len(chunks) > ROUND_MOST:
            raise ValueError("%s round %d: more than %d chunks" % (golden["name"], number, ROUND_MOST))
        for c in chunks:
            most = DATAGRAM_MOST if link == "udp" else SERIAL_READ_MOST
            if len(c.data) > most and link != "udp":
                raise ValueError("%s round %d: a %s read holds at most %d bytes" % (golden["name"], number, link, most))
            data = c.data
            if link == "udp":
                local = ("0.0.0.0", golden["local_port"])
                data = pcapng.ipv4_udp(c.sender, local, c.data) if c.inbound else pcapng.ipv4_udp(local, c.sender, c.data)
            out += pcapng.enhanced_packet(0, START_US + at_ms * 1000, data, c.inbound,
                                          "page=%d round=%d" % (page_id, number))
        at_ms += golden["interval_ms"]
    path.write_bytes(bytes(out))


def load_cases():
    cases = []
    for module_path in sorted((HERE / "streams").glob("*.py")):
        loader = importlib.util.spec_from_file_location("streams." + module_path.stem, module_path)
        module = importlib.util.module_from_spec(loader)
        sys.modules[loader.name] = module
        loader.loader.exec_module(module)
        cases.extend(module.CASES)
    names = [c["name"] for c in cases]
    duplicates = {n for n in names if names.count(n) > 1}
    if duplicates:
        raise ValueError("case names used twice: %s" % ", ".join(sorted(duplicates)))
    return cases


def main():
    cases = load_cases()
    (HERE / "captures").mkdir(exist_ok=True)
    lines = ["# name | ondrel-cli arguments after --replay FILE --pace step --json, '|' between them",
             "# written by make_captures.py from streams/*.py: do not edit by hand"]
    for golden in cases:
        write_capture(golden, HERE / "captures" / (golden["name"] + ".pcapng"))
        lines.append(" | ".join([golden["name"], "--page", golden["page"]] + golden["args"]))
    (HERE / "cases.txt").write_text("\n".join(lines) + "\n")
    print("wrote %d captures" % len(cases))


if __name__ == "__main__":
    # The streams import this file as make_captures: let them share this one module, so
    # the Chunk they make is the Chunk checked here.
    sys.modules["make_captures"] = sys.modules[__name__]
    main()
