// velmora.database: turns a record of the math equation database into a
// pattern tree.
//
// convertToPatternTree builds the root node from the record and hands the
// record's expressions to the module global _convertExpressions, which makes
// one child node per expression record and descends into XML content by
// calling that global again. Globals are looked up at every use, so Python
// code can rebind them; the PatternTree class is the one bound at load.
#include <Python.h>

#include <iterator>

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

namespace velmora::database {

namespace {

using runtime::call0;
using runtime::call1;
using runtime::call2;
using runtime::getAttr;
using runtime::getGlobal;
using runtime::getItem;
using runtime::Ref;
using runtime::state;
using runtime::TracebackSite;

constexpr char kFile[] = "database.cpp";
constexpr char kImplementation[] = "src/velmora/database/database.cpp";

const TracebackSite kInitSite = {"init database", kFile, kImplementation};
// The class imports run in the shared load code.
const TracebackSite kClassSite = {"init database", "pattern_tree.h",
                                  "src/velmora/runtime/load.cpp"};
const TracebackSite kConvertToPatternTreeSite = {"database.convertToPatternTree", kFile,
                                                 kImplementation};
const TracebackSite kConvertExpressionsSite = {"database._convertExpressions", kFile,
                                               kImplementation};

// The module's constant strings and prepared constants, made at load.
struct Constants {
    PyObject* attributes;
    PyObject* categories;
    PyObject* children;
    PyObject* convertExpressions;
    PyObject* convertToPatternTree;
    PyObject* database;
    PyObject* expression;
    PyObject* expressions;
    PyObject* htmlParser;
    PyObject* htmlParserModule;
    PyObject* literal;
    PyObject* name;
    PyObject* os;
    PyObject* output;
    PyObject* test;
    PyObject* tree;
    PyObject* type;
    PyObject* unescape;
    PyObject* value;
    PyObject* variable;
    PyObject* wildcardTokens;
    PyObject* xml;
    PyObject* questionMark;
    PyObject* plus;
    PyObject* hash;
    PyObject* categoriesText;
    PyObject* one;
    PyObject* minusOne;
    PyObject* innerSlice;  // [1:-1]
};
Constants g_constants;

const runtime::ConstantString kStrings[] = {
    {&g_constants.attributes, "attributes", true},
    {&g_constants.categories, "categories", true},
    {&g_constants.children, "children", true},
    {&g_constants.convertExpressions, "_convertExpressions", true},
    {&g_constants.convertToPatternTree, "convertToPatternTree", true},
    {&g_constants.database, "database", true},
    {&g_constants.expression, "expression", true},
    {&g_constants.expressions, "expressions", true},
    {&g_constants.htmlParser, "htmlParser", true},
    {&g_constants.htmlParserModule, "HTMLParser", true},
    {&g_constants.literal, "literal", true},
    {&g_constants.name, "name", true},
    {&g_constants.os, "os", true},
    {&g_constants.output, "output", true},
    {&g_constants.test, "__test__", true},
    {&g_constants.tree, "tree", true},
    {&g_constants.type, "type", true},
    {&g_constants.unescape, "unescape", true},
    {&g_constants.value, "value", true},
    {&g_constants.variable, "variable", true},
    {&g_constants.wildcardTokens, "WILDCARD_TOKENS", true},
    {&g_constants.xml, "xml", true},
    {&g_constants.questionMark, "?", false},
    {&g_constants.plus, "+", false},
    {&g_constants.hash, "#", false},
    {&g_constants.categoriesText, "<categories>", false},
};

const Constants& constants() noexcept { return g_constants; }

// Node kinds stored in a node's `type`.
enum NodeKind : long { kVariable = 0, kCategories = 1, kXml = 2, kLiteral = 3, kWildcard = 4 };

int setKind(PyObject* node, NodeKind kind) noexcept {
    Ref number = Ref::steal(PyInt_FromLong(kind));
    if (!number) return -1;
    return PyObject_SetAttr(node, constants().type, number.get());
}

// PatternTree(value) or PatternTree(value, parent), with the class bound at
// load.
Ref newPatternTree(PyObject* value, PyObject* parent) noexcept {
    PyTypeObject* type = state().patternTreeType;
    if (runtime::requireType(type) < 0) return {};
    auto* callable = reinterpret_cast<PyObject*>(type);
    return parent == nullptr ? call1(callable, value) : call2(callable, value, parent);
}

// 1 when the record's "type" equals `kind`, 0 when not, -1 on error. The
// item is read anew for every kind tested.
int isKind(PyObject* record, PyObject* kind) noexcept {
    Ref type = getItem(record, constants().type);
    if (!type) return -1;
    return runtime::stringEquals(type.get(), kind, Py_EQ);
}

// htmlParser.unescape(text), with the global and the method looked up anew.
Ref unescapeMethod() noexcept {
    Ref parser = getGlobal(constants().htmlParser);
    if (!parser) return {};
    return getAttr(parser.get(), constants().unescape);
}

int callConvertExpressions(PyObject* convert, PyObject* tree, PyObject* expressions) noexcept;

#define FAIL() return VELMORA_FAIL(kConvertExpressionsSite)

// Decodes each attribute record into the XML node's `attributes`.
int convertAttribute(PyObject* node, PyObject* attribute) noexcept {
    const Constants& c = constants();
    Ref unescape = unescapeMethod();
    if (!unescape) FAIL();
    Ref encoded = getItem(attribute, c.value);
    if (!encoded) FAIL();
    Ref decoded = call1(unescape.get(), encoded.get());
    if (!decoded) FAIL();
    Ref attributes = getAttr(node, c.attributes);
    if (!attributes) FAIL();
    Ref name = getItem(attribute, c.name);
    if (!name) FAIL();
    if (PyObject_SetItem(attributes.get(), name.get(), decoded.get()) < 0) FAIL();
    return 0;
}

int convertXml(PyObject* tree, PyObject* record) noexcept {
    const Constants& c = constants();
    Ref value = getItem(record, c.value);
    if (!value) FAIL();
    Ref node = newPatternTree(value.get(), tree);
    if (!node) FAIL();
    if (setKind(node.get(), kXml) < 0) FAIL();
    Ref attributes = Ref::steal(PyDict_New());
    if (!attributes) FAIL();
    if (PyObject_SetAttr(node.get(), c.attributes, attributes.get()) < 0) FAIL();

    Ref records = getItem(record, c.attributes);
    if (!records) FAIL();
    const Py_ssize_t count = PyObject_Length(records.get());
    if (count < 0) FAIL();
    if (count > 0) {
        records = getItem(record, c.attributes);
        if (!records) FAIL();
        PyObject* target = node.get();
        if (runtime::forEach(records.get(), kConvertExpressionsSite, __LINE__,
                             [target](PyObject* attribute) noexcept {
                                 return convertAttribute(target, attribute);
                             }) < 0) {
            return -1;
        }
    }

    Ref convert = getGlobal(c.convertExpressions);
    if (!convert) FAIL();
    Ref children = getItem(record, c.children);
    if (!children) FAIL();
    if (callConvertExpressions(convert.get(), node.get(), children.get()) < 0) FAIL();
    return 0;
}

int convertLiteral(PyObject* tree, PyObject* record) noexcept {
    const Constants& c = constants();
    Ref value = getItem(record, c.value);
    if (!value) FAIL();
    Ref tokens = getGlobal(c.wildcardTokens);
    if (!tokens) FAIL();
    const int wildcard = runtime::contains(tokens.get(), value.get());
    if (wildcard < 0) FAIL();
    if (wildcard) {
        value = getItem(record, c.value);
        if (!value) FAIL();
        Ref node = newPatternTree(value.get(), tree);
        if (!node) FAIL();
        if (setKind(node.get(), kWildcard) < 0) FAIL();
        return 0;
    }
    Ref unescape = unescapeMethod();
    if (!unescape) FAIL();
    value = getItem(record, c.value);
    if (!value) FAIL();
    // The delimiting characters go before decoding, so they are never decoded.
    Ref inner = runtime::sliceRead(value.get(), 1, -1, c.innerSlice);
    if (!inner) FAIL();
    Ref decoded = call1(unescape.get(), inner.get());
    if (!decoded) FAIL();
    Ref node = newPatternTree(decoded.get(), tree);
    if (!node) FAIL();
    if (setKind(node.get(), kLiteral) < 0) FAIL();
    return 0;
}

// One expression entry: the node of its record's kind, or nothing for a kind
// that none of the four names.
int convertEntry(PyObject* tree, PyObject* entry) noexcept {
    const Constants& c = constants();
    Ref record = getItem(entry, c.expression);
    if (!record) FAIL();

    int is = isKind(record.get(), c.variable);
    if (is < 0) FAIL();
    if (is) {
        Ref value = getItem(record.get(), c.value);
        if (!value) FAIL();
        Ref node = newPatternTree(value.get(), tree);
        if (!node) FAIL();
        if (setKind(node.get(), kVariable) < 0) FAIL();
        return 0;
    }
    is = isKind(record.get(), c.categories);
    if (is < 0) FAIL();
    if (is) {
        Ref node = newPatternTree(c.categoriesText, tree);
        if (!node) FAIL();
        if (setKind(node.get(), kCategories) < 0) FAIL();
        Ref value = getItem(record.get(), c.value);
        if (!value) FAIL();
        if (PyObject_SetAttr(node.get(), c.categories, value.get()) < 0) FAIL();
        return 0;
    }
    is = isKind(record.get(), c.xml);
    if (is < 0) FAIL();
    if (is) return convertXml(tree, record.get());
    is = isKind(record.get(), c.literal);
    if (is < 0) FAIL();
    if (is) return convertLiteral(tree, record.get());
    return 0;
}

#undef FAIL

// The body of _convertExpressions: 0, or -1 after its traceback entry.
int convertExpressions(PyObject* tree, PyObject* expressions) noexcept {
    return runtime::forEach(expressions, kConvertExpressionsSite, __LINE__,
                            [tree](PyObject* entry) noexcept { return convertEntry(tree, entry); });
}

const runtime::Parameters kConvertExpressionsParameters = {
    "_convertExpressions", {&g_constants.tree, &g_constants.expressions, nullptr}, 2, 2};

PyObject* _convertExpressions(PyObject* /*self*/, PyObject* args, PyObject* kwds) noexcept {
    runtime::Arguments values;
    if (runtime::bindArguments(args, kwds, kConvertExpressionsParameters, values) < 0) {
        return VELMORA_FAIL_NULL(kConvertExpressionsSite);
    }
    if (convertExpressions(values[0], values[1]) < 0) return nullptr;
    Py_RETURN_NONE;
}

PyMethodDef kConvertExpressionsDef = {"_convertExpressions",
                                      runtime::keywordsFunction(_convertExpressions),
                                      METH_VARARGS | METH_KEYWORDS, nullptr};

// convert(tree, expressions) with the module global `convert`, its result
// dropped. While that global is still our own function, the call runs its
// body directly, without an argument tuple.
int callConvertExpressions(PyObject* convert, PyObject* tree, PyObject* expressions) noexcept {
    if (runtime::isOwnFunction(convert, &kConvertExpressionsDef)) {
        return runtime::asCall(-1,
                               [&]() noexcept { return convertExpressions(tree, expressions); });
    }
    return call2(convert, tree, expressions) ? 0 : -1;
}

#define FAIL() return VELMORA_FAIL_NULL(kConvertToPatternTreeSite)

PyObject* convertToPatternTree(PyObject* /*self*/, PyObject* record) noexcept {
    const Constants& c = constants();
    Ref expressions = getItem(record, c.expressions);
    if (!expressions) FAIL();
    Ref variable = getItem(record, c.variable);
    if (!variable) FAIL();
    Ref value = getItem(variable.get(), c.value);
    if (!value) FAIL();
    Ref root = newPatternTree(value.get(), nullptr);
    if (!root) FAIL();
    if (setKind(root.get(), kVariable) < 0) FAIL();

    const int hasCategories = PySequence_Contains(record, c.categories);
    if (hasCategories < 0) FAIL();
    if (hasCategories) {
        Ref categories = getItem(record, c.categories);
        if (!categories) FAIL();
        Ref categoriesValue = getItem(categories.get(), c.value);
        if (!categoriesValue) FAIL();
        if (PyObject_SetAttr(root.get(), c.categories, categoriesValue.get()) < 0) FAIL();
    }

    Ref output = getItem(record, c.output);
    if (!output) FAIL();
    // What unicode(output) gives, without building an argument tuple.
    Ref text = Ref::steal(PyObject_Unicode(output.get()));
    if (!text) FAIL();
    if (PyObject_SetAttr(root.get(), c.output, text.get()) < 0) FAIL();

    Ref convert = getGlobal(c.convertExpressions);
    if (!convert) FAIL();
    if (callConvertExpressions(convert.get(), root.get(), expressions.get()) < 0) FAIL();
    return root.release();
}

#undef FAIL

char kConvertToPatternTreeDoc[] = "\n\tConverts a pattern in a database into a PatternTree \n\t";

PyMethodDef kConvertToPatternTreeDef = {"convertToPatternTree", convertToPatternTree, METH_O,
                                        kConvertToPatternTreeDoc};
PyMethodDef kModuleMethods[] = {{nullptr, nullptr, 0, nullptr}};

char kModuleDoc[] =
    "\n"
    "Provides a parser to parse the math equation database used to get the correct\n"
    "speech output for given MathML patterns. This only creates a parse tree from\n"
    "the database. It does not handle conversion between MathML structures to \n"
    "structures used in the database.\n"
    "\n"
    "Author: The velmora developers\n";

#define FAIL() return VELMORA_FAIL(kInitSite)

int makeConstants() noexcept {
    Constants& c = g_constants;
    if (c.one == nullptr && (c.one = PyInt_FromLong(1)) == nullptr) FAIL();
    if (c.minusOne == nullptr && (c.minusOne = PyInt_FromLong(-1)) == nullptr) FAIL();
    if (c.innerSlice == nullptr &&
        (c.innerSlice = PySlice_New(c.one, c.minusOne, nullptr)) == nullptr) {
        FAIL();
    }
    return 0;
}

int loadStatements() noexcept {
    const Constants& c = constants();
    if (runtime::importGlobal(c.os) < 0) FAIL();
    if (runtime::importGlobal(c.htmlParserModule) < 0) FAIL();

    Ref tokens = Ref::steal(PyList_New(3));
    if (!tokens) FAIL();
    PyObject* texts[] = {c.questionMark, c.plus, c.hash};
    for (Py_ssize_t i = 0; i < 3; ++i) {
        Py_INCREF(texts[i]);
        PyList_SET_ITEM(tokens.get(), i, texts[i]);
    }
    if (runtime::setGlobal(c.wildcardTokens, tokens.get()) < 0) FAIL();

    Ref module = getGlobal(c.htmlParserModule);
    if (!module) FAIL();
    Ref parserClass = getAttr(module.get(), c.htmlParserModule);
    if (!parserClass) FAIL();
    Ref parser = call0(parserClass.get());
    if (!parser || runtime::setGlobal(c.htmlParser, parser.get()) < 0) FAIL();

    if (runtime::bindFunction(&kConvertToPatternTreeDef, c.database, c.convertToPatternTree) < 0) {
        FAIL();
    }
    if (runtime::bindFunction(&kConvertExpressionsDef, c.database, c.convertExpressions) < 0) {
        FAIL();
    }
    Ref test = Ref::steal(PyDict_New());
    if (!test || runtime::setGlobal(c.test, test.get()) < 0) FAIL();
    return 0;
}

#undef FAIL

const runtime::ModuleDefinition kDefinition = {
    "database", kModuleDoc,  kModuleMethods, kStrings, std::size(kStrings),
    &kInitSite, &kClassSite, makeConstants,  nullptr,  loadStatements};

}  // namespace

}  // namespace velmora::database

VELMORA_INIT_ENTRY initdatabase() { velmora::runtime::loadModule(velmora::database::kDefinition); }
