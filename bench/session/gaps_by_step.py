#!/usr/bin/env python3
"""The gaps a probe log holds, told by the step of the session they fell in.

    gaps_by_step.py STEPS-LOG GAPS-LOG

STEPS-LOG has one line per step: the epoch milliseconds it began and its name. GAPS-LOG is what
the workstation's KORVEL_GAP_PROBE wrote. Each gap is printed with the frames of our own code of
its most frequent stack (innermost first), the full stacks staying in the log.
"""
import re
import sys

steps = []
for line in open(sys.argv[1], encoding='utf-8'):
    if line.strip():
        at, name = line.rstrip('\n').split(' ', 1)
        steps.append((int(at), name))

entries, shown, current = [], [], None
for line in open(sys.argv[2], encoding='utf-8', errors='replace'):
    w = re.match(r'windows at \S+ \(epoch ms (\d+)\): (.*)', line)
    if w:
        shown.append((int(w[1]), w[2].strip()))
        current = None
        continue
    m = re.match(r'gap (\d+) ms from \S+ \(epoch ms (\d+)\), windows: (.*)', line)
    if m:
        current = {'ms': int(m[1]), 'at': int(m[2]), 'windows': m[3].strip(), 'stacks': []}
        entries.append(current)
    elif current is not None and re.match(r'  \d+ of \d+ stacks:', line):
        current['stacks'].append([line.strip()])
    elif current is not None and line.startswith('    ') and current['stacks']:
        current['stacks'][-1].append(line.strip())


def step_of(t):
    name = 'before the session'
    for at, s in steps:
        if at <= t:
            name = s
    return name


def ours(frames):
    own = [f for f in frames if '::' in f and not f.startswith(('Q', 'std::'))]
    return (own or frames)[:6]


by_step, windows_by_step = {}, {}
for e in entries:
    by_step.setdefault(step_of(e['at']), []).append(e)
for at, w in shown:
    windows_by_step.setdefault(step_of(at), []).append(w)
total = 0
for _, s in steps:
    gaps = by_step.get(s, [])
    for w in windows_by_step.get(s, []):
        print(f"{s}: windows {w}")
    if not gaps:
        print(f"{s}: no gap")
        continue
    longest = max(gaps, key=lambda e: e['ms'])
    total += len(gaps)
    print(f"{s}: {len(gaps)} gaps, longest {longest['ms']} ms, together {sum(e['ms'] for e in gaps)} ms")
    for e in sorted(gaps, key=lambda e: -e['ms'])[:5]:
        print(f"  {e['ms']} ms, windows: {e['windows']}")
        if e['stacks']:
            print(f"    {e['stacks'][0][0]} " + ' <- '.join(ours(e['stacks'][0][1:])))
    if len(gaps) > 5:
        print(f"  ... {len(gaps) - 5} more")
print(f"gaps over the threshold in all: {total}")
