#!/usr/bin/python3
"""pandas yardstick of the import benchmark: hourly averages and daily totals
of the tags of a folder of SCADA data files, with resample, written in long
form "kind,start,tag,value" (kind H = hour [h, h+1), P = day [00:00, 24:00)).

    /usr/bin/python3 bench/pandas_import.py wide|narrow DATA_DIR FROM TO TAGS_FILE OUT_CSV

Runs under the system Python with Debian's python3-pandas. Prints one JSON
line with the time of the work (files read, resampled and written) in seconds.
"""

import glob
import json
import os
import sys
import time

import pandas as pd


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


def main(argv):
    if len(argv) != 6 or argv[0] not in ("wide", "narrow"):
        sys.exit("usage: pandas_import.py wide|narrow DATA_DIR FROM TO TAGS_FILE OUT_CSV")
    fmt, data_dir, start, stop, tags_file, out_csv = argv
    tags = [t for t in open(tags_file).read().splitlines() if t]
    t0 = time.perf_counter()
    files = sorted(glob.glob(os.path.join(data_dir, "*.csv")))
    data = read_wide(files, tags) if fmt == "wide" else read_narrow(files, tags)
    data = data.sort_index()
    data = data[(data.index >= pd.Timestamp(start)) & (data.index < pd.Timestamp(stop))]
    hourly = data.resample("h").mean()
    daily = data.resample("D").sum(min_count=1)
    result = pd.concat([long_form(hourly, "H"), long_form(daily, "P")])
    result.to_csv(out_csv, index=False, float_format="%.17g")
    t1 = time.perf_counter()
    print(json.dumps({"query_seconds": t1 - t0, "pandas": pd.__version__}))


if __name__ == "__main__":
    main(sys.argv[1:])
