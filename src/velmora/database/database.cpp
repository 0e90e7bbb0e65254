// velmora.database: turns a record of the math equation database into a
// pattern tree.
//
// convertToPatternTree builds the root node from the record and hands the
// record's expressions to the module global _convertExpressions, which makes
// one child node per expression record and descends into XML content by
// calling that global again. Globals are looked up at every use, so Python
// code can rebind them; the PatternTree class is the one bound at load.
#include <Python.h>

#include "velmora/runtime/attributes.h"
#include "velmora/runtime/calls.h"
#include "velmora/runtime/construct.h"
#include "velmora/runtime/conversion.h"
#include "velmora/runtime/function.h"
#include "velmora/runtime/globals.h"
#include "velmora/runtime/iteration.h"
#include "velmora/runtime/load.h"
#include "velmora/runtime/names.h"
#include "velmora/runtime/oldstyle.h"
#include "velmora/runtime/ref.h"
#include "velmora/runtime/state.h"
#include "velmora/runtime/subscript.h"
#include "velmora/runtime/traceback.h"
#include "velmora/runtime/truth.h"

namespace velmora::database {

namespace {

using runtime::call0;
using runtime::failedAt;
using runtime::getAttr;
using runtime::getGlobal;
using runtime::getItem;
using runtime::Ref;
using runtime::state;

// Where the failures of each function show; of the load, with no function.
constexpr runtime::ModuleSource kSource = {"database", "database.cpp",
                                           "src/velmora/database/database.cpp"};

// The module's constant strings; the attributes that the functions store on
// the nodes are prepared class attributes (see runtime/names.h).
#define DATABASE_NAMES(IDENTIFIER, TEXT, ATTRIBUTE) \
    ATTRIBUTE(attributes, patternTreeType)          \
    ATTRIBUTE(categories, patternTreeType)          \
    IDENTIFIER(children)                            \
    IDENTIFIER(expression)                          \
    IDENTIFIER(expressions)                         \
    IDENTIFIER(htmlParser)                          \
    IDENTIFIER(HTMLParser)                          \
    IDENTIFIER(literal)                             \
    IDENTIFIER(name)                                \
    IDENTIFIER(os)                                  \
    ATTRIBUTE(output, patternTreeType)              \
    ATTRIBUTE(type, patternTreeType)                \
    IDENTIFIER(unescape)                            \
    IDENTIFIER(value)                               \
    IDENTIFIER(variable)                            \
    IDENTIFIER(WILDCARD_TOKENS)                     \
    IDENTIFIER(xml)                                 \
    TEXT(questionMark, "?")                         \
    TEXT(plus, "+")                                 \
    TEXT(hash, "#")                                 \
    TEXT(categoriesText, "<categories>")
VELMORA_NAMES(DATABASE_NAMES);

// The prepared constants, made at load after the strings.
struct Constants {
    PyObject* one;
    PyObject* minusOne;
    PyObject* innerSlice;  // [1:-1]
};
// Static storage starts all three pointers as null, which is how makeConstants tells what still
// has to be made.
Constants g_constants;

// Declared here: its row comes before the conversion of XML content, which
// calls it through its global.
int convertExpressions(PyObject*, PyObject*) noexcept;

// _convertExpressions (runtime/function.h), bound by the load to the module
// global of its name.
constexpr runtime::Function<convertExpressions> kConvertExpressions = {
    kSource.site("_convertExpressions"),
    runtime::Binding::late,
    runtime::Convention::keywords,
    {{"tree", "expressions"}, 2},
    nullptr,
    __LINE__};

// Node kinds stored in a node's `type`.
enum NodeKind : long { kVariable = 0, kCategories = 1, kXml = 2, kLiteral = 3, kWildcard = 4 };

// Stores the kind as a Python int, so an XML node gets type 2. It returns a plain -1 on failure
// and leaves it to the caller to note the line.
int setKind(PyObject* node, NodeKind kind) noexcept {
    Ref number = Ref::steal(PyInt_FromLong(kind));
    if (!number) return -1;
    return runtime::setAttr(node, g_attributes.type, number.get());
}

// PatternTree(value) or PatternTree(value, parent), with the class bound at
// load.
Ref newPatternTree(PyObject* value, PyObject* parent) noexcept {
    PyTypeObject* type = state().patternTreeType;
    if (runtime::requireType(type) < 0) return {};
    // Without a parent the tuple has one item, so the constructor applies its own default; a null
    // must not reach PyTuple_Pack as an item. With a parent, passing it here is the only link made
    // between the two nodes: no function below adds the new node to the parent's children itself.
    Ref args =
        Ref::steal(parent == nullptr ? PyTuple_Pack(1, value) : PyTuple_Pack(2, value, parent));
    if (!args) return {};
    return runtime::construct(type, args.get());
}

// 1 when the record's "type" equals `kind`, 0 when not, -1 on error. The
// item is read anew for every kind tested.
int isKind(PyObject* record, PyObject* kind) noexcept {
    Ref type = getItem(record, g_names.type);
    if (!type) return -1;
    return runtime::richEquals(type.get(), kind, Py_EQ);
}

// htmlParser.unescape, with the global and the method looked up anew, for a
// call with the text. 0, or -1.
int unescapeMethod(runtime::LookedUpMethod& unescape) noexcept {
    // Only the lookup happens here, not the call, so that callers can fetch the method first and
    // the text afterwards.
    Ref parser = getGlobal(g_names.htmlParser);
    if (!parser) return -1;
    return runtime::lookUpMethod(parser.get(), g_names.unescape, unescape);
}

// ---------------------------------------------------------------------------
// _convertExpressions

// Decodes each attribute record into the XML node's `attributes`.
int convertAttribute(PyObject* node, PyObject* attribute) noexcept {
    runtime::LookedUpMethod unescape;
    // The method is looked up before the value is read, because Python evaluates a callee before
    // its arguments. If both would fail, the lookup's error is the one reported.
    if (unescapeMethod(unescape) < 0) return failedAt(__LINE__);
    Ref encoded = getItem(attribute, g_names.value);
    if (!encoded) return failedAt(__LINE__);
    Ref decoded = runtime::callLookedUp(unescape, encoded.get());
    if (!decoded) return failedAt(__LINE__);
    // The decoded text is ready before the container and then the key are read, the order of the
    // Python statement attributes[name] = decoded. The dict is the one convertXml put on the node,
    // so that step has to come first.
    Ref attributes = getAttr(node, g_attributes.attributes);
    if (!attributes) return failedAt(__LINE__);
    Ref name = getItem(attribute, g_names.name);
    if (!name) return failedAt(__LINE__);
    // A record with the name "form" and the value "a&amp;b" stores "a&b" under "form". If two
    // records share a name, the later one replaces the earlier.
    if (PyObject_SetItem(attributes.get(), name.get(), decoded.get()) < 0) {
        return failedAt(__LINE__);
    }
    return 0;
}

int convertXml(PyObject* tree, PyObject* record) noexcept {
    Ref value = getItem(record, g_names.value);
    if (!value) return failedAt(__LINE__);
    Ref node = newPatternTree(value.get(), tree);
    if (!node) return failedAt(__LINE__);
    if (setKind(node.get(), kXml) < 0) return failedAt(__LINE__);
    Ref attributes = Ref::steal(PyDict_New());
    if (!attributes) return failedAt(__LINE__);
    if (runtime::setAttr(node.get(), g_attributes.attributes, attributes.get()) < 0) {
        return failedAt(__LINE__);
    }

    // "attributes" is read twice, for its length and again for the walk, and
    // nothing is kept between the two reads: a record may be any mapping, and
    // one that answers each read anew (fails, or gives another list, the
    // second time) sees both reads, as the calling application's code may
    // rely on. Not a read to save.
    Ref records = getItem(record, g_names.attributes);
    if (!records) return failedAt(__LINE__);
    const Py_ssize_t count = PyObject_Length(records.get());
    if (count < 0) return failedAt(__LINE__);
    if (count > 0) {
        records = getItem(record, g_names.attributes);
        if (!records) return failedAt(__LINE__);
        PyObject* target = node.get();
        if (runtime::forEach(records.get(), [target](PyObject* attribute) noexcept {
                return convertAttribute(target, attribute);
            }) < 0) {
            return failedAt(__LINE__);
        }
    }

    Ref convert = getGlobal(runtime::globalName<kConvertExpressions>());
    if (!convert) return failedAt(__LINE__);
    Ref children = getItem(record, g_names.children);
    if (!children) return failedAt(__LINE__);
    // convert(node, children), its result dropped.
    if (runtime::callGlobal<kConvertExpressions>(convert.get(), node.get(), children.get()) < 0) {
        return failedAt(__LINE__);
    }
    return 0;
}

// "value" is read anew for each use, never kept: once for the wildcard test,
// then again for the node (a wildcard) or for the decoding (a literal). A
// record may be any mapping, and one that answers each read anew sees every
// read, as the calling application's code may rely on. Not reads to save.
int convertLiteral(PyObject* tree, PyObject* record) noexcept {
    Ref value = getItem(record, g_names.value);
    if (!value) return failedAt(__LINE__);
    Ref tokens = getGlobal(g_names.WILDCARD_TOKENS);
    if (!tokens) return failedAt(__LINE__);
    // The test uses the raw value, with its delimiters still on. A bare + equals a token and
    // becomes a wildcard, while '+' in quotes is three characters long, equals none of the loaded
    // tokens, and becomes the literal +.
    const int wildcard = runtime::contains(tokens.get(), value.get());
    if (wildcard < 0) return failedAt(__LINE__);
    if (wildcard) {
        value = getItem(record, g_names.value);
        if (!value) return failedAt(__LINE__);
        // A wildcard keeps its value as it stands, neither cut nor decoded.
        Ref node = newPatternTree(value.get(), tree);
        if (!node) return failedAt(__LINE__);
        if (setKind(node.get(), kWildcard) < 0) return failedAt(__LINE__);
        return 0;
    }
    runtime::LookedUpMethod unescape;
    if (unescapeMethod(unescape) < 0) return failedAt(__LINE__);
    value = getItem(record, g_names.value);
    if (!value) return failedAt(__LINE__);
    // The delimiting characters go before decoding, so they are never decoded.
    Ref inner = runtime::sliceRead(value.get(), 1, -1, g_constants.innerSlice);
    if (!inner) return failedAt(__LINE__);
    // For the value '&lt;' in quotes, six characters, the slice leaves &lt; and decoding gives <.
    // A value of two characters or fewer leaves an empty text, since slicing does not fail on
    // short strings.
    Ref decoded = runtime::callLookedUp(unescape, inner.get());
    if (!decoded) return failedAt(__LINE__);
    Ref node = newPatternTree(decoded.get(), tree);
    if (!node) return failedAt(__LINE__);
    if (setKind(node.get(), kLiteral) < 0) return failedAt(__LINE__);
    return 0;
}

// One expression entry: the node of its record's kind, or nothing for a kind
// that none of the four names.
int convertEntry(PyObject* tree, PyObject* entry) noexcept {
    Ref record = getItem(entry, g_names.expression);
    if (!record) return failedAt(__LINE__);

    int is = isKind(record.get(), g_names.variable);
    // The error test must come before the truth test, because -1 would also count as true. The
    // same holds for the three tests below. They run in a fixed order, so a literal record has its
    // type read four times.
    if (is < 0) return failedAt(__LINE__);
    if (is) {
        Ref value = getItem(record.get(), g_names.value);
        if (!value) return failedAt(__LINE__);
        Ref node = newPatternTree(value.get(), tree);
        if (!node) return failedAt(__LINE__);
        if (setKind(node.get(), kVariable) < 0) return failedAt(__LINE__);
        return 0;
    }
    is = isKind(record.get(), g_names.categories);
    if (is < 0) return failedAt(__LINE__);
    if (is) {
        // The node's own value is a fixed text; what the record holds under "value" goes into the
        // categories attribute instead.
        Ref node = newPatternTree(g_names.categoriesText, tree);
        if (!node) return failedAt(__LINE__);
        if (setKind(node.get(), kCategories) < 0) return failedAt(__LINE__);
        Ref value = getItem(record.get(), g_names.value);
        if (!value) return failedAt(__LINE__);
        if (runtime::setAttr(node.get(), g_attributes.categories, value.get()) < 0) {
            return failedAt(__LINE__);
        }
        return 0;
    }
    is = isKind(record.get(), g_names.xml);
    if (is < 0) return failedAt(__LINE__);
    // convertXml has already noted the line of its failure, so its result is passed on unchanged.
    if (is) return convertXml(tree, record.get());
    is = isKind(record.get(), g_names.literal);
    if (is < 0) return failedAt(__LINE__);
    if (is) return convertLiteral(tree, record.get());
    return 0;
}

// The body of _convertExpressions: 0, or -1.
int convertExpressions(PyObject* tree, PyObject* expressions) noexcept {
    // Children are made in the order of the entries. The first -1 stops the loop, leaving the
    // nodes made so far on the tree; an empty iterable adds nothing and succeeds.
    if (runtime::forEach(expressions, [tree](PyObject* entry) noexcept {
            return convertEntry(tree, entry);
        }) < 0) {
        return failedAt(__LINE__);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// convertToPatternTree

Ref convertToPatternTree(PyObject* record) noexcept {
    Ref expressions = getItem(record, g_names.expressions);
    if (!expressions) return failedAt(__LINE__);
    Ref variable = getItem(record, g_names.variable);
    if (!variable) return failedAt(__LINE__);
    Ref value = getItem(variable.get(), g_names.value);
    if (!value) return failedAt(__LINE__);
    Ref root = newPatternTree(value.get(), nullptr);
    if (!root) return failedAt(__LINE__);
    if (setKind(root.get(), kVariable) < 0) return failedAt(__LINE__);

    const int hasCategories = PySequence_Contains(record, g_names.categories);
    if (hasCategories < 0) return failedAt(__LINE__);
    if (hasCategories) {
        Ref categories = getItem(record, g_names.categories);
        if (!categories) return failedAt(__LINE__);
        Ref categoriesValue = getItem(categories.get(), g_names.value);
        if (!categoriesValue) return failedAt(__LINE__);
        if (runtime::setAttr(root.get(), g_attributes.categories, categoriesValue.get()) < 0) {
            return failedAt(__LINE__);
        }
    }

    Ref output = getItem(record, g_names.output);
    if (!output) return failedAt(__LINE__);
    // What unicode(output) gives, without building an argument tuple.
    Ref text = Ref::steal(PyObject_Unicode(output.get()));
    if (!text) return failedAt(__LINE__);
    if (runtime::setAttr(root.get(), g_attributes.output, text.get()) < 0) {
        return failedAt(__LINE__);
    }

    Ref convert = getGlobal(runtime::globalName<kConvertExpressions>());
    if (!convert) return failedAt(__LINE__);
    if (runtime::callGlobal<kConvertExpressions>(convert.get(), root.get(), expressions.get()) <
        0) {
        return failedAt(__LINE__);
    }
    return root;
}

// convertToPatternTree (runtime/function.h), bound by the load to the module
// global of its name.
constexpr char kConvertToPatternTreeDoc[] =
    "\n\tConverts a pattern in a database into a PatternTree \n\t";
constexpr runtime::Function<convertToPatternTree> kConvertToPatternTree = {
    kSource.site("convertToPatternTree"),
    runtime::Binding::late,
    runtime::Convention::oneArgument,  // the interpreter checks its one argument
    {},                                // no names: the interpreter passes its one argument
    kConvertToPatternTreeDoc,
    __LINE__};

// ---------------------------------------------------------------------------
// The module

constexpr char kModuleDoc[] =
    "\n"
    "Provides a parser to parse the math equation database used to get the correct\n"
    "speech output for given MathML patterns. This only creates a parse tree from\n"
    "the database. It does not handle conversion between MathML structures to \n"
    "structures used in the database.\n"
    "\n"
    "Author: The velmora developers\n";

int makeConstants() noexcept {
    Constants& c = g_constants;
    // Each pointer is tested before it is filled, so running this again keeps what exists and,
    // after a failure, makes only what is still missing. The references are held for good.
    if (c.one == nullptr && (c.one = PyInt_FromLong(1)) == nullptr) return failedAt(__LINE__);
    if (c.minusOne == nullptr && (c.minusOne = PyInt_FromLong(-1)) == nullptr) {
        return failedAt(__LINE__);
    }
    // The two bounds must exist before the slice is built from them. The null step stands for
    // None.
    if (c.innerSlice == nullptr &&
        (c.innerSlice = PySlice_New(c.one, c.minusOne, nullptr)) == nullptr) {
        return failedAt(__LINE__);
    }
    return 0;
}

int loadStatements() noexcept {
    if (runtime::importGlobal(g_names.os) < 0) return failedAt(__LINE__);
    if (runtime::importGlobal(g_names.HTMLParser) < 0) return failedAt(__LINE__);

    Ref tokens = Ref::steal(PyList_New(3));
    if (!tokens) return failedAt(__LINE__);
    PyObject* texts[] = {g_names.questionMark, g_names.plus, g_names.hash};
    for (Py_ssize_t i = 0; i < 3; ++i) {
        // PyList_SET_ITEM takes over a reference, so each string gets an extra one first and
        // g_names keeps its own. All three slots of the new list are filled before Python code can
        // see it.
        Py_INCREF(texts[i]);
        PyList_SET_ITEM(tokens.get(), i, texts[i]);
    }
    // convertLiteral looks this list up at each use, so changing or rebinding it from Python
    // changes which values count as wildcards.
    if (runtime::setGlobal(g_names.WILDCARD_TOKENS, tokens.get()) < 0) {
        return failedAt(__LINE__);
    }

    // The module HTMLParser and its class of the same name.
    Ref module = getGlobal(g_names.HTMLParser);
    if (!module) return failedAt(__LINE__);
    Ref parserClass = getAttr(module.get(), g_names.HTMLParser);
    if (!parserClass) return failedAt(__LINE__);
    // One parser instance is made at load and shared by all later unescape calls through the
    // global htmlParser.
    Ref parser = call0(parserClass.get());
    // setGlobal is reached only with a parser in hand, because the null test comes first.
    if (!parser || runtime::setGlobal(g_names.htmlParser, parser.get()) < 0) {
        return failedAt(__LINE__);
    }
    return 0;
}

constexpr runtime::ModuleDefinition kDefinition = {
    kSource, kModuleDoc,    runtime::functionTable<kConvertToPatternTree, kConvertExpressions>,
    kNames,  makeConstants, loadStatements};

}  // namespace

}  // namespace velmora::database

VELMORA_INIT_ENTRY initdatabase() { velmora::runtime::loadModule(velmora::database::kDefinition); }
