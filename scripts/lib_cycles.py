#!/usr/bin/env python3
"""Finds cycles among the project's libraries (orb_*) in a dependency graph
written by `cmake --graphviz=FILE`.

usage: lib_cycles.py DOTFILE
Prints every cycle as "orb_a -> orb_b -> orb_a" and exits with status 1 when
there is one, 0 when the libraries form layers without a cycle, and 2 when
the file holds no library at all (a wrong file must not pass as a clean one).
"""
import re
import sys

NODE = re.compile(r'^\s*"([^"]+)"\s*\[\s*label\s*=\s*"([^"]+)"\s*,\s*shape\s*=\s*(\w+)')
EDGE = re.compile(r'^\s*"([^"]+)"\s*->\s*"([^"]+)"')
# CMake draws libraries as polygons (static, shared, module, interface,
# object); programs are eggs and outside libraries septagons.
LIBRARY_SHAPES = {"octagon", "doubleoctagon", "tripleoctagon", "pentagon", "hexagon"}


def read_graph(lines, prefix="orb_"):
    """Edges between the libraries whose names begin with prefix."""
    names = {}
    edges = []
    for line in lines:
        edge = EDGE.match(line)
        if edge:
            edges.append(edge.groups())
            continue
        node = NODE.match(line)
        if node and node.group(3) in LIBRARY_SHAPES and node.group(2).startswith(prefix):
            names[node.group(1)] = node.group(2)
    graph = {name: set() for name in names.values()}
    for source, target in edges:
        if source in names and target in names:
            graph[names[source]].add(names[target])
    return graph


def strongly_connected(graph):
    """The strongly connected components (Tarjan), each a set of names."""
    index, low, on_stack, stack, components = {}, {}, set(), [], []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(graph[v]):
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            component = set()
            while True:
                w = stack.pop()
                on_stack.discard(w)
                component.add(w)
                if w == v:
                    break
            components.append(component)

    for v in sorted(graph):
        if v not in index:
            visit(v)
    return components


def shortest_cycle_through(graph, start):
    """The shortest closed path start -> ... -> start, or None."""
    previous = {start: None}
    queue = [start]
    while queue:
        v = queue.pop(0)
        for w in sorted(graph[v]):
            if w == start:
                path = [v]
                while previous[path[-1]] is not None:
                    path.append(previous[path[-1]])
                return path[::-1] + [start]
            if w not in previous:
                previous[w] = v
                queue.append(w)
    return None


def find_cycles(graph):
    """Per strongly connected component that holds a cycle: one cycle of it
    and all its names."""
    cycles = []
    for component in strongly_connected(graph):
        start = min(component)
        if len(component) > 1 or start in graph[start]:
            cycles.append((shortest_cycle_through(graph, start), sorted(component)))
    return sorted(cycles)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(argv[1], encoding="utf-8") as dot:
        graph = read_graph(dot)
    if not graph:
        print(f"{argv[1]}: no orb_ library in the graph", file=sys.stderr)
        return 2
    cycles = find_cycles(graph)
    for cycle, members in cycles:
        print("library cycle: " + " -> ".join(cycle))
        if len(members) > len(cycle) - 1:
            print("  libraries that depend on each other: " + " ".join(members))
    if cycles:
        return 1
    print(f"{len(graph)} libraries, no cycle")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
