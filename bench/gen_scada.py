#!/usr/bin/python3
"""Writes a folder of SCADA data files for the import benchmark.

One file per day of one-minute samples of N tags, in the wide layout
(header "Date,Time,TAG1,TAG2,...", one line per minute) or the narrow layout
(header "DateTime,Tag,Value", one line per minute and tag). The values are a
seeded random walk per tag with two decimals, with no blanks and no broken
lines, so that every tool can be checked against the others.

    /usr/bin/python3 bench/gen_scada.py --format wide --days 30 OUT_DIR
    /usr/bin/python3 bench/gen_scada.py --size month --format narrow

OUT_DIR (default /tmp/x27350-bench/<format>-<size>) receives data/*.csv and
dataset.json, which records what was generated; an existing folder with the
same dataset.json is left as it is.
"""

import argparse
import datetime as dt
import json
import os
import random
import shutil
import sys

# Days of data per named size; every size has the same tags.
SIZES = {"tiny": 1, "small": 3, "week": 7, "month": 30, "120d": 120, "1000d": 1000}
DEFAULT_ROOT = "/tmp/x27350-bench"
GENERATOR_VERSION = 1


def tag_names(count):
    return ["T%03d_PV" % (i + 1) for i in range(count)]


def walkers(rng, count):
    """Per tag: current value, level it drifts back to, step size."""
    out = []
    for _ in range(count):
        level = rng.uniform(1.0, 500.0)
        out.append([level, level, level * 0.01 + 0.05])
    return out


def step(rng, w):
    # A mean-reverting walk keeps values in a plausible band for a month.
    value, level, size = w
    value += rng.uniform(-size, size) + (level - value) * 0.02
    if value < 0.0:
        value = -value
    w[0] = value
    return "%.2f" % value


def day_lines(fmt, day, tags, state, rng, header=True):
    date_text = day.strftime("%m/%d/%Y")
    lines = []
    if fmt == "wide":
        if header:
            lines.append("Date,Time," + ",".join(tags))
        for minute in range(1440):
            time_text = "%02d:%02d:00" % divmod(minute, 60)
            values = [step(rng, w) for w in state]
            lines.append(date_text + "," + time_text + "," + ",".join(values))
    else:
        if header:
            lines.append("DateTime,Tag,Value")
        for minute in range(1440):
            stamp = "%s %02d:%02d:00," % ((date_text,) + divmod(minute, 60))
            for tag, w in zip(tags, state):
                lines.append(stamp + tag + "," + step(rng, w))
    return lines


def write_day(path, fmt, day, tags, state, rng):
    lines = day_lines(fmt, day, tags, state, rng)
    tmp = path + ".part"
    with open(tmp, "w", newline="") as f:
        f.write("\r\n".join(lines))
        f.write("\r\n")
    os.replace(tmp, path)


def generate(out_dir, fmt, days, tag_count, seed, first_day, one_file=False):
    """One file a day, or with `one_file` every day in one file (plant.csv,
    one header): the same lines either way."""
    manifest = {
        "generator": GENERATOR_VERSION,
        "format": fmt,
        "days": days,
        "tags": tag_count,
        "seed": seed,
        "first_day": first_day.isoformat(),
    }
    if one_file:
        manifest["one_file"] = True
    manifest_path = os.path.join(out_dir, "dataset.json")
    if os.path.exists(manifest_path):
        with open(manifest_path) as f:
            old = json.load(f)
        if {k: old.get(k) for k in manifest} == manifest:
            return old
        shutil.rmtree(os.path.join(out_dir, "data"), ignore_errors=True)
        os.remove(manifest_path)

    data_dir = os.path.join(out_dir, "data")
    os.makedirs(data_dir, exist_ok=True)
    rng = random.Random(seed)
    tags = tag_names(tag_count)
    state = walkers(rng, tag_count)
    total = 0
    if one_file:
        path = os.path.join(data_dir, "plant.csv")
        with open(path + ".part", "w", newline="") as f:
            for d in range(days):
                f.write("\r\n".join(day_lines(fmt, first_day + dt.timedelta(days=d), tags, state, rng, d == 0)))
                f.write("\r\n")
        os.replace(path + ".part", path)
        total = os.path.getsize(path)
    for d in range(0 if one_file else days):
        day = first_day + dt.timedelta(days=d)
        path = os.path.join(data_dir, "plant_%s.csv" % day.strftime("%Y%m%d"))
        write_day(path, fmt, day, tags, state, rng)
        total += os.path.getsize(path)
    manifest["tag_names"] = tags
    manifest["files"] = 1 if one_file else days
    manifest["bytes"] = total
    manifest["from"] = first_day.strftime("%Y-%m-%d 00:00")
    manifest["to"] = (first_day + dt.timedelta(days=days)).strftime("%Y-%m-%d 00:00")
    with open(manifest_path, "w") as f:
        json.dump(manifest, f, indent=1)
    return manifest


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("out_dir", nargs="?", help="output folder (default %s/<format>-<size>)" % DEFAULT_ROOT)
    p.add_argument("--format", choices=["wide", "narrow"], default="wide")
    p.add_argument("--size", choices=sorted(SIZES, key=SIZES.get), default="small",
                   help="named number of days (tiny 1, small 3, week 7, month 30, 120d 120, 1000d 1000)")
    p.add_argument("--days", type=int, help="number of days (overrides --size)")
    p.add_argument("--tags", type=int, default=100)
    p.add_argument("--seed", type=int, default=27350)
    p.add_argument("--first-day", default="2024-03-01", help="YYYY-MM-DD of the first file")
    p.add_argument("--one-file", action="store_true", help="every day in one file, plant.csv")
    a = p.parse_args(argv)
    days = a.days if a.days else SIZES[a.size]
    if days < 1 or a.tags < 1:
        p.error("--days and --tags must be at least 1")
    out_dir = a.out_dir or os.path.join(DEFAULT_ROOT, "%s-%s%s" % (a.format, a.size if not a.days else "%dd" % days,
                                                                   "-onefile" if a.one_file else ""))
    m = generate(out_dir, a.format, days, a.tags, a.seed, dt.date.fromisoformat(a.first_day), a.one_file)
    print("%s: %d files, %d tags, %.1f MB" % (os.path.join(out_dir, "data"), m["files"], m["tags"], m["bytes"] / 1e6))


if __name__ == "__main__":
    main(sys.argv[1:])
