#!/usr/bin/env python3
"""Checks that every #include "..." of the component and of the host tool runs
from a floor to the same floor or one below it, never up.
    python3 scripts/include-floors.py      # prints the floors, the includes
                                           # between floors, and any that run up
Also names every circle between modules (a module being a .h and its .cpp).
Exits 1 when an include runs up, a file has no floor, or modules form a circle."""
import os
import re
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))

# (part, include folders of its build, floors from the lowest): a file is on
# the first floor one of whose patterns its path matches.
PARTS = [
    ('component', ['common', 'callback/mf'], [
        ('util', ['common/util/*']),
        ('diagnostics', ['common/diagnostics/*']),
        ('platform', ['common/platform/*']),
        ('com, mf, ui', ['common/com/*', 'common/mf/*', 'common/ui/*']),
        ('module', ['callback/mf/Module.*', 'callback/mf/Guids.cpp', 'callback/mf/RuntimeThreadState.cpp']),
        ('callback', ['callback/mf/callback/*']),
        ('settings', ['callback/mf/settings/*']),
        ('transform, about page', ['callback/mf/transform/*', 'callback/mf/aboutprp/*']),
        ('server', ['callback/mf/ServerRegistration.*', 'callback/mf/dllmain.cpp']),
    ]),
    ('host', ['host', 'host/session', 'common'], [
        ('common', ['common/*/*']),
        ('picture, route name', ['host/picture/*', 'host/creation/CreateRoute.*']),
        ('shared', ['host/*.h', 'host/*.cpp', '!host/main.cpp']),
        ('creation', ['host/creation/*']),
        ('direct, session', ['host/direct/*', 'host/session/*']),
        ('program', ['host/main.cpp']),
    ]),
]


def matches(path, pattern):
    """A shell pattern whose * stays inside one folder; !pattern excludes."""
    return re.fullmatch(re.escape(pattern).replace(r'\*', '[^/]*'), path) is not None


def floor_of(path, floors):
    for index, (_, patterns) in enumerate(floors):
        if any(matches(path, p) for p in patterns if not p.startswith('!')) \
                and not any(matches(path, p[1:]) for p in patterns if p.startswith('!')):
            return index
    return None


def sources(folders):
    for folder in folders:
        for dirpath, _, files in os.walk(os.path.join(ROOT, folder)):
            for name in sorted(files):
                if name.endswith(('.h', '.cpp')):
                    yield os.path.relpath(os.path.join(dirpath, name), ROOT)


def resolve(path, include, include_dirs):
    for base in [os.path.dirname(path)] + include_dirs:
        candidate = os.path.normpath(os.path.join(base, include))
        if os.path.isfile(os.path.join(ROOT, candidate)):
            return candidate
    return None   # generated or a system header


def circles(graph):
    """Each set of modules that reach one another, as one path round it."""
    index, low, stack, on_stack, found = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for other in sorted(graph.get(node, ())):
            if other not in index:
                visit(other)
                low[node] = min(low[node], low[other])
            elif other in on_stack:
                low[node] = min(low[node], index[other])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                found.append(sorted(group) + [sorted(group)[0]])

    for node in sorted(graph):
        if node not in index:
            visit(node)
    return found


def main():
    status = 0
    for part, include_dirs, floors in PARTS:
        print(f'{part}: floors from the lowest')
        for index, (name, patterns) in enumerate(floors):
            print(f'  {index} {name:24} {" ".join(patterns)}')
        seen = set()
        crossings = {}
        modules = {}
        for path in sources(include_dirs):
            if path in seen:
                continue
            seen.add(path)
            mine = floor_of(path, floors)
            if mine is None:
                print(f'  NO FLOOR: {path}')
                status = 1
                continue
            text = open(os.path.join(ROOT, path), encoding='utf-8', errors='replace').read()
            for include in re.findall(r'^\s*#\s*include\s+"([^"]+)"', text, re.M):
                target = resolve(path, include, include_dirs)
                if not target:
                    continue
                mine_module, their_module = os.path.splitext(path)[0], os.path.splitext(target)[0]
                if mine_module != their_module:
                    modules.setdefault(mine_module, set()).add(their_module)
                theirs = floor_of(target, floors)
                if theirs is None or theirs > mine:
                    print(f'  UP: {path} (floor {mine}) includes {target} (floor {theirs})')
                    status = 1
                elif theirs < mine:
                    crossings[(mine, theirs)] = crossings.get((mine, theirs), 0) + 1
        for (mine, theirs), count in sorted(crossings.items(), reverse=True):
            print(f'  {floors[mine][0]} -> {floors[theirs][0]}: {count}')
        for circle in circles(modules):
            print(f'  CIRCLE: {" -> ".join(circle)}')
            status = 1
        print(f'  {len(seen)} files')
    print('no include runs up, no circle' if status == 0 else 'some includes run up or form a circle')
    return status


if __name__ == '__main__':
    sys.exit(main())
