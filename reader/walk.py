"""Walks of a tree without recursion, so that any depth of nesting works.
Each takes the root and children_of(node), the list of a node's children."""


def each(root, children_of):
    """Every node, each before its children, in document order.
    children_of(node) (a list, or None for no children) is asked only once
    the node has been handed out, so that the caller may change its
    children first."""
    pending = [root]
    while pending:
        node = pending.pop()
        yield node
        children = children_of(node)
        if children:
            pending.extend(reversed(children))


def top_down(root, children_of):
    """(node, depth) for every node, as each hands them out."""
    def inner(item):
        node, depth = item
        return [(child, depth + 1) for child in children_of(node) or ()]
    return each((root, 0), inner)


def bottom_up(root, children_of, combine):
    """combine(node, results of its children, in order) for every node,
    children before their parent; the result for the root."""
    # Each frame: [node, its children, the next one to visit, their results].
    stack = [[root, children_of(root), 0, []]]
    while True:
        frame = stack[-1]
        node, children, index, results = frame
        if index < len(children):
            frame[2] += 1
            child = children[index]
            stack.append([child, children_of(child), 0, []])
            continue
        stack.pop()
        result = combine(node, results)
        if not stack:
            return result
        stack[-1][3].append(result)
