"""The case loop of the script tests: each case gets a fresh folder, a failure
is reported and the rest still run, and the closing line is "N passed, M failed"."""
import shutil
import tempfile


def run_cases(cases, prefix, parent=None):
    """Runs each (name, case) with a new temporary folder; returns the exit status."""
    passed = failed = 0
    for name, case in cases:
        workdir = tempfile.mkdtemp(prefix=prefix, dir=parent)
        try:
            case(workdir)
            passed += 1
            print(f"ok     {name}", flush=True)
        except Exception as error:  # report every case, then fail
            failed += 1
            print(f"FAILED {name}: {error}", flush=True)
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 0 if failed == 0 else 1
