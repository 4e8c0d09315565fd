"""What the BIDS checks share: the demo client C1001's ten sessions exported as datasets.

Each check writes the demo suite with tamrel-demo and exports the client's course with
`tamrel-avg bids`, de-identified and with the true dates, as a study coordinator would.
"""

import csv
import subprocess
import sys
from pathlib import Path

SUBJECT = "01"
CLIENT = "C1001"


def run(*args):
    """The command's standard output; the check ends, naming the command, when it fails."""
    done = subprocess.run([str(a) for a in args], capture_output=True, text=True, check=False)
    if done.returncode != 0:
        sys.exit(f"{' '.join(str(a) for a in args[:2])} failed ({done.returncode}): "
                 f"{done.stderr}")
    return done.stdout


def demo_sessions(demo, folder):
    """The demo client's recordings, in name order (each with its summary beside it)."""
    suite = Path(folder) / "suite"
    run(demo, suite)
    files = sorted(str(p) for p in (suite / "Clients" / CLIENT).glob("*/*.RAW"))
    assert len(files) == 10, f"the demo's {CLIENT} has {len(files)} sessions, not 10"
    return files


def export(avg, files, outdir, deidentify):
    """`tamrel-avg bids` of the files into outdir (which must not exist yet)."""
    run(avg, "bids", outdir, *files, "--subject", SUBJECT, *(["--deidentify"] if deidentify else []))
    return Path(outdir)


def datasets(avg, demo, folder):
    """The two datasets of the demo's course: {"de-identified": path, "true dates": path}."""
    files = demo_sessions(demo, folder)
    return {
        "de-identified": export(avg, files, Path(folder) / "deidentified", True),
        "true dates": export(avg, files, Path(folder) / "dated", False),
    }


def tsv_rows(path):
    """A TSV file's rows as dicts of its header's columns."""
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.DictReader(f, delimiter="\t"))
