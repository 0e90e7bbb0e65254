"""A walk of a tree without recursion, so that any depth of nesting works."""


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
