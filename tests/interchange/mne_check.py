"""The demo suite's sessions exported as EDF+ and read back by MNE-Python, as an analyst would.

From MNE's signals and annotations alone, each period's figures are recomputed by the report's
rule (T and B over the period's frames outside the "Artifact" annotations, zero values left out;
Raw over all of the period's frames) and must equal `tamrel-avg report --csv` within 1e-6, with
the session's thresholds and with a forced one.

Usage: /usr/bin/python3 mne_check.py TAMREL_AVG TAMREL_DEMO
"""

import csv
import io
import subprocess
import sys
import tempfile
from pathlib import Path

import mne
import numpy as np

FRAMES = 256  # amplitude frames a second
TOLERANCE = 1e-6


def run(*args):
    done = subprocess.run(args, capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{args[:2]} failed ({done.returncode}): {done.stderr}")
    return done.stdout


def report_rows(avg, files, forced):
    """The report's per-period figures: {(file, period): row}."""
    args = [avg, "report", "--csv", "-j", "1"] + (["-t", str(forced)] if forced else [])
    rows = csv.DictReader(io.StringIO(run(*args, *files)))
    return {(r["file"], int(r["period"])): r for r in rows}


def frame_span(onset, duration):
    first = round(onset * FRAMES)
    return first, first + round(duration * FRAMES)


def recomputed(path):
    """Each period's T, B and Raw from MNE's reading of an amplitudes file."""
    raw = mne.io.read_raw_edf(path, preload=True, verbose="error")
    assert raw.info["sfreq"] == FRAMES, raw.info["sfreq"]
    # MNE gives volts; the file holds hundredths of a microvolt.
    values = {name: raw.get_data(picks=[name])[0] * 1e6 for name in raw.ch_names}
    streams = values["Raw amplitude"], values["Theta amplitude"], values["Beta amplitude"]
    left_out = np.zeros(len(streams[0]), dtype=bool)
    periods = {}
    for a in raw.annotations:
        first, end = frame_span(a["onset"], a["duration"])
        if a["description"] == "Artifact":
            left_out[first:end] = True
        elif a["description"].startswith("Period "):
            periods[int(a["description"].split()[1])] = (first, end)
    assert periods, f"{path}: no period annotations"
    figures = {}
    for number, (first, end) in periods.items():
        rawa, theta, beta = (s[first:end] for s in streams)
        kept = ~left_out[first:end]
        t = theta[kept & (np.round(theta * 100) != 0)]
        b = beta[kept & (np.round(beta * 100) != 0)]
        figures[number] = {
            "T": t.mean() if t.size else 0.0,
            "B": b.mean() if b.size else 0.0,
            "Raw": rawa.mean() if rawa.size else 0.0,
            "samp": end - first,
        }
    return figures


def check(avg, files, outdir, forced):
    run(avg, "edf", str(outdir), *(["-t", str(forced)] if forced else []), *files)
    expected = report_rows(avg, files, forced)
    compared = set()
    for f in files:
        name = Path(f).stem
        eeg = mne.io.read_raw_edf(outdir / f"{name}.edf", preload=True, verbose="error")
        assert eeg.n_times > 0 and eeg.ch_names, f"{name}.edf holds no EEG"
        for number, got in recomputed(outdir / f"{name}_amplitudes.edf").items():
            want = expected[(f, number)]
            assert got["samp"] == int(want["samp"]), (f, number, got, want)
            for key in ("T", "B", "Raw"):
                if abs(got[key] - float(want[key])) > TOLERANCE:
                    sys.exit(f"{f} period {number} {key}: MNE gives {got[key]!r}, "
                             f"the report {want[key]} (threshold {forced or 'session'})")
            compared.add((f, number))
    missing = set(expected) - compared
    assert not missing, f"periods without an annotation: {sorted(missing)}"
    return len(compared)


def main():
    avg, demo = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as tmp:
        suite = Path(tmp) / "suite"
        run(demo, str(suite))
        # Sessions of different clients share names: each client's go into a folder of its own.
        clients = {}
        for p in sorted(suite.glob("Clients/*/*/*.RAW")):
            if p.with_suffix(".SUM").exists():
                clients.setdefault(p.parent.parent.name, []).append(str(p))
        assert sum(len(f) for f in clients.values()) >= 10, clients
        for forced in (0, 30):
            compared = 0
            for client, files in clients.items():
                outdir = Path(tmp) / f"{client}-{forced}"
                outdir.mkdir()
                compared += check(avg, files, outdir, forced)
            print(f"threshold {forced or 'session'}: {compared} periods agree with the report")


if __name__ == "__main__":
    main()
