// velmora.parser: applies a pattern tree to an expression tree.
//
// transform walks the tree with getNext; at each node it asks the module
// global _testMatch whether the pattern's children match the run of nodes
// that begins there, and replaces a matched run through the direct entry of
// _transformNode by one variable node that conveys the pattern.
#include <Python.h>

#include <iterator>

#include "velmora/pattern_tree/pattern_tree.h"
#include "velmora/runtime/binding.h"
#include "velmora/runtime/calls.h"
#include "velmora/runtime/conversion.h"
#include "velmora/runtime/globals.h"
#include "velmora/runtime/iteration.h"
#include "velmora/runtime/load.h"
#include "velmora/runtime/ref.h"
#include "velmora/runtime/state.h"
#include "velmora/runtime/subscript.h"
#include "velmora/runtime/traceback.h"
#include "velmora/runtime/truth.h"

namespace velmora::parser {

namespace {

namespace pt = velmora::pattern_tree;

using runtime::call0;
using runtime::call1;
using runtime::call2;
using runtime::compareWithNone;
using runtime::convertTest;
using runtime::getAttr;
using runtime::getGlobal;
using runtime::Ref;
using runtime::state;
using runtime::TracebackSite;

constexpr char kFile[] = "parser.cpp";
constexpr char kImplementation[] = "src/velmora/parser/parser.cpp";

const TracebackSite kInitSite = {"init parser", kFile, kImplementation};
// The class imports run in the shared load code.
const TracebackSite kClassSite = {"init parser", "pattern_tree.h", "src/velmora/runtime/load.cpp"};
const TracebackSite kTransformSite = {"parser.transform", kFile, kImplementation};
const TracebackSite kTestMatchSite = {"parser._testMatch", kFile, kImplementation};
const TracebackSite kTransformNodeSite = {"parser._transformNode", kFile, kImplementation};

// The module's constant strings and prepared constants, made at load.
struct Constants {
    PyObject* copy;
    PyObject* disconnect;
    PyObject* gather;
    PyObject* getChildren;
    PyObject* getNext;
    PyObject* gotMatchFlag;
    PyObject* isMatch;
    PyObject* match;
    PyObject* next;
    PyObject* parent;
    PyObject* parser;
    PyObject* pattern;
    PyObject* start;
    PyObject* startNode;
    PyObject* test;
    PyObject* testMatch;
    PyObject* transform;
    PyObject* tree;
    PyObject* wholeSlice;  // [:]
};
Constants g_constants;

const runtime::ConstantString kStrings[] = {
    {&g_constants.copy, "copy", true},           {&g_constants.disconnect, "disconnect", true},
    {&g_constants.gather, "gather", true},       {&g_constants.getChildren, "getChildren", true},
    {&g_constants.getNext, "getNext", true},     {&g_constants.gotMatchFlag, "gotMatchFlag", true},
    {&g_constants.isMatch, "isMatch", true},     {&g_constants.match, "match", true},
    {&g_constants.next, "next", true},           {&g_constants.parent, "parent", true},
    {&g_constants.parser, "parser", true},       {&g_constants.pattern, "pattern", true},
    {&g_constants.start, "start", true},         {&g_constants.startNode, "startNode", true},
    {&g_constants.test, "__test__", true},       {&g_constants.testMatch, "_testMatch", true},
    {&g_constants.transform, "transform", true}, {&g_constants.tree, "tree", true},
};

const Constants& constants() noexcept { return g_constants; }

// What the functions read from the bound classes, looked up once after
// loading (see runtime::ClassAttribute): methods of PatternTree and the
// attributes of MatchResult and PatternTree that are read.
struct ClassAttributes {
    runtime::ClassAttribute disconnect, gather, getChildren, getNext, isMatch, match, next, parent;
};

ClassAttributes g_attributes = {runtime::classAttribute(&g_constants.disconnect),
                                runtime::classAttribute(&g_constants.gather),
                                runtime::classAttribute(&g_constants.getChildren),
                                runtime::classAttribute(&g_constants.getNext),
                                runtime::classAttribute(&g_constants.isMatch),
                                runtime::classAttribute(&g_constants.match),
                                runtime::classAttribute(&g_constants.next),
                                runtime::classAttribute(&g_constants.parent)};

const ClassAttributes& attributes() noexcept { return g_attributes; }

void prepareClassAttributes() noexcept {
    const runtime::RuntimeState& st = state();
    ClassAttributes& a = g_attributes;
    for (runtime::ClassAttribute* method :
         {&a.disconnect, &a.gather, &a.getChildren, &a.getNext, &a.isMatch, &a.parent}) {
        runtime::prepareClassAttribute(*method, st.patternTreeType);
    }
    runtime::prepareClassAttribute(a.match, st.matchResultType);
    runtime::prepareClassAttribute(a.next, st.matchResultType);
}

// ---------------------------------------------------------------------------
// _testMatch

#define FAIL() return VELMORA_FAIL(kTestMatchSite)

// One pattern child against the current node: 0 when it matched and
// `current` moved on to the result's `next`, 1 when matching ends without a
// match, -1 after the traceback entry.
int matchChild(PyObject* child, Ref& current) noexcept {
    const int atEnd = compareWithNone(current.get(), Py_EQ);
    if (atEnd < 0) FAIL();
    if (atEnd) return 1;
    Ref data = runtime::callMethod1(child, attributes().isMatch, current.get());
    if (!data) FAIL();
    Ref match = getAttr(data.get(), attributes().match);
    if (!match) FAIL();
    const int truth = runtime::isTrue(match.get());
    if (truth < 0) FAIL();
    if (!truth) return 1;
    current = getAttr(data.get(), attributes().next);
    if (!current) FAIL();
    return 0;
}

// 1 when the pattern's children match the run that begins at startNode, 0
// when not, -1 after the traceback entry.
int testMatch(PyObject* startNode, PyObject* pattern) noexcept {
    Ref current = Ref::borrow(startNode);
    Ref children = runtime::callMethod0(pattern, attributes().getChildren);
    if (!children) FAIL();
    int step = 0;
    const int walked =
        runtime::forEach(children.get(), kTestMatchSite, __LINE__, [&](PyObject* child) noexcept {
            step = matchChild(child, current);
            return step;
        });
    if (walked < 0) return -1;
    return step == 0;
}

#undef FAIL

const runtime::Parameters kTestMatchParameters = {
    "_testMatch", {&g_constants.startNode, &g_constants.pattern, nullptr}, 2, 2};

PyObject* _testMatch(PyObject* /*self*/, PyObject* args, PyObject* kwds) noexcept {
    runtime::Arguments values;
    if (runtime::bindArguments(args, kwds, kTestMatchParameters, values) < 0) {
        return VELMORA_FAIL_NULL(kTestMatchSite);
    }
    const int matched = testMatch(values[0], values[1]);
    if (matched < 0) return nullptr;
    return PyBool_FromLong(matched);
}

char kTestMatchDoc[] = "\n    Tests to see whether we got a match or not.\n    ";
PyMethodDef kTestMatchDef = {"_testMatch", runtime::keywordsFunction(_testMatch),
                             METH_VARARGS | METH_KEYWORDS, kTestMatchDoc};

// ---------------------------------------------------------------------------
// _transformNode

#define FAIL() return VELMORA_FAIL_NULL(kTransformNodeSite)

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

// The direct entry: `start` and `pattern` have passed the argument test (None
// or a PatternTree). A new reference to the variable node, or null after the
// traceback entry.
Ref transformNode(PyObject* startObject, PyObject* patternObject) noexcept {
    const runtime::RuntimeState& st = state();
    if (runtime::requireType(st.patternTreeType) < 0) FAIL();
    if (refuseNone(startObject, "start") < 0 || refuseNone(patternObject, "pattern") < 0) FAIL();
    Ref startRef = Ref::borrow(startObject);
    Ref patternRef = Ref::borrow(patternObject);
    auto* start = reinterpret_cast<pt::PatternTreeObject*>(startObject);
    auto* pattern = reinterpret_cast<pt::PatternTreeObject*>(patternObject);

    // Every pattern child gathers its part of the run before anything
    // changes.
    Ref current = Ref::borrow(startObject);
    Ref gathered = Ref::steal(PyList_New(0));
    if (!gathered) FAIL();
    Ref consumed = Ref::steal(PyList_New(0));
    if (!consumed) FAIL();
    pt::PatternTreeMethods* patternMethods = methodsOf(pattern);
    if (patternMethods == nullptr) FAIL();
    Ref children = Ref::steal(patternMethods->getChildren(pattern, 0));
    if (!children) FAIL();
    if (children.get() == Py_None) {
        PyErr_SetString(PyExc_TypeError, "'NoneType' object is not iterable");
        FAIL();
    }
    if (!PyList_CheckExact(children.get())) {
        PyErr_Format(PyExc_TypeError, "Expected list, got %.200s",
                     Py_TYPE(children.get())->tp_name);
        FAIL();
    }
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(children.get()); ++i) {
        Ref child = Ref::borrow(PyList_GET_ITEM(children.get(), i));
        Ref result = runtime::callMethod1(child.get(), attributes().gather, current.get());
        if (!result) FAIL();
        // None would leave no words to read: it is refused like any other
        // object that is not a GatherResult.
        if (convertTest(result.get(), st.gatherResultType) < 0) FAIL();
        auto* words = reinterpret_cast<pt::GatherResultObject*>(result.get());
        Ref nodes = Ref::borrow(pt::wordOrNone(words->gatheredNodes));
        if (runtime::listExtend(gathered.get(), nodes.get()) < 0) FAIL();
        nodes = Ref::borrow(pt::wordOrNone(words->consumedNodes));
        if (runtime::listExtend(consumed.get(), nodes.get()) < 0) FAIL();
        current = Ref::borrow(pt::wordOrNone(words->nextNode));
    }

    // The variable node, its words written in place.
    Ref value = Ref::borrow(pt::wordOrNone(pattern->nodeValue));
    Ref variable = call1(reinterpret_cast<PyObject*>(st.patternTreeType), value.get());
    if (!variable) FAIL();
    if (convertTest(variable.get(), st.patternTreeType) < 0) FAIL();
    auto* node = reinterpret_cast<pt::PatternTreeObject*>(variable.get());
    node->nodeType = 0;
    pt::storeWord(node->conveyedFirst, pt::wordOrNone(pattern->conveyedFirst));
    pt::storeWord(node->conveyedSecond, pt::wordOrNone(pattern->conveyedSecond));
    pt::storeWord(node->extraData, Py_None);
    Ref childList = Ref::steal(PyList_New(0));
    if (!childList) FAIL();
    pt::storeWord(node->childList, childList.get());

    if (checkGathered(gathered.get()) < 0) FAIL();

    // The variable node takes the place of start. The parent is read once and
    // held, so its __ne__ cannot free the object that replaceChild is then
    // called on.
    Ref parent = Ref::borrow(pt::wordOrNone(start->parentNode));
    const int hasParent = compareWithNone(parent.get(), Py_NE);
    if (hasParent < 0) FAIL();
    if (hasParent) {
        if (convertTest(parent.get(), st.patternTreeType) < 0) FAIL();
        auto* parentNode = reinterpret_cast<pt::PatternTreeObject*>(parent.get());
        pt::PatternTreeMethods* methods = methodsOf(parentNode);
        if (methods == nullptr) FAIL();
        Ref replaced =
            Ref::steal(methods->replaceChild(parentNode, variable.get(), startObject, 0));
        if (!replaced) FAIL();
    }

    // start is detached whether or not it was replaced.
    pt::PatternTreeMethods* startMethods = methodsOf(start);
    if (startMethods == nullptr) FAIL();
    Ref detached = Ref::steal(startMethods->detach(start, 0));
    if (!detached) FAIL();

    // The gathered nodes become the variable node's children.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(gathered.get()); ++i) {
        Ref item = Ref::borrow(PyList_GET_ITEM(gathered.get(), i));
        if (item.get() != Py_None && convertTest(item.get(), st.patternTreeType) < 0) FAIL();
        pt::PatternTreeMethods* methods = methodsOf(node);
        if (methods == nullptr) FAIL();
        Ref added = Ref::steal(methods->addChild(node, item.get(), 0));
        if (!added) FAIL();
    }

    // Only then are the consumed nodes disconnected.
    for (Py_ssize_t i = 0; i < PyList_GET_SIZE(consumed.get()); ++i) {
        Ref item = Ref::borrow(PyList_GET_ITEM(consumed.get(), i));
        Ref done = runtime::callMethod0(item.get(), attributes().disconnect);
        if (!done) FAIL();
    }
    return variable;
}

#undef FAIL

const runtime::Parameters kTransformNodeParameters = {
    "_transformNode", {&g_constants.start, &g_constants.pattern, nullptr}, 2, 2};

PyObject* _transformNode(PyObject* /*self*/, PyObject* args, PyObject* kwds) noexcept {
    runtime::Arguments values;
    if (runtime::bindArguments(args, kwds, kTransformNodeParameters, values) < 0) {
        return VELMORA_FAIL_NULL(kTransformNodeSite);
    }
    PyTypeObject* type = state().patternTreeType;
    if (runtime::argumentTypeTest(values[0], type, "start") < 0 ||
        runtime::argumentTypeTest(values[1], type, "pattern") < 0) {
        return nullptr;
    }
    Ref variable = transformNode(values[0], values[1]);
    if (!variable) return VELMORA_FAIL_NULL(kTransformNodeSite);
    return variable.release();
}

// ---------------------------------------------------------------------------
// transform

#define FAIL() return VELMORA_FAIL_NULL(kTransformSite)

// gotMatchFlag[:] = [True]
int reportMatch(PyObject* gotMatchFlag) noexcept {
    Ref flag = Ref::steal(PyList_New(1));
    if (!flag) return -1;
    Py_INCREF(Py_True);
    PyList_SET_ITEM(flag.get(), 0, Py_True);
    return runtime::sliceAssign(gotMatchFlag, flag.get(), constants().wholeSlice);
}

Ref transformTree(PyObject* tree, PyObject* pattern, PyObject* gotMatchFlag) noexcept {
    const Constants& c = constants();
    PyTypeObject* type = state().patternTreeType;
    Ref returnNode = Ref::borrow(tree);
    Ref start = Ref::borrow(tree);
    for (;;) {
        const int more = compareWithNone(start.get(), Py_NE);
        if (more < 0) FAIL();
        if (!more) break;
        Ref test = getGlobal(c.testMatch);
        if (!test) FAIL();
        int truth;
        if (runtime::isOwnFunction(test.get(), &kTestMatchDef)) {
            // Still our own _testMatch: the same call without an argument
            // tuple or a result object.
            truth = runtime::asCall(-1, [&]() noexcept { return testMatch(start.get(), pattern); });
        } else {
            Ref matched = call2(test.get(), start.get(), pattern);
            truth = matched ? runtime::isTrue(matched.get()) : -1;
        }
        if (truth < 0) FAIL();
        if (truth) {
            const int hasFlag = compareWithNone(gotMatchFlag, Py_NE);
            if (hasFlag < 0) FAIL();
            if (hasFlag && reportMatch(gotMatchFlag) < 0) FAIL();
            if (start.get() != Py_None && convertTest(start.get(), type) < 0) FAIL();
            if (pattern != Py_None && convertTest(pattern, type) < 0) FAIL();
            start = transformNode(start.get(), pattern);
            if (!start) FAIL();
            Ref parent = getAttr(start.get(), attributes().parent);
            if (!parent) FAIL();
            const int isRoot = compareWithNone(parent.get(), Py_EQ);
            if (isRoot < 0) FAIL();
            if (isRoot) returnNode = start;
        }
        start = runtime::callMethod0(start.get(), attributes().getNext);
        if (!start) FAIL();
    }
    return returnNode;
}

#undef FAIL

const runtime::Parameters kTransformParameters = {
    "transform", {&g_constants.tree, &g_constants.pattern, &g_constants.gotMatchFlag}, 2, 3};

PyObject* transform(PyObject* /*self*/, PyObject* args, PyObject* kwds) noexcept {
    runtime::Arguments values;
    if (runtime::bindArguments(args, kwds, kTransformParameters, values) < 0) {
        return VELMORA_FAIL_NULL(kTransformSite);
    }
    return transformTree(values[0], values[1], values[2]).release();
}

// ---------------------------------------------------------------------------
// The module

char kTransformDoc[] =
    "\n    Transforms the tree with the pattern, converting all matched nodes to\n"
    "    Variable objects representing that match.\n    ";
char kTransformNodeDoc[] =
    "\n    Transforms the start node into a Variable that conveys the pattern. The\n"
    "    other elements that were a part of the match are serialized as an expression\n"
    "    list that is put into the new Variable\n    ";

PyMethodDef kTransformDef = {"transform", runtime::keywordsFunction(transform),
                             METH_VARARGS | METH_KEYWORDS, kTransformDoc};
PyMethodDef kModuleMethods[] = {{"_transformNode", runtime::keywordsFunction(_transformNode),
                                 METH_VARARGS | METH_KEYWORDS, kTransformNodeDoc},
                                {nullptr, nullptr, 0, nullptr}};

char kModuleDoc[] =
    "\n"
    "Created on Jul 17, 2013\n"
    "\n"
    "@author: The velmora developers\n";

#define FAIL() return VELMORA_FAIL(kInitSite)

int makeConstants() noexcept {
    Constants& c = g_constants;
    if (c.wholeSlice == nullptr &&
        (c.wholeSlice = PySlice_New(nullptr, nullptr, nullptr)) == nullptr) {
        FAIL();
    }
    return 0;
}

int loadStatements() noexcept {
    const Constants& c = constants();
    if (runtime::importGlobal(c.copy) < 0) FAIL();
    if (runtime::bindFunction(&kTransformDef, c.parser, c.transform) < 0) FAIL();
    if (runtime::bindFunction(&kTestMatchDef, c.parser, c.testMatch) < 0) FAIL();
    Ref test = Ref::steal(PyDict_New());
    if (!test || runtime::setGlobal(c.test, test.get()) < 0) FAIL();
    return 0;
}

#undef FAIL

const runtime::ModuleDefinition kDefinition = {
    "parser",      kModuleDoc,          kModuleMethods,
    kStrings,      std::size(kStrings), &kInitSite,
    &kClassSite,   makeConstants,       prepareClassAttributes,
    loadStatements};

}  // namespace

}  // namespace velmora::parser

VELMORA_INIT_ENTRY initparser() { velmora::runtime::loadModule(velmora::parser::kDefinition); }
