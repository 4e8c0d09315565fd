"""The demo client's course exported as BIDS datasets and read by MNE-Python, as an analyst would.

For every session of both datasets (de-identified and with the true dates), `mne.io.read_raw_edf`
reads the EEG file, and its reading must agree with the dataset's tables: its annotations with
events.tsv row by row (onset and duration within a microsecond, the description as `value`, the
`sample` that of the onset at SamplingFrequency), its start (meas_date) with the session's
scans.tsv acq_time, and its channels with channels.tsv, in order.

Usage: /usr/bin/python3 mne_check.py TAMREL_AVG TAMREL_DEMO
"""

import datetime
import json
import sys
import tempfile

import mne

from demo_dataset import datasets, tsv_rows

TOLERANCE = 1e-6  # seconds


def number(text):
    return 0.0 if text == "n/a" else float(text)


def check_events(edf, events, sfreq):
    annotations = list(edf.annotations)
    assert len(annotations) == len(events), \
        f"{len(annotations)} annotations, {len(events)} rows in events.tsv"
    for a, row in zip(annotations, events):
        seen = (a["onset"], a["duration"], a["description"])
        assert abs(a["onset"] - float(row["onset"])) <= TOLERANCE, (seen, row)
        assert abs(a["duration"] - number(row["duration"])) <= TOLERANCE, (seen, row)
        assert a["description"] == row["value"], (seen, row)
        assert abs(int(row["sample"]) - float(row["onset"]) * sfreq) < 1, (row, sfreq)
    return len(annotations)


def check_session(session):
    scans = tsv_rows(next(session.glob("*_scans.tsv")))
    eeg = [s for s in scans if s["filename"].endswith("_eeg.edf")]
    assert len(eeg) == 1, f"{session}: scans.tsv lists {len(eeg)} EEG files"
    path = session / eeg[0]["filename"]
    stem = str(path)[: -len("_eeg.edf")]
    edf = mne.io.read_raw_edf(path, verbose="error")
    acq = datetime.datetime.fromisoformat(eeg[0]["acq_time"]).replace(tzinfo=None)
    start = edf.info["meas_date"].replace(tzinfo=None)
    assert start == acq, f"{path.name}: EDF starts {start}, scans.tsv says {acq}"
    channels = [c["name"] for c in tsv_rows(stem + "_channels.tsv")]
    assert edf.ch_names == channels, f"{path.name}: {edf.ch_names} against {channels}"
    with open(stem + "_eeg.json", encoding="utf-8") as f:
        sfreq = json.load(f)["SamplingFrequency"]
    return start, check_events(edf, tsv_rows(stem + "_events.tsv"), sfreq)


def main():
    avg, demo = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as tmp:
        for name, dataset in datasets(avg, demo, tmp).items():
            sessions = sorted(dataset.glob("sub-*/ses-*"))
            assert len(sessions) == 10, f"{name}: {len(sessions)} sessions"
            starts, marks = [], 0
            for session in sessions:
                try:
                    start, count = check_session(session)
                except AssertionError as e:
                    sys.exit(f"{name} dataset, {session.name}: {e}")
                starts.append(start)
                marks += count
            assert starts == sorted(starts), f"{name}: sessions not in date order: {starts}"
            print(f"{name}: {len(sessions)} sessions from {starts[0]} to {starts[-1]}, "
                  f"{marks} annotations agree with events.tsv and scans.tsv")


if __name__ == "__main__":
    main()
