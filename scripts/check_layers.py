#!/usr/bin/python3
"""The layering check: modules include and link only modules below them.

    check_layers.py SOURCE_DIR [LINKS_FILE]

SOURCE_DIR is the top of the source tree (with cmake/layers.txt, src/ and
bench/); LINKS_FILE is the build's layering/links.txt, one line a module:
"module: what it links".  Every problem is printed; the exit status is 1
when there is any.

Rules:
- every directory of src/ with a CMakeLists.txt is a module named in
  cmake/layers.txt;
- a module's own files (those under src/<module>/ outside test/) include
  headers only of itself and of modules before it in that order, and of
  another module only its public header "<other>/<other>.h"; the program's
  main file src/main/zamix.cpp is the top and may include every module's
  public header;
- tests (src/<module>/test/) and benchmarks (bench/) include of another
  module only its public header or its test support ("<other>/test/...");
- a module links (in LINKS_FILE) only modules before it.
"""

import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = ('.h', '.hpp', '.cpp', '.cc', '.c')
PROGRAM_MAIN = os.path.join('src', 'main', 'zamix.cpp')


def read_order(top):
    order = []
    with open(os.path.join(top, 'cmake', 'layers.txt')) as f:
        for line in f:
            word = line.split('#', 1)[0].strip()
            if word:
                order.append(word)
    return order


def source_files(directory):
    for dirpath, dirnames, filenames in os.walk(directory):
        dirnames.sort()
        for name in sorted(filenames):
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.join(dirpath, name)


def includes(path):
    with open(path, errors='replace') as f:
        for number, line in enumerate(f, 1):
            m = INCLUDE.match(line)
            if m:
                yield number, m.group(1)


def check_sources(top, order, problems):
    rank = {m: i for i, m in enumerate(order)}
    src = os.path.join(top, 'src')
    modules = sorted(d for d in os.listdir(src)
                     if os.path.isfile(os.path.join(src, d, 'CMakeLists.txt')))
    for m in modules:
        if m not in rank:
            problems.append('src/%s: module not named in cmake/layers.txt' % m)

    def check_file(path, module, is_test):
        rel = os.path.relpath(path, top)
        for number, name in includes(path):
            parts = name.split('/')
            other = parts[0]
            if len(parts) < 2 or other not in rank or other == module:
                continue
            where = '%s:%d: "%s"' % (rel, number, name)
            public = name == '%s/%s.h' % (other, other)
            support = len(parts) > 2 and parts[1] == 'test'
            if is_test:
                if not (public or support):
                    problems.append(where + ': include only the public header "%s/%s.h"'
                                    ' (or the test support) of another module' % (other, other))
                continue
            if rel == PROGRAM_MAIN:
                if not public:
                    problems.append(where + ': include only public headers of other modules')
                continue
            if rank[other] > rank[module]:
                problems.append(where + ': %s is above %s in cmake/layers.txt' % (other, module))
            elif not public:
                problems.append(where + ': include only the public header "%s/%s.h"'
                                % (other, other))

    for m in modules:
        base = os.path.join(src, m)
        for path in source_files(base):
            is_test = os.path.relpath(path, base).split(os.sep)[0] == 'test'
            check_file(path, m, is_test)
    bench = os.path.join(top, 'bench')
    if os.path.isdir(bench):
        for path in source_files(bench):
            check_file(path, None, True)


def check_links(links, order, problems):
    rank = {m: i for i, m in enumerate(order)}
    with open(links) as f:
        for line in f:
            if ':' not in line:
                continue
            module, linked = line.split(':', 1)
            module = module.strip()
            if module not in rank:
                problems.append('%s: module not named in cmake/layers.txt' % module)
                continue
            for item in linked.replace(';', ' ').split():
                other = item[len('zamix::'):] if item.startswith('zamix::') else item
                if other in rank and rank[other] >= rank[module]:
                    problems.append('%s links %s, which is not below it in cmake/layers.txt'
                                    % (module, other))


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__.strip().split('\n\n')[1].strip(), file=sys.stderr)
        return 2
    top = argv[1]
    order = read_order(top)
    problems = []
    seen = set()
    for m in order:
        if m in seen:
            problems.append('cmake/layers.txt: %s named twice' % m)
        seen.add(m)
    check_sources(top, order, problems)
    if len(argv) == 3:
        check_links(argv[2], order, problems)
    for p in problems:
        print(p)
    print('%d modules in order; %d problems' % (len(order), len(problems)))
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
