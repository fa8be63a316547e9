"""The dicts that compare_eeprom, run_program and write_project return, as
typed dictionaries: the JSON of `seqtool eeprom compare`, `seqtool run` and
`seqtool eeprom write`, member for member."""

from __future__ import annotations

from typing import Literal, NotRequired, TypedDict


class Difference(TypedDict, total=False):
    """The first byte that differs: ``area`` "pattern", "program" or
    "marker"; ``pattern`` and ``register`` in the pattern area, ``offset``
    in the program area."""
    area: str
    address: int
    pattern: int
    register: str
    offset: int
    expected: int
    found: int


class CompareResult(TypedDict):
    same: bool
    patterns: list[int]
    program: Literal["same", "differs", "missing"]
    first_difference: Difference | None


class PatternRun(TypedDict):
    line: int
    pattern: int
    start_ms: int
    end_ms: int
    pulses: int
    planned_ms: int | None
    done: bool
    verdict: NotRequired[Literal["pass", "fail"]]
    reason: NotRequired[str | None]


class RunResult(TypedDict):
    end: Literal["halt", "end-of-image", "timeout", "device-failure", "interrupted"]
    duration_ms: int
    tick_ms: int
    position: int
    steps: int
    verdict: NotRequired[Literal["pass", "fail"]]
    reason: NotRequired[str | None]
    patterns: list[PatternRun]


class WriteResult(TypedDict):
    result: Literal["written", "failed", "interrupted"]
    patterns_written: list[int]
    program: Literal["written", "not-written", "failed", "none"]
    verified: bool
    message: str | None
