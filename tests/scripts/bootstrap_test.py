#!/usr/bin/env python3
"""scripts/bootstrap as it meets a machine, with apt-get, apt-cache and dpkg-query played by
stand-ins (the real machine is never touched): a copy of the script in a scratch tree with package
lists of the case's own, and FG_BOOTSTRAP_SYSROOT standing for / (where policy-rc.d lies).

An install that would remove a package (a mail server making room for another) stops before
anything changes and names both; one that would bring a mail transport agent stops and names it;
an install runs with --no-remove under a policy-rc.d that refuses starts, and the machine's own
policy-rc.d (or none) is back afterwards, also when the install fails. Last, the project's own
lists are judged by the machine's apt-cache: none of their packages is a mail transport agent.
"""
import os
import shutil
import stat
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]

# The stand-ins read the case from $FAKE_APT: installed (names), plan.NAME (apt's Inst/Remv lines
# for NAME), mta (names that provide mail-transport-agent), fail (the real install fails).
APT_GET = r"""#!/bin/sh
echo "apt-get $*" >>"$FAKE_APT/calls"
case " $* " in
  *" update "*) exit 0 ;;
esac
simulate=0
for word in "$@"; do [ "$word" = -s ] && simulate=1; done
if [ $simulate = 1 ]; then
  for word in "$@"; do
    case $word in -*|install) continue ;; esac
    if [ -f "$FAKE_APT/plan.$word" ]; then cat "$FAKE_APT/plan.$word"; else echo "Inst $word (1.0 Debian:12)"; fi
  done
  exit 0
fi
# A real install: what a maintainer script would learn from policy-rc.d when it starts a service.
policy="$FG_BOOTSTRAP_SYSROOT/usr/sbin/policy-rc.d"
if [ -x "$policy" ]; then "$policy" apache2 start; echo "policy $?" >>"$FAKE_APT/calls"; else echo "policy none" >>"$FAKE_APT/calls"; fi
[ ! -e "$FAKE_APT/fail" ] || exit 100
exit 0
"""
APT_CACHE = r"""#!/bin/sh
name=$(echo "$*" | awk '{print $NF}')
echo "Package: $name"
if grep -qx "$name" "$FAKE_APT/mta" 2>/dev/null; then echo "Provides: default-mta, mail-transport-agent"; fi
"""
DPKG_QUERY = r"""#!/bin/sh
name=$(echo "$*" | awk '{print $NF}')
if grep -qx "$name" "$FAKE_APT/installed" 2>/dev/null; then printf 'install ok installed'; exit 0; fi
exit 1
"""
SUDO = '#!/bin/sh\nexec "$@"\n'

MACHINE_POLICY = "#!/bin/sh\n# the machine's own\nexit 0\n"

# name, wanted packages, case files, machine's policy-rc.d (None: none), expected exit,
# texts on stderr, whether a real install ran
CASES = [
    ("everything present", ["gcc"], {"installed": "gcc\n"}, MACHINE_POLICY, 0, [], False),
    ("a removal is needed", ["gcc", "webthing"],
     {"installed": "gcc\n", "plan.webthing": "Inst webthing (1.0)\nInst nullmailer (2.2)\nRemv postfix [3.7]\n"},
     MACHINE_POLICY, 1, ["would remove postfix", "webthing (would remove postfix)", "never removes"], False),
    ("a mail transport agent comes along", ["mailthing"],
     {"plan.mailthing": "Inst mailthing (1.0)\nInst nullmailer (2.2)\n", "mta": "nullmailer\n"},
     None, 1, ["mail transport agent nullmailer", "never installs one"], False),
    ("install with the machine's policy-rc.d", ["lighttpd", "nginx"], {"installed": "lighttpd\n"},
     MACHINE_POLICY, 0, [], True),
    ("install on a machine without policy-rc.d", ["nginx"], {}, None, 0, [], True),
    ("an install that fails", ["nginx"], {"fail": ""}, MACHINE_POLICY, 100, [], True),
]

failures = []


def check(ok: bool, what: str) -> None:
    print(("ok    " if ok else "FAIL  ") + what, flush=True)
    if not ok:
        failures.append(what)


def tool_dir(base: Path) -> Path:
    tools = base / "bin"
    tools.mkdir()
    for name, text in (("apt-get", APT_GET), ("apt-cache", APT_CACHE), ("dpkg-query", DPKG_QUERY), ("sudo", SUDO)):
        (tools / name).write_text(text)
        (tools / name).chmod(0o755)
    return tools


def run_case(base: Path, name, wanted, files, machine_policy, status, errors, installs) -> None:
    case = base / name.replace(" ", "-").replace("'", "")
    tree, fake, sysroot = case / "tree", case / "apt", case / "sysroot"
    for d in (tree / "scripts/packages", fake, sysroot / "usr/sbin"):
        d.mkdir(parents=True)
    shutil.copy(ROOT / "scripts/bootstrap", tree / "scripts/bootstrap")
    (tree / "scripts/packages/case.txt").write_text("# the case's packages\n" + " ".join(wanted) + "\n")
    for file, text in files.items():
        (fake / file).write_text(text)
    policy = sysroot / "usr/sbin/policy-rc.d"
    if machine_policy is not None:
        policy.write_text(machine_policy)
        policy.chmod(0o750)
    env = {**os.environ, "PATH": f"{tool_dir(case)}:{os.environ['PATH']}", "FAKE_APT": str(fake),
           "FG_BOOTSTRAP_SYSROOT": str(sysroot)}
    run = subprocess.run(["bash", str(tree / "scripts/bootstrap")], env=env, capture_output=True, text=True,
                         timeout=60)
    calls = (fake / "calls").read_text() if (fake / "calls").exists() else ""
    real_installs = [c for c in calls.splitlines() if c.startswith("apt-get") and " install " in c + " "
                     and " -s " not in c + " "]
    check(run.returncode == status, f"{name}: exit {run.returncode} (expected {status}) {run.stderr.strip()}")
    for text in errors:
        check(text in run.stderr, f"{name}: stderr says '{text}'")
    check(bool(real_installs) == installs, f"{name}: {'an' if installs else 'no'} install ran")
    if installs:
        check(all("--no-remove" in c for c in real_installs), f"{name}: the install may not remove: {real_installs}")
        check("policy 101" in calls, f"{name}: during the install policy-rc.d refuses service starts")
    if machine_policy is None:
        check(not policy.exists(), f"{name}: no policy-rc.d is left behind")
    else:
        check(policy.read_text() == machine_policy and stat.S_IMODE(policy.stat().st_mode) == 0o750,
              f"{name}: the machine's policy-rc.d is back as it was")


def project_lists_bring_no_mta() -> None:
    names = set()
    for listing in (ROOT / "scripts/packages").glob("*.txt"):
        for line in listing.read_text().splitlines():
            names.update(line.split("#", 1)[0].split())
    check("nullmailer" not in names, "the project's lists do not name nullmailer")
    known = subprocess.run(["apt-cache", "show", "--no-all-versions", "coreutils"], capture_output=True, text=True)
    if known.returncode != 0:
        print("note  apt-cache knows no packages here (no apt-get update yet): the lists' packages are not judged")
        return
    mtas = []
    for name in sorted(names):
        shown = subprocess.run(["apt-cache", "show", "--no-all-versions", name], capture_output=True, text=True).stdout
        provides = [line for line in shown.splitlines() if line.startswith("Provides:")]
        if any("mail-transport-agent" in line for line in provides):
            mtas.append(name)
    check(not mtas, f"no package of the project's lists is a mail transport agent {mtas}")


def main() -> int:
    with tempfile.TemporaryDirectory() as scratch:
        for case in CASES:
            run_case(Path(scratch), *case)
    project_lists_bring_no_mta()
    print(f"{len(failures)} failed" if failures else "all passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
