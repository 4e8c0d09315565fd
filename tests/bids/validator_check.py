"""The demo client's course exported as BIDS datasets and judged by the community's validator.

Both datasets (de-identified and with the true dates) must pass: exit status 0 and no error;
the validator's warnings are printed, not failed on. Then faults are planted in copies of the
de-identified dataset, one a copy, and the validator must fail each with the error that names
the planted file: a key the schema does not know in an `_eeg.json`, a `channels.tsv` without its
`units` column.

Usage: /usr/bin/python3 validator_check.py TAMREL_AVG TAMREL_DEMO VALIDATOR_FOLDER_SCRIPT
(the last is scripts/bids-validator-folder, which names the folder scripts/install-deps
installs the validator into).
"""

import json
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from demo_dataset import datasets, run, tsv_rows


def validator(folder_script):
    folder = Path(run(folder_script).strip())
    program = folder / "node_modules" / ".bin" / "bids-validator"
    if not program.is_file():
        sys.exit(f"bids-validator is not installed in {folder}: run scripts/install-deps")
    return program


def validate(program, dataset):
    """The validator's exit status and its issues: (status, errors, warnings)."""
    done = subprocess.run([str(program), "--json", str(dataset)], capture_output=True,
                          text=True, check=False)
    try:
        issues = json.loads(done.stdout)["issues"]
    except (ValueError, KeyError):
        sys.exit(f"bids-validator gave no JSON for {dataset} (exit {done.returncode}): "
                 f"{done.stdout[:2000]}{done.stderr[:2000]}")
    return done.returncode, issues["errors"], issues["warnings"]


def files_of(issue):
    return [f["file"]["relativePath"] for f in issue["files"] if f.get("file")]


def describe(issue):
    files = files_of(issue)
    shown = ", ".join(files[:3]) + (f" and {len(files) - 3} more" if len(files) > 3 else "")
    return f"{issue['key']}: {issue['reason']}" + (f" ({shown})" if shown else "")


def check_valid(program, name, dataset):
    status, errors, warnings = validate(program, dataset)
    print(f"{name}: exit {status}, {len(errors)} errors, {len(warnings)} warnings")
    for w in warnings:
        print(f"  warning {describe(w)}")
    for e in errors:
        print(f"  ERROR {describe(e)}")
    if status != 0 or errors:
        sys.exit(f"bids-validator refuses the {name} dataset {dataset}")


def unknown_key(eeg_json):
    sidecar = json.loads(eeg_json.read_text(encoding="utf-8"))
    sidecar["TrainingProtocolColour"] = "blue"
    eeg_json.write_text(json.dumps(sidecar, indent=2) + "\n", encoding="utf-8")


def without_units(channels_tsv):
    rows = tsv_rows(channels_tsv)
    columns = [c for c in rows[0] if c != "units"]
    lines = ["\t".join(columns)] + ["\t".join(r[c] for c in columns) for r in rows]
    channels_tsv.write_text("\n".join(lines) + "\n", encoding="utf-8")


# (what is planted, the file it is planted in, how, the error the validator must name it with)
FAULTS = [
    ("an unknown key in an _eeg.json", "*_eeg.json", unknown_key, "JSON_SCHEMA_VALIDATION_ERROR"),
    ("a channels.tsv without units", "*_channels.tsv", without_units,
     "MISSING_TSV_COLUMN_CHANNELS"),
]


def check_fault(program, dataset, folder, fault):
    what, pattern, plant, key = fault
    copy = Path(folder) / f"fault-{pattern.strip('*_').replace('.', '-')}"
    shutil.copytree(dataset, copy)
    target = sorted((copy / "sub-01").glob(f"ses-*/eeg/{pattern}"))[0]
    plant(target)
    planted = "/" + str(target.relative_to(copy))
    status, errors, _ = validate(program, copy)
    named = [e for e in errors if e["key"] == key and planted in files_of(e)]
    print(f"planted {what} in {planted}: exit {status}, "
          f"{'; '.join(describe(e) for e in errors) or 'no error'}")
    if status == 0 or not named:
        sys.exit(f"bids-validator did not fail on {what} ({key} naming {planted})")


def main():
    avg, demo, folder_script = sys.argv[1:4]
    program = validator(folder_script)
    print(f"bids-validator {run(program, '--version').strip()} ({program})")
    with tempfile.TemporaryDirectory() as tmp:
        made = datasets(avg, demo, tmp)
        for name, dataset in made.items():
            check_valid(program, name, dataset)
        for fault in FAULTS:
            check_fault(program, made["de-identified"], tmp, fault)


if __name__ == "__main__":
    main()
