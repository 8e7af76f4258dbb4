#!/usr/bin/python3
"""pandas yardstick of the import benchmark: per tag of a folder of SCADA data
files, hourly averages and daily statistics with resample, written in long
form "kind,start,tag,value". Kind H is the average of the hour [h, h+1), HMIN,
HMAX, HFIRST and HLAST its minimum, maximum, first and last sample; the
others are over the day [00:00, 24:00): P the total, MIN, MAX, FIRST and LAST
(the first and the last sample in time), COUNT (samples), RANGE (MAX - MIN).

    /usr/bin/python3 bench/pandas_import.py wide|narrow DATA_DIR FROM TO TAGS_FILE OUT_CSV [KINDS]

KINDS is a comma list of those kinds (default H,P). Runs under the system Python with Debian's python3-pandas. Prints one JSON
line with the time of the work (files read, resampled and written) in seconds.
"""

import glob
import json
import os
import sys
import time

import pandas as pd

KINDS = ("H", "P", "MIN", "MAX", "FIRST", "LAST", "COUNT", "RANGE", "HMIN", "HMAX", "HFIRST", "HLAST")
# The hourly kinds by the daily one they are the hour's of.
HOURLY = {"H": None, "HMIN": "MIN", "HMAX": "MAX", "HFIRST": "FIRST", "HLAST": "LAST"}


def read_wide(files, tags):
    frames = []
    for f in files:
        header = open(f, newline="").readline().rstrip("\r\n").split(",")
        dtypes = {c: "float64" for c in header[2:]}
        dtypes.update({header[0]: "str", header[1]: "str"})
        df = pd.read_csv(f, dtype=dtypes, usecols=header[:2] + tags, engine="c")
        ts = pd.to_datetime(df[header[0]] + " " + df[header[1]], format="%m/%d/%Y %H:%M:%S")
        frames.append(df[tags].set_index(ts))
    return pd.concat(frames)


def read_narrow(files, tags):
    frames = []
    for f in files:
        df = pd.read_csv(f, dtype={"DateTime": "str", "Tag": "str", "Value": "float64"}, engine="c")
        df = df[df["Tag"].isin(tags)]
        df["DateTime"] = pd.to_datetime(df["DateTime"], format="%m/%d/%Y %H:%M:%S")
        frames.append(df)
    long = pd.concat(frames)
    # One column per tag, so that resample works as for the wide files.
    return long.pivot(index="DateTime", columns="Tag", values="Value")[tags]


def long_form(frame, kind):
    out = frame.stack().rename("value").reset_index()
    out.columns = ["start", "tag", "value"]
    out.insert(0, "kind", kind)
    out["start"] = out["start"].dt.strftime("%Y-%m-%d %H:%M")
    return out


def daily(days, kind, done):
    """One daily statistic (or the hour's, of hours); a day without samples has none (NaN, left out by
    stack). `done` holds the statistics computed so far (RANGE reuses them)."""
    if kind == "RANGE":
        return (done["MAX"] if "MAX" in done else days.max()) - (done["MIN"] if "MIN" in done else days.min())
    if kind == "P":
        return days.sum(min_count=1)
    if kind == "MIN":
        return days.min()
    if kind == "MAX":
        return days.max()
    if kind == "FIRST":
        return days.first()  # the first non-NaN of the day, as the index is in time order
    if kind == "LAST":
        return days.last()
    if kind == "COUNT":
        counts = days.count()
        return counts.where(counts > 0)
    raise ValueError(kind)


def main(argv):
    kinds = argv[6].split(",") if len(argv) == 7 else ["H", "P"]
    if len(argv) not in (6, 7) or argv[0] not in ("wide", "narrow") or not kinds or \
            any(k not in KINDS for k in kinds) or len(set(kinds)) != len(kinds):
        sys.exit("usage: pandas_import.py wide|narrow DATA_DIR FROM TO TAGS_FILE OUT_CSV [KINDS, a comma list of %s]"
                 % ",".join(KINDS))
    fmt, data_dir, start, stop, tags_file, out_csv = argv[:6]
    tags = [t for t in open(tags_file).read().splitlines() if t]
    t0 = time.perf_counter()
    files = sorted(glob.glob(os.path.join(data_dir, "*.csv")))
    data = read_wide(files, tags) if fmt == "wide" else read_narrow(files, tags)
    data = data.sort_index()
    data = data[(data.index >= pd.Timestamp(start)) & (data.index < pd.Timestamp(stop))]
    parts = []
    hours = data.resample("h")
    for k in kinds:
        if k in HOURLY:
            parts.append(long_form(hours.mean() if k == "H" else daily(hours, HOURLY[k], {}), k))
    days = data.resample("D")
    done = {}
    for k in kinds:
        if k not in HOURLY:
            done[k] = daily(days, k, done)
            parts.append(long_form(done[k], k))
    result = pd.concat(parts)
    result.to_csv(out_csv, index=False, float_format="%.17g")
    t1 = time.perf_counter()
    print(json.dumps({"query_seconds": t1 - t0, "pandas": pd.__version__}))


if __name__ == "__main__":
    main(sys.argv[1:])
