"""The five functions of velmora.database and velmora.parser in plain Python.

This is the comparison point of the benchmarks: the module source as a Python
developer writes it before it is compiled, with for loops, item and attribute
access, `== None` / `!= None` where the native code makes a rich comparison
with None, and the pattern tree classes of velmora.pattern_tree used through
their Python-level members. Pure Python cannot read a node's instance words,
so _transformNode uses the members that map to them:

    nodeValue -> value          parentNode     -> parent
    nodeType  -> type           conveyedFirst  -> categories
    extraData -> attributes     conveyedSecond -> output

and the method table entries by their Python names (getChildren, addChild,
replaceChild, detach). A new PatternTree already has a new empty child list,
which is what the native code stores in the variable node's childList.

It is not part of the package; bench/run.py loads it as `baseline`.
"""

import os
import HTMLParser

from velmora.pattern_tree import PatternTree

WILDCARD_TOKENS = ["?", "+", "#"]
htmlParser = HTMLParser.HTMLParser()


def convertToPatternTree(databasePattern):
    """
	Converts a pattern in a database into a PatternTree 
	"""
    expressions = databasePattern["expressions"]
    myTree = PatternTree(databasePattern["variable"]["value"])
    myTree.type = 0
    if "categories" in databasePattern:
        myTree.categories = databasePattern["categories"]["value"]
    myTree.output = unicode(databasePattern["output"])
    _convertExpressions(myTree, expressions)
    return myTree


def _convertExpressions(tree, expressions):
    for i in expressions:
        ex = i["expression"]
        if ex["type"] == "variable":
            newChild = PatternTree(ex["value"], tree)
            newChild.type = 0
        elif ex["type"] == "categories":
            newChild = PatternTree("<categories>", tree)
            newChild.type = 1
            newChild.categories = ex["value"]
        elif ex["type"] == "xml":
            newChild = PatternTree(ex["value"], tree)
            newChild.type = 2
            newChild.attributes = {}
            if len(ex["attributes"]) > 0:
                for attr in ex["attributes"]:
                    newChild.attributes[attr["name"]] = htmlParser.unescape(attr["value"])
            _convertExpressions(newChild, ex["children"])
        elif ex["type"] == "literal":
            if ex["value"] in WILDCARD_TOKENS:
                newChild = PatternTree(ex["value"], tree)
                newChild.type = 4
            else:
                newChild = PatternTree(htmlParser.unescape(ex["value"][1:-1]), tree)
                newChild.type = 3


def transform(tree, pattern, gotMatchFlag=None):
    """
    Transforms the tree with the pattern, converting all matched nodes to
    Variable objects representing that match.
    """
    returnNode = tree
    start = tree
    while start != None:
        if _testMatch(start, pattern):
            if gotMatchFlag != None:
                gotMatchFlag[:] = [True]
            start = _transformNode(start, pattern)
            if start.parent == None:
                returnNode = start
        start = start.getNext()
    return returnNode


def _testMatch(startNode, pattern):
    """
    Tests to see whether we got a match or not.
    """
    curr = startNode
    for pat in pattern.getChildren():
        if curr == None:
            return False
        data = pat.isMatch(curr)
        if not data.match:
            return False
        curr = data.next
    return True


def _transformNode(start, pattern):
    """
    Transforms the start node into a Variable that conveys the pattern. The
    other elements that were a part of the match are serialized as an expression
    list that is put into the new Variable
    """
    curr = start
    gathered = []
    consumed = []
    for child in pattern.getChildren():
        result = child.gather(curr)
        gathered.extend(result.gatheredNodes)
        consumed.extend(result.consumedNodes)
        curr = result.nextNode

    variable = PatternTree(pattern.value)
    variable.type = 0
    variable.categories = pattern.categories
    variable.output = pattern.output
    variable.attributes = None

    if start.parent != None:
        start.parent.replaceChild(variable, start)
    start.detach()

    for n in gathered:
        variable.addChild(n)
    for n in consumed:
        n.disconnect()
    return variable


__test__ = {}
