#!/usr/bin/env python3
"""Writes the bundled demo data: three days of one-minute wide SCADA files of a
small water treatment plant, with a few blank values and broken lines as real
exports have them. Seeded, so the files come out the same every time."""
import datetime
import math
import os
import random

TAGS = ["FIT101_INF_FLOW", "FIT201_EFF_FLOW", "LIT301_TANK_LEVEL", "P101_RUN", "P102_RUN", "FQ101_TOTAL",
        "AIT401_TURB", "AIT402_CL2", "AIT403_PH", "TIT501_TEMP", "PIT601_PRESS", "DO701_OXYGEN"]


def main():
    rng = random.Random(27350)
    here = os.path.dirname(os.path.abspath(__file__))
    start = datetime.datetime(2024, 3, 4)
    total = 91000.0  # rolls over at 100000 on the first day
    level = 3.2
    p101 = p102 = 0
    for day in range(3):
        date = start + datetime.timedelta(days=day)
        lines = ["Date,Time," + ",".join(TAGS)]
        for minute in range(1440):
            t = date + datetime.timedelta(minutes=minute)
            hour = minute / 60.0
            diurnal = math.sin((hour - 8) / 24 * 2 * math.pi)
            inflow = 180 + 60 * diurnal + rng.gauss(0, 4)
            outflow = inflow - 5 + rng.gauss(0, 3)
            level = min(5.5, max(0.5, level + (inflow - outflow - 5 * (p101 + p102)) / 2000))
            if level > 4.2:
                p101 = 1
            elif level < 2.5:
                p101 = 0
            p102 = 1 if level > 4.8 else (0 if level < 3.0 else p102)
            total += inflow * 60 / 1000
            if total >= 100000:
                total -= 100000
            values = [f"{inflow:.2f}", f"{outflow:.2f}", f"{level:.3f}", str(p101), str(p102), f"{total:.1f}",
                      f"{0.25 + 0.1 * rng.random():.3f}", f"{1.1 + 0.2 * diurnal + rng.gauss(0, 0.02):.3f}",
                      f"{7.2 + 0.15 * diurnal:.2f}", f"{14.5 + 1.5 * diurnal:.2f}", f"{5.1 + rng.gauss(0, 0.1):.2f}",
                      f"{6.0 - 0.8 * diurnal:.2f}"]
            if day == 1 and 600 <= minute < 605:
                values[6] = ""  # turbidity analyser in calibration
            lines.append(f"{t:%m/%d/%Y},{t:%H:%M:%S}," + ",".join(values))
            if day == 1 and minute == 720:
                lines.append("#### export interrupted ####")
            if day == 2 and minute == 90:
                lines.append(f"{t:%m/%d/%Y},25:61:00," + ",".join(values))
        name = os.path.join(here, "data", f"plant_{date:%Y%m%d}.csv")
        with open(name, "w", newline="") as f:
            f.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    main()
