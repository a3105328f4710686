#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks bench/compare.py's reading of runs and its pairing, on made-up runs: the figure is
the fastest repetition over every run, a baseline revision runs and is compared only where
it should be, the cost section says what was measured against what, and the generated
pages change only between their markers."""
import os
import re
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare  # noqa: E402


def repetition(name, ns, **extra):
    return {"name": name, "run_name": name, "run_type": "iteration",
            "items_per_second": 1e9 / ns, **extra}


def aggregate(name, kind, ns):
    return {"name": f"{name}_{kind}", "run_name": name, "run_type": "aggregate",
            "aggregate_name": kind, "items_per_second": 1e9 / ns}


def entry(routine, case, measure, impl, ns):
    return {"routine": routine, "case": case, "measure": measure, "impl": impl, "ns": ns}


def run_data(entries, baseline="abc1234", **extra):
    return {"entries": entries, "labels": {}, "eval": [], "repetitions": 9, "cpu": "12",
            "date": "2026-12-25", "statistic": "minimum",
            "baseline": {"rev": baseline, "sha": baseline + "0" * 33, "short": baseline}
            if baseline else None,
            "machine": {"processor": "P", "processors": 15, "isa": ["sse2"],
                        "glibc": "glibc 2.36", "sleef": "3.5"}, **extra}


class Repetitions(unittest.TestCase):
    def test_every_repetition_of_every_run_and_no_aggregate(self):
        a = "throughput/log/mcn/unit"
        b = "latency/log/glibc/unit"
        runs = [
            {"benchmarks": [repetition(a, 6.0), repetition(b, 9.0), aggregate(a, "median", 1.0),
                            aggregate(a, "mean", 1.0), repetition(a, 0.5, error_occurred=True)]},
            {"benchmarks": [repetition(a, 3.0), repetition(a, 5.0)]},
        ]
        self.assertEqual(compare.repetitions_ns(runs), {a: [6.0, 3.0, 5.0], b: [9.0]})

    def test_the_figure_is_the_fastest_and_the_median_stays(self):
        table = [
            ([3393.0, 5580.0, 6121.0, 6569.0], 3393.0, (5580.0 + 6121.0) / 2),
            ([7.0, 2.0, 5.0], 2.0, 5.0),
            ([4.0], 4.0, 4.0),
        ]
        for times, least, middle in table:
            with self.subTest(times=times):
                f = compare.figures(times)
                self.assertEqual((f["ns"], f["median_ns"], f["repetitions_ns"]),
                                 (least, middle, times))

    def test_entries_keep_the_registration_order_and_mark_a_revision(self):
        names = ["latency/power/mcn/n2", "throughput/power/mcn/n2", "latency/log/mcn/unit"]
        times = {"latency/log/mcn/unit": [2.0], "throughput/power/mcn/n2": [3.0, 1.0],
                 "BM_Other": [1.0]}
        got = compare.entries_of(times, names, "@abc1234")
        self.assertEqual([(e["measure"], e["routine"], e["impl"], e["ns"]) for e in got],
                         [("throughput", "power", "mcn@abc1234", 1.0),
                          ("latency", "log", "mcn@abc1234", 2.0)])


class Baseline(unittest.TestCase):
    OURS = ["latency/power/mcn/n2", "latency/power/mcn_ftz_daz/n2", "latency/power/glibc/n2",
            "throughput/power_array/mcn/general", "throughput/power_array/mcn_sse2/general",
            "throughput/floor/avx2/add"]

    def test_it_runs_only_our_default_and_ftz_rows_that_ours_has(self):
        theirs = ["latency/power/mcn/n2", "latency/power/glibc/n2",
                  "throughput/power_array/mcn_sse2/general",
                  "throughput/power_array/mcn/general", "throughput/power_array/mcn/gone",
                  "latency/power/mcn_ftz_daz/n2"]
        self.assertEqual(compare.baseline_names(self.OURS, theirs),
                         ["latency/power/mcn/n2", "throughput/power_array/mcn/general",
                          "latency/power/mcn_ftz_daz/n2"])

    def test_its_filter_selects_exactly_those_names(self):
        chosen = ["latency/power/mcn/n2", "throughput/power_array/mcn/general"]
        pattern = compare.exact_filter(chosen)
        self.assertNotIn("\\", pattern)  # plain for any regular expression dialect
        candidates = chosen + ["latency/power/mcn/n20", "xlatency/power/mcn/n2",
                               "latency/power/mcn_ftz_daz/n2", "latency/power/mcn/n"]
        self.assertEqual([n for n in candidates if re.search(pattern, n)], chosen)

    def test_its_build_stays_off_the_benchmark_processor(self):
        allowed = sorted(os.sched_getaffinity(0))
        args = type("args", (), {"cpu": str(allowed[-1])})
        self.assertEqual(compare.build_processors(args), allowed[:-1] or allowed)
        args.cpu = "none"
        self.assertEqual(compare.build_processors(args), allowed)


class Pairing(unittest.TestCase):
    def rows(self, extra=()):
        return [entry("power", "n2", "latency", "mcn", 110.0),
                entry("power", "n2", "latency", "mcn_ftz_daz", 120.0),
                entry("power", "n2", "latency", "mcn_sse2", 130.0),
                entry("power", "n2", "latency", "glibc", 50.0),
                entry("power", "n2", "latency", "mcn@abc1234", 100.0),
                entry("math_error_support", "silent", "latency", "mcn", 3.0),
                entry("math_error_support", "silent", "latency", "mcn@abc1234", 2.0),
                *extra]

    def pairs(self, data):
        return {(c["routine"], c["ours"], c["anchor"]) for c in compare.comparisons(data)}

    def test_a_revision_is_set_against_the_same_implementation_only(self):
        self.assertEqual(self.pairs(run_data(self.rows())), {
            ("power", "mcn", "glibc"), ("power", "mcn_ftz_daz", "glibc"),
            ("power", "mcn_sse2", "glibc"), ("power", "mcn", "mcn@abc1234"),
            ("power", "mcn_ftz_daz", "mcn@abc1234"),
            ("math_error_support", "mcn", "mcn@abc1234")})

    def test_ftz_rows_go_against_the_revisions_own_when_it_has_them(self):
        data = run_data(self.rows([entry("power", "n2", "latency", "mcn_ftz_daz@abc1234", 96.0)]))
        got = self.pairs(data)
        self.assertIn(("power", "mcn_ftz_daz", "mcn_ftz_daz@abc1234"), got)
        self.assertNotIn(("power", "mcn_ftz_daz", "mcn@abc1234"), got)
        costs = {c["ours"]: round(c["change_percent"], 9) for c in compare.costs(data)}
        self.assertEqual(costs, {"mcn": 10.0, "mcn_ftz_daz": 25.0})

    def test_the_cost_section_holds_the_routines_and_says_the_stand_in(self):
        data = run_data(self.rows())
        got = [(c["routine"], c["ours"], c["anchor"], round(c["change_percent"], 9))
               for c in compare.costs(data)]
        self.assertEqual(got, [("power", "mcn", "mcn@abc1234", 10.0),
                               ("power", "mcn_ftz_daz", "mcn@abc1234", 20.0)])
        text = compare.console(data)
        self.assertIn("cost against abc1234", text)
        self.assertRegex(text, r"mcn_ftz_daz .* \+20\.0%  \(against mcn@abc1234\)")
        self.assertIn("| `power` | n2 | latency | mcn_ftz_daz (against `mcn@abc1234`) "
                      "| 120 | 100 | +20.0 % |", compare.cost_table(data))

    def test_the_cost_section_names_both_revisions(self):
        table = [
            ({}, "abc1234", "cost against abc1234"),
            ({"revision": "62539d1"}, "abc1234", "cost against abc1234 (ours at 62539d1)"),
            ({"revision": "62539d1+changes"}, "HEAD~3",
             "cost against abc1234 (HEAD~3, ours at 62539d1+changes)"),
        ]
        for extra, rev, title in table:
            with self.subTest(title=title):
                data = run_data(self.rows(), **extra)
                data["baseline"]["rev"] = rev
                self.assertEqual(compare.cost_title(data), title)
                self.assertIn(f"**C{title[1:]}**", compare.cost_table(data))

    def test_the_table_leaves_the_cells_of_other_variants_empty(self):
        table = compare.tables(run_data(self.rows()))
        head = next(line for line in table.splitlines() if "implementation" in line)
        self.assertLess(head.index("mcn@abc1234"), head.index("glibc"))
        sse2 = next(line for line in table.splitlines() if "| mcn_sse2 |" in line)
        self.assertEqual([c.strip() for c in sse2.split("|")[1:-1]],
                         ["", "", "mcn_sse2", "130", "", "2.60"])

    def test_no_baseline_no_cost_section(self):
        data = run_data([e for e in self.rows() if "@" not in e["impl"]], baseline=None)
        self.assertEqual(compare.costs(data), [])
        self.assertNotIn("cost against", compare.console(data))

    def test_saved_runs_say_how_their_figures_were_taken(self):
        data = run_data(self.rows())
        self.assertIn("minimum of 9 repetitions in random order, in turns with abc1234's",
                      compare.provenance(data))
        old = run_data(self.rows(), baseline=None)
        del old["statistic"], old["baseline"]
        self.assertIn("; median of 9 repetitions in random order, pinned",
                      compare.provenance(old))


class Pages(unittest.TestCase):
    def test_the_headline_keeps_the_rows_that_ran(self):
        entries = [entry("power", "general", "latency", impl, ns)
                   for impl, ns in (("mcn", 60.0), ("glibc", 30.0), ("sleef", 50.0))]
        entries += [entry("log_array", "wide", "throughput", impl, ns)
                    for impl, ns in (("mcn_avx2", 0.9), ("libmvec_avx2", 1.0))]
        rows = compare.headline(run_data(entries, baseline=None)).splitlines()[2:]
        self.assertEqual(rows, ["| `power` | general | latency | 60.00 | 2.00 | 1.20 |"])

    def test_only_the_generated_block_is_replaced(self):
        begin, end = compare.HEADLINE
        for page, why in [(f"intro\n{begin}\nold\n{end}\nrest\n", "a block to replace"),
                          (f"intro\n{compare.TABLES[0]}\nold\n{compare.TABLES[1]}\n",
                           "the other page's markers only")]:
            with self.subTest(why), tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "README.md")
                with open(path, "w") as f:
                    f.write(page)
                if begin not in page:
                    with self.assertRaises(SystemExit):
                        compare.replace_block(path, compare.HEADLINE, ["new"])
                    continue
                compare.replace_block(path, compare.HEADLINE, ["new", ""])
                with open(path) as f:
                    self.assertEqual(f.read(), f"intro\n{begin}\n\nnew\n\n{end}\nrest\n")


if __name__ == "__main__":
    unittest.main()
