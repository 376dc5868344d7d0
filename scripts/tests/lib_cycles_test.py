#!/usr/bin/env python3
"""Cases of the library cycle check (scripts/lib_cycles.py) on small graphs
in the form that `cmake --graphviz` writes."""
import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import lib_cycles  # noqa: E402


def dot(nodes, edges):
    """A graph file: nodes as (name, shape), edges as (from, to)."""
    ids = {name: f"node{i}" for i, (name, _) in enumerate(nodes)}
    lines = ['digraph "orb7710" {', 'node [', '  fontsize = "12"', '];']
    lines += [f'    "{ids[n]}" [ label = "{n}", shape = {s} ];' for n, s in nodes]
    lines += [f'    "{ids[a]}" -> "{ids[b]}"  // {a} -> {b}' for a, b in edges]
    return "\n".join(lines + ["}"]) + "\n"


def run(text):
    with tempfile.NamedTemporaryFile("w", suffix=".dot", delete=False) as f:
        f.write(text)
    out, err = io.StringIO(), io.StringIO()
    try:
        with redirect_stdout(out), redirect_stderr(err):
            status = lib_cycles.main(["lib_cycles.py", f.name])
    finally:
        os.unlink(f.name)
    return status, out.getvalue()


LIB = "octagon"
PROGRAM = "egg"
OUTSIDE = "septagon"


class LibCyclesTest(unittest.TestCase):
    def test_cases(self):
        cases = [
            # (what, nodes, edges, status, lines that must be printed)
            ("layers",
             [("orb_a", LIB), ("orb_b", LIB), ("orb_c", LIB), ("Threads::Threads", OUTSIDE)],
             [("orb_a", "orb_b"), ("orb_a", "orb_c"), ("orb_b", "orb_c"),
              ("orb_c", "Threads::Threads")],
             0, ["3 libraries, no cycle"]),
            ("two libraries that link each other",
             [("orb_core", LIB), ("orb_config", LIB), ("orb_log", LIB)],
             [("orb_core", "orb_config"), ("orb_config", "orb_core"), ("orb_core", "orb_log")],
             1, ["library cycle: orb_config -> orb_core -> orb_config"]),
            ("a ring of three with a chord: the shortest cycle and all members",
             [("orb_a", LIB), ("orb_b", LIB), ("orb_c", LIB), ("orb_d", LIB)],
             [("orb_a", "orb_b"), ("orb_b", "orb_c"), ("orb_c", "orb_a"), ("orb_a", "orb_c"),
              ("orb_c", "orb_d")],
             1, ["library cycle: orb_a -> orb_c -> orb_a",
                 "  libraries that depend on each other: orb_a orb_b orb_c"]),
            ("a library that names itself",
             [("orb_a", LIB)], [("orb_a", "orb_a")],
             1, ["library cycle: orb_a -> orb_a"]),
            ("two separate cycles",
             [("orb_a", LIB), ("orb_b", LIB), ("orb_x", LIB), ("orb_y", LIB)],
             [("orb_a", "orb_b"), ("orb_b", "orb_a"), ("orb_x", "orb_y"), ("orb_y", "orb_x")],
             1, ["library cycle: orb_a -> orb_b -> orb_a", "library cycle: orb_x -> orb_y -> orb_x"]),
            ("programs and outside libraries do not count",
             [("orb_a", LIB), ("orb_tests", PROGRAM), ("crypt", LIB)],
             [("orb_tests", "orb_tests"), ("orb_tests", "orb_a"), ("orb_a", "crypt"),
              ("crypt", "orb_a")],
             0, ["1 libraries, no cycle"]),
            ("no library of the project: not a clean graph",
             [("prog", PROGRAM)], [],
             2, []),
        ]
        for what, nodes, edges, status, lines in cases:
            with self.subTest(what):
                got_status, out = run(dot(nodes, edges))
                self.assertEqual(got_status, status, out)
                for line in lines:
                    self.assertIn(line, out.splitlines())


if __name__ == "__main__":
    unittest.main()
