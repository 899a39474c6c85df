#!/usr/bin/env python3
"""Writes the seed corpus of the saved-state fuzzer into tests/fuzz/corpus/.

Each seed is a state as a host hands it back: JUCE's binary XML wrapping
(magic 0x21324356, little-endian text length, the XML text, a zero byte) around
one "TARVENDALEVERSION" element, or a damaged form of it. Run it again after a
change of the state layout and commit the result:
    python3 tests/fuzz/make_corpus.py
"""

import pathlib
import struct

MAGIC = 0x21324356
HEADER = '<?xml version="1.0" encoding="UTF-8"?> '

# Parameter IDs in saved order, with their normalised defaults as the
# processor writes them (floats widened to double).
DEFAULTS = [
    ("mainRange", "0.6000000238418579"),
    ("timbRange", "0.6000000238418579"),
    ("mainWheelPar", "0.5"),
    ("mainGravityPar", "0.5"),
    ("mainInertiaPar", "0.5"),
    ("mainSmoothPar", "0.0"),
    ("mainSnap", "1.0"),
    ("timbWheelPar", "0.5"),
    ("timbGravityPar", "0.5"),
    ("timbInertiaPar", "0.5"),
    ("timbSmoothPar", "0.0"),
    ("timbSnap", "1.0"),
    ("transSnap", "1.0"),
    ("mixerPar", "1.0"),
    ("toggleSize", "0.0"),
    ("midiOptions", "1.0"),
]


def element(tag="TARVENDALEVERSION", ui_height="0", **overrides):
    attributes = [("uiHeight", ui_height)] + [(k, overrides.get(k, v)) for k, v in DEFAULTS]
    text = " ".join(f'{k}="{v}"' for k, v in attributes)
    return f"{HEADER}<{tag} {text}/>"


def wrap(xml, magic=MAGIC):
    body = xml.encode("utf-8")
    return struct.pack("<II", magic, len(body)) + body + b"\0"


def seeds():
    valid = wrap(element())
    yield "default", valid
    # every kind of number JUCE's attribute parsing accepts but no parameter should take
    yield "non-finite", wrap(element(mixerPar="nan", mainWheelPar="inf", timbWheelPar="-inf",
                                     mainGravityPar="NaN", mainInertiaPar="1e400", timbSmoothPar="-nan"))
    yield "out-of-range", wrap(element(ui_height="2147483647", mainRange="-3", timbRange="7.5",
                                       mixerPar="1e30", toggleSize="-1e-300", midiOptions="2"))
    yield "huge-ui-height", wrap(element(ui_height="99999999999999999999"))
    yield "negative-ui-height", wrap(element(ui_height="-512"))
    yield "not-numbers", wrap(element(ui_height="tall", mainWheelPar="half", mixerPar=""))
    yield "truncated", valid[: len(valid) // 2]
    yield "header-only", valid[:8]
    yield "length-too-long", struct.pack("<II", MAGIC, 0x7FFFFFFF) + valid[8:]
    yield "length-zero", struct.pack("<II", MAGIC, 0) + valid[8:]
    yield "wrong-magic", wrap(element(), magic=0x21324357)
    yield "wrong-tag", wrap(element(tag="TARVENDALEVERSION2"))
    yield "broken-xml", wrap(HEADER + '<TARVENDALEVERSION uiHeight="0" mixerPar="0.5"')
    yield "missing-attributes", wrap(HEADER + '<TARVENDALEVERSION mainRange="0.2"/>')


def main():
    folder = pathlib.Path(__file__).resolve().parent / "corpus"
    folder.mkdir(exist_ok=True)
    for name, data in seeds():
        (folder / f"{name}.state").write_bytes(data)


if __name__ == "__main__":
    main()
