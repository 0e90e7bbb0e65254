// velmora.parser: applies a pattern tree to an expression tree.
//
// transform walks the tree with getNext; at each node it asks the module
// global _testMatch whether the pattern's children match the run of nodes
// that begins there, and replaces a matched run through the direct entry of
// _transformNode by one variable node that conveys the pattern.
#include <Python.h>

#include "velmora/pattern_tree/pattern_tree.h"
#include "velmora/runtime/attributes.h"
#include "velmora/runtime/construct.h"
#include "velmora/runtime/conversion.h"
#include "velmora/runtime/function.h"
#include "velmora/runtime/globals.h"
#include "velmora/runtime/iteration.h"
#include "velmora/runtime/load.h"
#include "velmora/runtime/names.h"
#include "velmora/runtime/ref.h"
#include "velmora/runtime/state.h"
#include "velmora/runtime/subscript.h"
#include "velmora/runtime/traceback.h"
#include "velmora/runtime/truth.h"

namespace velmora::parser {

namespace {

namespace pt = velmora::pattern_tree;

using runtime::compareWithNone;
using runtime::convertTest;
using runtime::failedAt;
using runtime::getAttr;
using runtime::getGlobal;
using runtime::Ref;
using runtime::RuntimeState;
using runtime::state;

// Where the failures of each function show; of the load, with no function.
constexpr runtime::ModuleSource kSource = {"parser", "parser.cpp", "src/velmora/parser/parser.cpp"};

// The module's constant strings; the functions read the attributes of the
// bound classes through prepared class attributes (see runtime/names.h).
#define PARSER_NAMES(IDENTIFIER, TEXT, ATTRIBUTE) \
    IDENTIFIER(copy)                              \
    ATTRIBUTE(disconnect, patternTreeType)        \
    ATTRIBUTE(gather, patternTreeType)            \
    ATTRIBUTE(getChildren, patternTreeType)       \
    ATTRIBUTE(getNext, patternTreeType)           \
    ATTRIBUTE(isMatch, patternTreeType)           \
    ATTRIBUTE(match, matchResultType)             \
    ATTRIBUTE(next, matchResultType)              \
    ATTRIBUTE(parent, patternTreeType)
VELMORA_NAMES(PARSER_NAMES);

// The prepared constants, made at load after the strings.
struct Constants {
    PyObject* wholeSlice;  // [:]
};
Constants g_constants;

// ---------------------------------------------------------------------------
// _testMatch

// One pattern child against the current node: 0 when it matched and
// `current` moved on to the result's `next`, 1 when matching ends without a
// match, -1 on failure.
int matchChild(PyObject* child, Ref& current) noexcept {
    const int atEnd = compareWithNone(current.get(), Py_EQ);
    if (atEnd < 0) return failedAt(__LINE__);
    if (atEnd) return 1;
    Ref data = runtime::callMethod1(child, g_attributes.isMatch, current.get());
    if (!data) return failedAt(__LINE__);
    Ref match = getAttr(data.get(), g_attributes.match);
    if (!match) return failedAt(__LINE__);
    const int truth = runtime::isTrue(match.get());
    if (truth < 0) return failedAt(__LINE__);
    if (!truth) return 1;
    current = getAttr(data.get(), g_attributes.next);
    if (!current) return failedAt(__LINE__);
    return 0;
}

// 1 when the pattern's children match the run that begins at startNode, 0
// when not, -1 on failure.
int testMatch(PyObject* startNode, PyObject* pattern) noexcept {
    Ref current = Ref::borrow(startNode);
    Ref children = runtime::callMethod0(pattern, g_attributes.getChildren);
    if (!children) return failedAt(__LINE__);
    int step = 0;
    if (runtime::forEach(children.get(), [&](PyObject* child) noexcept {
            step = matchChild(child, current);
            return step;
        }) < 0) {
        return failedAt(__LINE__);
    }
    return step == 0;
}

// _testMatch (runtime/function.h), bound by the load to the module global of
// its name.
constexpr char kTestMatchDoc[] = "\n    Tests to see whether we got a match or not.\n    ";
constexpr runtime::Function<testMatch> kTestMatch = {
    kSource.site("_testMatch"),    runtime::Binding::late, runtime::Convention::keywords,
    {{"startNode", "pattern"}, 2}, kTestMatchDoc,          __LINE__,
    runtime::IntResult::truth};

// ---------------------------------------------------------------------------
// _transformNode

// The native method table of a node, which every entry call goes through.
pt::PatternTreeMethods* methodsOf(pt::PatternTreeObject* node) noexcept {
    if (node->methods == nullptr) {
        PyErr_SetString(PyExc_SystemError, "invalid vtable found for imported type");
    }
    return node->methods;
}

// The direct entry refuses None, which the argument test lets through, before
// it reads a word.
int refuseNone(PyObject* object, const char* parameterName) noexcept {
    if (object != Py_None) return 0;
    PyErr_Format(PyExc_TypeError, "_transformNode() argument '%s' must be %.200s, not None",
                 parameterName, state().patternTreeType->tp_name);
    return -1;
}

// 0 when every gathered item is None or a PatternTree, so that a wrong item
// is refused before the tree is changed.
int checkGathered(PyObject* gathered) noexcept {
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(gathered); ++i) {
        PyObject* item = PyList_GET_ITEM(gathered, i);
        if (item != Py_None && convertTest(item, state().patternTreeType) < 0) return -1;
    }
    return 0;
}

// What the pattern's children gather of the run that begins at a node: the
// nodes that become the variable node's children, and the nodes that the
// match consumes.
struct Run {
    Ref gathered;
    Ref consumed;
};

// Every pattern child gathers its part of the run before anything changes.
// 0, or -1.
int gatherRun(PyObject* start, pt::PatternTreeObject* pattern, Run& run) noexcept {
    run.gathered = Ref::steal(PyList_New(0));
    if (!run.gathered) return failedAt(__LINE__);
    run.consumed = Ref::steal(PyList_New(0));
    if (!run.consumed) return failedAt(__LINE__);
    pt::PatternTreeMethods* methods = methodsOf(pattern);
    if (methods == nullptr) return failedAt(__LINE__);
    Ref children = Ref::steal(methods->getChildren(pattern, 0));
    if (!children) return failedAt(__LINE__);
    if (children.get() == Py_None) {
        PyErr_SetString(PyExc_TypeError, "'NoneType' object is not iterable");
        return failedAt(__LINE__);
    }
    if (!PyList_CheckExact(children.get())) {
        PyErr_Format(PyExc_TypeError, "Expected list, got %.200s",
                     Py_TYPE(children.get())->tp_name);
        return failedAt(__LINE__);
    }
    Ref current = Ref::borrow(start);
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(children.get()); ++i) {
        Ref child = Ref::borrow(PyList_GET_ITEM(children.get(), i));
        Ref result = runtime::callMethod1(child.get(), g_attributes.gather, current.get());
        if (!result) return failedAt(__LINE__);
        // None would leave no words to read: it is refused like any other
        // object that is not a GatherResult.
        if (convertTest(result.get(), state().gatherResultType) < 0) return failedAt(__LINE__);
        auto* words = reinterpret_cast<pt::GatherResultObject*>(result.get());
        Ref nodes = Ref::borrow(pt::wordOrNone(words->gatheredNodes));
        if (runtime::listExtend(run.gathered.get(), nodes.get()) < 0) return failedAt(__LINE__);
        nodes = Ref::borrow(pt::wordOrNone(words->consumedNodes));
        if (runtime::listExtend(run.consumed.get(), nodes.get()) < 0) return failedAt(__LINE__);
        current = Ref::borrow(pt::wordOrNone(words->nextNode));
    }
    return 0;
}

// The variable node that conveys the pattern, its words written in place,
// or null.
Ref makeVariable(pt::PatternTreeObject* pattern) noexcept {
    const RuntimeState& st = state();  // its classes read at each use, as a reload may swap them
    Ref value = Ref::borrow(pt::wordOrNone(pattern->nodeValue));
    Ref args = Ref::steal(PyTuple_Pack(1, value.get()));
    if (!args) return failedAt(__LINE__);
    Ref variable = runtime::construct(st.patternTreeType, args.get());
    if (!variable) return failedAt(__LINE__);
    if (convertTest(variable.get(), st.patternTreeType) < 0) return failedAt(__LINE__);
    auto* node = reinterpret_cast<pt::PatternTreeObject*>(variable.get());
    node->nodeType = 0;
    pt::storeWord(node->conveyedFirst, pt::wordOrNone(pattern->conveyedFirst));
    pt::storeWord(node->conveyedSecond, pt::wordOrNone(pattern->conveyedSecond));
    pt::storeWord(node->extraData, Py_None);
    Ref childList = Ref::steal(PyList_New(0));
    if (!childList) return failedAt(__LINE__);
    pt::storeWord(node->childList, childList.get());
    return variable;
}

// The variable node takes the place of start, the gathered nodes become its
// children, and only then are the consumed nodes disconnected. 0, or -1.
int splice(pt::PatternTreeObject* start, PyObject* variableObject, const Run& run) noexcept {
    const RuntimeState& st = state();  // its classes read at each use, as a reload may swap them
    PyObject* gathered = run.gathered.get();
    if (checkGathered(gathered) < 0) return failedAt(__LINE__);

    // The parent is read once and held, so its __ne__ cannot free the object
    // that replaceChild is then called on.
    auto* startObject = reinterpret_cast<PyObject*>(start);
    Ref parent = Ref::borrow(pt::wordOrNone(start->parentNode));
    const int hasParent = compareWithNone(parent.get(), Py_NE);
    if (hasParent < 0) return failedAt(__LINE__);
    if (hasParent) {
        if (convertTest(parent.get(), st.patternTreeType) < 0) return failedAt(__LINE__);
        auto* parentNode = reinterpret_cast<pt::PatternTreeObject*>(parent.get());
        pt::PatternTreeMethods* methods = methodsOf(parentNode);
        if (methods == nullptr) return failedAt(__LINE__);
        Ref replaced =
            Ref::steal(methods->replaceChild(parentNode, variableObject, startObject, 0));
        if (!replaced) return failedAt(__LINE__);
    }

    // start is detached whether or not it was replaced.
    pt::PatternTreeMethods* startMethods = methodsOf(start);
    if (startMethods == nullptr) return failedAt(__LINE__);
    Ref detached = Ref::steal(startMethods->detach(start, 0));
    if (!detached) return failedAt(__LINE__);

    auto* variable = reinterpret_cast<pt::PatternTreeObject*>(variableObject);
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(gathered); ++i) {
        Ref item = Ref::borrow(PyList_GET_ITEM(gathered, i));
        if (item.get() != Py_None && convertTest(item.get(), st.patternTreeType) < 0) {
            return failedAt(__LINE__);
        }
        pt::PatternTreeMethods* methods = methodsOf(variable);
        if (methods == nullptr) return failedAt(__LINE__);
        Ref added = Ref::steal(methods->addChild(variable, item.get(), 0));
        if (!added) return failedAt(__LINE__);
    }

    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(run.consumed.get()); ++i) {
        Ref item = Ref::borrow(PyList_GET_ITEM(run.consumed.get(), i));
        Ref done = runtime::callMethod0(item.get(), g_attributes.disconnect);
        if (!done) return failedAt(__LINE__);
    }
    return 0;
}

// The direct entry, a level of its own: `start` and `pattern` have passed the
// argument test (None or a PatternTree). It gathers the run, makes the
// variable node and splices it in. The variable node, or null.
Ref transformNode(PyObject* startObject, PyObject* patternObject) noexcept {
    if (runtime::requireType(state().patternTreeType) < 0) return failedAt(__LINE__);
    if (refuseNone(startObject, "start") < 0 || refuseNone(patternObject, "pattern") < 0) {
        return failedAt(__LINE__);
    }
    // Held for the whole call, though not read: the words of both are read
    // through the pointers below after Python code has run (the gathers,
    // replaceChild, detach), so they must not depend on what a caller keeps.
    Ref startRef = Ref::borrow(startObject);
    Ref patternRef = Ref::borrow(patternObject);
    auto* start = reinterpret_cast<pt::PatternTreeObject*>(startObject);
    auto* pattern = reinterpret_cast<pt::PatternTreeObject*>(patternObject);

    Run run;
    if (gatherRun(startObject, pattern, run) < 0) return failedAt(__LINE__);
    Ref variable = makeVariable(pattern);
    if (!variable) return failedAt(__LINE__);
    if (splice(start, variable.get(), run) < 0) return failedAt(__LINE__);
    return variable;
}

// The direct entry of _transformNode: early-bound, a level of its own.
constexpr runtime::Level<transformNode> kDirectTransformNode = {kSource.site("_transformNode")};

// _transformNode as Python calls it, after the argument type test: the direct
// entry, one level further down.
Ref transformNodeFromPython(PyObject* start, PyObject* pattern) noexcept {
    Ref variable = kDirectTransformNode.run(start, pattern);
    if (!variable) return failedAt(__LINE__);
    return variable;
}

// _transformNode (runtime/function.h), registered at module creation.
constexpr char kTransformNodeDoc[] =
    "\n    Transforms the start node into a Variable that conveys the pattern. The\n"
    "    other elements that were a part of the match are serialized as an expression\n"
    "    list that is put into the new Variable\n    ";
constexpr runtime::Function<transformNodeFromPython> kTransformNode = {
    kDirectTransformNode.site,
    runtime::Binding::created,
    runtime::Convention::keywords,
    {{"start", "pattern"}, 2, {&RuntimeState::patternTreeType, &RuntimeState::patternTreeType}},
    kTransformNodeDoc,
    __LINE__};

// ---------------------------------------------------------------------------
// transform

// gotMatchFlag[:] = [True]
int reportMatch(PyObject* gotMatchFlag) noexcept {
    Ref flag = Ref::steal(PyList_New(1));
    if (!flag) return -1;
    Py_INCREF(Py_True);
    PyList_SET_ITEM(flag.get(), 0, Py_True);
    return runtime::sliceAssign(gotMatchFlag, flag.get(), g_constants.wholeSlice);
}

Ref transform(PyObject* tree, PyObject* pattern, PyObject* gotMatchFlag) noexcept {
    PyTypeObject* type = state().patternTreeType;
    Ref returnNode = Ref::borrow(tree);
    Ref start = Ref::borrow(tree);
    for (;;) {
        const int more = compareWithNone(start.get(), Py_NE);
        if (more < 0) return failedAt(__LINE__);
        if (!more) break;
        Ref test = getGlobal(runtime::globalName<kTestMatch>());
        if (!test) return failedAt(__LINE__);
        const int truth = runtime::callGlobal<kTestMatch>(test.get(), start.get(), pattern);
        if (truth < 0) return failedAt(__LINE__);
        if (truth) {
            const int hasFlag = compareWithNone(gotMatchFlag, Py_NE);
            if (hasFlag < 0) return failedAt(__LINE__);
            if (hasFlag && reportMatch(gotMatchFlag) < 0) return failedAt(__LINE__);
            if (start.get() != Py_None && convertTest(start.get(), type) < 0) {
                return failedAt(__LINE__);
            }
            if (pattern != Py_None && convertTest(pattern, type) < 0) return failedAt(__LINE__);
            start = kDirectTransformNode.run(start.get(), pattern);
            if (!start) return failedAt(__LINE__);
            Ref parent = getAttr(start.get(), g_attributes.parent);
            if (!parent) return failedAt(__LINE__);
            const int isRoot = compareWithNone(parent.get(), Py_EQ);
            if (isRoot < 0) return failedAt(__LINE__);
            if (isRoot) returnNode = start;
        }
        start = runtime::callMethod0(start.get(), g_attributes.getNext);
        if (!start) return failedAt(__LINE__);
    }
    return returnNode;
}

// transform (runtime/function.h), bound by the load to the module global of
// its name.
constexpr char kTransformDoc[] =
    "\n    Transforms the tree with the pattern, converting all matched nodes to\n"
    "    Variable objects representing that match.\n    ";
constexpr runtime::Function<transform> kTransform = {kSource.site("transform"),
                                                     runtime::Binding::late,
                                                     runtime::Convention::keywords,
                                                     {{"tree", "pattern", "gotMatchFlag"}, 2},
                                                     kTransformDoc,
                                                     __LINE__};

// ---------------------------------------------------------------------------
// The module

constexpr char kModuleDoc[] =
    "\n"
    "Created on Jul 17, 2013\n"
    "\n"
    "@author: The velmora developers\n";

int makeConstants() noexcept {
    Constants& c = g_constants;
    if (c.wholeSlice == nullptr &&
        (c.wholeSlice = PySlice_New(nullptr, nullptr, nullptr)) == nullptr) {
        return failedAt(__LINE__);
    }
    return 0;
}

int loadStatements() noexcept {
    if (runtime::importGlobal(g_names.copy) < 0) return failedAt(__LINE__);
    return 0;
}

constexpr runtime::ModuleDefinition kDefinition = {
    kSource, kModuleDoc,    runtime::functionTable<kTransformNode, kTransform, kTestMatch>,
    kNames,  makeConstants, loadStatements};

}  // namespace

}  // namespace velmora::parser

VELMORA_INIT_ENTRY initparser() { velmora::runtime::loadModule(velmora::parser::kDefinition); }
