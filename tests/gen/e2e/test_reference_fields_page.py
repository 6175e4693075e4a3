"""The fields the component reference (doc/library_components.html) lists
compared with the transcriptions from the blocks' descriptions
(fields_*.py beside this file, each FIELDS = {kind anchor: [Field, ...]}):
for every transcribed kind, each transcribed field is on the page with the
same bits and access, and the page lists no field of the kind that the
transcription lacks. Names are not compared. Needs no running program."""

import glob
import importlib.util
import os

from field_checks import RO, RW, W1C, Field
from reference_page import ReferencePage, read_page

HERE = os.path.dirname(__file__)


def _transcriptions():
    """(module name, FIELDS) of every fields_*.py beside this file."""
    found = []
    for path in sorted(glob.glob(os.path.join(HERE, "fields_*.py"))):
        name = os.path.splitext(os.path.basename(path))[0]
        spec = importlib.util.spec_from_file_location(name, path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        found.append((name, module.FIELDS))
    return found


def _key(field):
    """A field's place: offset, bank (None for an unbanked register), msb, lsb."""
    return field.offset, getattr(field, "bank", None), field.msb, field.lsb


def _where(key):
    offset, bank, msb, lsb = key
    return f"0x{offset:03X}" + ("" if bank is None else f" in bank {bank}") + f" bits {msb}:{lsb}"


def disagreements(page, fields):
    """One line for each way the page's fields and a transcription
    (FIELDS) disagree."""
    faults = []
    for kind, transcribed in fields.items():
        if kind not in page.fields:
            faults.append(f"{kind}: no register table of this kind on the page")
            continue
        listed = {_key(row): row.access for row in page.fields[kind]}
        expected = {_key(field): field for field in transcribed}
        for key, field in expected.items():
            name = f"{kind} {_where(key)} {field.name}".rstrip()
            if key not in listed:
                faults.append(f"{name}: not on the page")
            elif listed[key] != field.access:
                faults.append(f"{name}: page {listed[key]}, transcription {field.access}")
        faults += [f"{kind} {_where(key)}: on the page, not in the transcription"
                   for key in listed if key not in expected]
    return faults


def test_every_transcribed_kind_has_its_fields_on_the_page():
    page = read_page()
    faults = [f"{name}: {fault}" for name, fields in _transcriptions() for fault in disagreements(page, fields)]
    assert not faults, "\n".join(faults)


# A page of one kind with three fields, and transcriptions that agree and
# disagree with it in each way the comparison reports.
FIXTURE_PAGE = """<table class="registers" data-kind="timer">
<tr class="register" data-offset="0x000" data-name="CTRL" data-reset="0x00000000" data-reset-from-type2="0x00000000" data-skip="">
<tr class="field" data-offset="0x000" data-msb="3" data-lsb="3" data-access="read-write" data-name="INTEN">
<tr class="field" data-offset="0x000" data-msb="0" data-lsb="0" data-access="read-write" data-name="EN">
<tr class="register" data-offset="0x00C" data-name="INTCLR" data-reset="0x00000000" data-reset-from-type2="0x00000000" data-skip="">
<tr class="field" data-offset="0x00C" data-msb="0" data-lsb="0" data-access="write-1-to-clear" data-name="INT">
</table>"""
AGREEING = [Field(0x000, 3, 3, RW, "interrupt enable"), Field(0x000, 0, 0, RW, "enable"),
            Field(0x00C, 0, 0, W1C, "interrupt")]


def test_the_comparison_finds_each_disagreement():
    page = ReferencePage(FIXTURE_PAGE)
    assert disagreements(page, {"timer": AGREEING}) == []
    cases = {
        "access": ([Field(0x000, 3, 3, RO, "interrupt enable"), *AGREEING[1:]],
                   ["timer 0x000 bits 3:3 interrupt enable: page read-write, transcription read-only"]),
        "bits": ([Field(0x000, 3, 2, RW, "interrupt enable"), *AGREEING[1:]],
                 ["timer 0x000 bits 3:2 interrupt enable: not on the page",
                  "timer 0x000 bits 3:3: on the page, not in the transcription"]),
        "offset": ([*AGREEING[:2], Field(0x010, 0, 0, W1C, "interrupt")],
                   ["timer 0x010 bits 0:0 interrupt: not on the page",
                    "timer 0x00C bits 0:0: on the page, not in the transcription"]),
        "missing": (AGREEING[1:], ["timer 0x000 bits 3:3: on the page, not in the transcription"]),
    }
    for case, (fields, expected) in cases.items():
        assert disagreements(page, {"timer": fields}) == expected, case
    assert disagreements(page, {"uart": AGREEING}) == ["uart: no register table of this kind on the page"]
