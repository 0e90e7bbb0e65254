// The runtime's fast paths, in one place: where the modules skip part of the
// interpreter's generic path because the objects at hand tell what that part
// would give. Each is exact: no Python program can tell it from the generic
// path, subclasses, instance attributes, changed classes, replaced globals,
// tracers and the recursion limit included. The guards are below; the
// operations that take a fast path live with their subjects and call its
// guard. Each test named here (suite, case, test) fails without the guard;
// each clause of a guard fails one of them, but for the few that no Python
// program can make matter, which say so where they stand.
//
// clang-format off
// fast path (where)        what it skips                         guard
//   pinned by
// ------------------------ ------------------------------------- --------------------------
// plain binding            matching keywords to parameters       isPlainCall
//   (binding.h)              test_parser TestMatchTest test_binding_rows, test_database
//                            UnicodeWidthTest test_output_and_keywords
// own function             the argument tuple, call protocol and isOwnFunction
//   (function.h)           result of a global that still holds
//                          our own function
//                            test_fastpaths OwnFunctionTest
// namespace search         the generic search of a module        searchWithoutCode
//   (globals.h)            global, and its call when the name
//                          is at home
//                            test_parser TransformTest test_namespace_with_a_key_that_runs_code,
//                            test_fastpaths NamespaceSearchTest
// prepared method          attribute lookup and bound method of  preparedMethod
//   (attributes.h)         a method of a bound class             (isPreparedFor, lacksEntry)
//                            test_parser TransformTest
//                            test_instance_attributes_come_before_methods, test_prepared
//                            ChangedClassTest test_subclass_given_the_tag_of_the_bound_class,
//                            test_class_changed_by_c_code, test_heap_class_given_its_old_tag_back,
//                            test_bound_classes_whose_attributes_the_modules_cannot_take_straight_away
// method without binding   the bound method of a built-in method plainMethod
//   (attributes.cpp)       that generic lookup finds
//                            test_fastpaths MethodWithoutBindingTest, test_parser TestMatchTest
//                            test_instance_dictionary_searched_as_the_interpreter_searches_it
// get-set access           attribute lookup or assignment of a   preparedGetter,
//   (attributes.h)         get-set descriptor of a bound class   preparedSetter
//                            test_prepared ChangedClassTest test_class_changed_by_c_code,
//                            test_bound_classes_whose_attributes_the_modules_cannot_take_straight_away
// getter by name           the generic attribute lookup of a     lookedUpGetter
//   (attributes.cpp)       get-set descriptor, down to its getter
//                            test_fastpaths GetterByNameTest, test_prepared
//                            GenericMatchResultTest test_class_changed_by_c_code
// attribute slot           PyObject_GetAttr's checks of an       readsThroughSlot
//   (attributes.h)         interned name
//                            test_fastpaths AttributeSlotTest
// class call               type_call's dispatch                  callsSlotsDirectly
//   (construct.cpp)          test_prepared ChangedClassTest test_heap_class
// None comparison          the rich comparison with None         comparesWithNoneByIdentity
//   (truth.h)                test_fastpaths NoneComparisonTest, test_prepared ChangedClassTest
//                            test_heap_class_given_a_comparison_after_the_load
// text comparison          decoding and the rich comparison of   textEquality
//   (truth.cpp)            exact byte and unicode strings, and
//                          of None with an exact byte string
//                            test_database ComparisonTest test_byte_string_that_ascii_cannot_decode,
//                            test_default_encoding_other_than_ascii, test_fastpaths
//                            TextComparisonTest
// list membership          the membership test's dispatch to an  searchedByIndex
//   (truth.cpp)            exact list
//                            test_fastpaths ListMembershipTest
// sequence walk            the iterator of an exact list or      walksByIndex
//   (iteration.h)          tuple
//                            test_fastpaths SequenceWalkTest
// old-style method         the bound method and argument tuples  functionOfInstance
//   (oldstyle.cpp)         of htmlParser.unescape
//                            test_database UnescapeTest test_where_the_method_is_found
// clang-format on
//
// The recursion levels that a skipped call or comparison would have entered
// are still entered (recursion.h), so each fast path fails at the recursion
// limit where the generic path fails; a comparison's level, entered and left
// at once, asks the interpreter only past the checked limit (test_parser
// TransformTest test_comparison_with_none_at_the_recursion_limit).
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstring>

#include "velmora/runtime/hints.h"
#include "velmora/runtime/ref.h"
#include "velmora/runtime/state.h"

namespace velmora::runtime {

// What the fast paths read is part of the runtime state (FastPaths, state.h).

struct ClassAttribute;

// One class attribute to prepare once the class in `type` is bound.
struct PreparedAttribute {
    ClassAttribute* attribute;
    PyTypeObject* RuntimeState::*type;
};

// The load step that fills the fast paths' caches and prepares the class
// attributes `attributes[0, count)`, once the classes are bound; what it
// cannot find or prepare leaves its fast path unused. What a later load
// finds again stays what it was; the classes are taken anew.
void prepareFastPaths(const PreparedAttribute* attributes, std::size_t count) noexcept;

// ---------------------------------------------------------------------------
// Calls and globals

// A call with no keywords and one positional argument per parameter: every
// value is the argument at its position, as any binding would find.
[[nodiscard]] VELMORA_INLINE bool isPlainCall(PyObject* args, PyObject* kwds,
                                              int parameters) noexcept {
    return kwds == nullptr && PyTuple_GET_SIZE(args) == parameters;
}

// True when `function` is a built-in function made from `method`: a module
// global that still holds one of our own functions, which its caller may
// then run directly. (Whatever object such a function is bound to, our
// entries ignore it.)
[[nodiscard]] VELMORA_INLINE bool isOwnFunction(PyObject* function,
                                                const PyMethodDef* method) noexcept {
    return PyCFunction_Check(function) &&
           reinterpret_cast<PyCFunctionObject*>(function)->m_ml == method;
}

// Searches the dictionary `dictionary` for the interned name `name` when
// that runs no Python code: it is empty, or it is an exact dictionary that
// has only ever held exact byte-string keys, whose search compares keys by
// identity and bytes. True, with the entry's value (borrowed) or null in
// `value`; false when the search could run Python code, which the caller
// then makes the long way, holding the dictionary.
[[nodiscard]] VELMORA_INLINE bool searchWithoutCode(PyObject* dictionary, PyObject* name,
                                                    PyObject*& value) noexcept {
    value = nullptr;
    // No Python program can make the next three matter: every dictionary
    // searched here is a dict (the check keeps anything else from being read
    // as one), the interpreter searches a subclass's table as it searches a
    // dict's, and an interned name always has its hash.
    if (!PyDict_Check(dictionary)) return false;
    auto* table = reinterpret_cast<PyDictObject*>(dictionary);
    if (table->ma_used == 0) return true;
    if (!PyDict_CheckExact(dictionary) || table->ma_lookup != state().fastPaths.stringKeysLookup) {
        return false;
    }
    const long hash = reinterpret_cast<PyStringObject*>(name)->ob_shash;
    if (hash == -1) return false;
    // The search's own first step: the entry at the name's home slot, when
    // it is empty or holds the name itself.
    const PyDictEntry& home = table->ma_table[static_cast<std::size_t>(hash) & table->ma_mask];
    if (home.me_key == name || home.me_key == nullptr) {
        value = home.me_value;
        return true;
    }
    value = table->ma_lookup(table, name, hash)->me_value;
    return true;
}

// True when the instance dictionary `dictionary` (null when there is none)
// has no entry for the interned name `name`, found without running Python
// code; false when it has the entry or finding out could run Python code.
[[nodiscard]] VELMORA_INLINE bool lacksEntry(PyObject* dictionary, PyObject* name) noexcept {
    if (dictionary == nullptr) return true;
    PyObject* value;
    return searchWithoutCode(dictionary, name, value) && value == nullptr;
}

// ---------------------------------------------------------------------------
// Attributes of the bound classes

// An attribute of a bound class, looked up once after loading: the
// descriptor that a lookup on the class found, and the class's version tag
// then, for a class whose attribute lookup is the generic one.
//
// What guards it. The interpreter takes a class's version tag away whenever
// the class or one of its bases changes, and gives it a new one at its next
// lookup. A class that is not a heap type cannot be changed from Python: its
// dictionary, its bases and its slots are out of reach there, so the
// descriptor can change only by C code that changes the class, which must
// tell the interpreter (PyType_Modified), taking the tag away. For such a
// class the version tag check is all that guards the prepared attribute:
// while the tag is valid and the one of the preparation, the descriptor is
// what a lookup finds. That holds unless the type cache was cleared
// (PyType_ClearCache, which sys._clear_type_cache() calls) between a change
// by C code and the class's next tag: clearing starts the numbering again, so
// a tag is not unique for ever, and the class may get its old tag back. Python
// code can change a heap type, and clear the cache too, so a heap type keeps
// a stronger guard: at each use, the class's attribute lookup must still be
// the generic one and a lookup must still find the prepared descriptor (the
// lookup is the interpreter's cached one; the descriptor is held, so its
// address cannot be another object's).
struct ClassAttribute {
    PyObject* const* name;  // the interned name
    PyTypeObject* type;
    unsigned int version;
    bool heapType;
    PyObject* descriptor;  // owned for the life of the process
    // What the descriptor is, when it is one of these: a built-in method, or
    // a get-set descriptor (a data descriptor) with a getter.
    PyMethodDef* method;
    PyGetSetDef* getset;
    // The calling convention of the method (-1 when there is none) and
    // where the class's instances keep their dictionary, which stay what
    // they are for the life of the class.
    int methodFlags;
    Py_ssize_t dictOffset;
};

// An attribute that nothing has prepared yet.
[[nodiscard]] constexpr ClassAttribute classAttribute(PyObject* const* name) noexcept {
    return {name, nullptr, 0, false, nullptr, nullptr, nullptr, -1, 0};
}

// What a descriptor found on `type` is, when it is one of the two that the
// fast paths call straight away: the built-in method of a method descriptor,
// or the get-set definition of a get-set descriptor with a getter; else null.
[[nodiscard]] PyMethodDef* builtinMethodOf(PyObject* descriptor, PyTypeObject* type) noexcept;
[[nodiscard]] PyGetSetDef* getterOf(PyObject* descriptor, PyTypeObject* type) noexcept;

// Fills `attribute` for `type` when the class takes part in the
// interpreter's attribute cache; otherwise it stays unprepared.
void prepareClassAttribute(ClassAttribute& attribute, PyTypeObject* type) noexcept;

// The stronger guard of a heap type (see ClassAttribute).
[[nodiscard]] bool heapTypeUnchanged(PyTypeObject* type, const ClassAttribute& attribute) noexcept;

// True while `attribute` was prepared for exactly the type of `object` and
// that type has not changed since, as far as its guard tells.
[[nodiscard]] VELMORA_INLINE bool isPreparedFor(PyObject* object,
                                                const ClassAttribute& attribute) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    if (type != attribute.type || !PyType_HasFeature(type, Py_TPFLAGS_VALID_VERSION_TAG) ||
        type->tp_version_tag != attribute.version) {
        return false;
    }
    return !attribute.heapType || heapTypeUnchanged(type, attribute);
}

// The prepared built-in method for self.name when nothing can shadow it: the
// object's instance dictionary, if it has one, has no entry of that name.
// Null sends the call the long way.
[[nodiscard]] VELMORA_INLINE PyMethodDef* preparedMethod(PyObject* self,
                                                         const ClassAttribute& attribute,
                                                         int flags) noexcept {
    if (attribute.methodFlags != flags || !isPreparedFor(self, attribute)) return nullptr;
    const Py_ssize_t offset = attribute.dictOffset;
    if (offset < 0) return nullptr;  // a class of variable size, which no bound class is
    if (offset > 0 &&
        !lacksEntry(*reinterpret_cast<PyObject**>(reinterpret_cast<char*>(self) + offset),
                    *attribute.name)) {
        return nullptr;
    }
    return attribute.method;
}

// What generic attribute lookup gives for self.name when the type's
// attribute of that name is a built-in method with `flags`: the method, or,
// in `shadow`, the instance attribute that comes before it. Null, with
// `shadow` empty, when the lookup could give anything else.
[[nodiscard]] PyMethodDef* plainMethod(PyObject* self, const ClassAttribute& attribute, int flags,
                                       Ref& shadow) noexcept;

// The getter of the prepared get-set descriptor of `object`'s class, a data
// descriptor that comes before any instance attribute, or null.
[[nodiscard]] VELMORA_INLINE PyGetSetDef* preparedGetter(PyObject* object,
                                                         const ClassAttribute& attribute) noexcept {
    return attribute.getset != nullptr && isPreparedFor(object, attribute) ? attribute.getset
                                                                           : nullptr;
}

// The same for a store: the descriptor has a setter and the class's
// attribute assignment is the generic one, which gives it the value.
[[nodiscard]] VELMORA_INLINE PyGetSetDef* preparedSetter(PyObject* object,
                                                         const ClassAttribute& attribute) noexcept {
    PyGetSetDef* getset = preparedGetter(object, attribute);
    return getset != nullptr && getset->set != nullptr &&
                   Py_TYPE(object)->tp_setattro == PyObject_GenericSetAttr
               ? getset
               : nullptr;
}

// The getter that generic attribute lookup calls for object.name: the
// class's lookup is the generic one and what the class has of that name is a
// get-set descriptor with a getter, a data descriptor, which comes before any
// instance attribute. Null when the lookup could give anything else.
[[nodiscard]] inline PyGetSetDef* lookedUpGetter(PyObject* object, PyObject* name) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    if (type->tp_getattro != PyObject_GenericGetAttr) return nullptr;
    return getterOf(_PyType_Lookup(type, name), type);
}

// getattr(object, name) for an interned byte-string name is the call of the
// class's tp_getattro, when it has one: all that PyObject_GetAttr does then.
[[nodiscard]] VELMORA_INLINE getattrofunc readsThroughSlot(PyObject* object) noexcept {
    return Py_TYPE(object)->tp_getattro;
}

// ---------------------------------------------------------------------------
// Classes

// A call of the class `type` that type_call runs as tp_new, then tp_init:
// its metaclass is exactly `type`, and it makes instances. (No bound class
// can be `type` itself or lack tp_new: the load checks their size, and every
// class made in Python has one.)
[[nodiscard]] inline bool callsSlotsDirectly(PyTypeObject* type) noexcept {
    return Py_TYPE(type) == &PyType_Type && type != &PyType_Type && type->tp_new != nullptr;
}

// The old-style instance method that the lookup of `name` on `object` binds:
// the Python function found on its class (nothing of that name in the
// instance dictionary; the class, then its bases, each searched without
// running Python code); null when the lookup would give anything else or
// could run Python code. Names that begin with two underscores are the
// lookup's own business. (The modules look up only "unescape", for which
// that clause cannot matter; nor can the searches without code, since the
// interpreter's lookup would run that code in the same order, nor a base
// that is not a class, which Python cannot give an old-style class.)
[[nodiscard]] PyObject* functionOfInstance(PyObject* object, PyObject* name) noexcept;

// ---------------------------------------------------------------------------
// Comparisons and walks

// True when `object == None` is settled by the interpreter's default
// comparison: the type has no rich or three-way comparison of its own and no
// coercion. (Old-style instances have both comparisons.)
[[nodiscard]] VELMORA_INLINE bool comparesByDefault(PyTypeObject* type) noexcept {
    if (PyType_HasFeature(type, Py_TPFLAGS_HAVE_RICHCOMPARE) && type->tp_richcompare != nullptr) {
        return false;
    }
    if (type->tp_compare != nullptr) return false;
    const PyNumberMethods* number = type->tp_as_number;
    return number == nullptr || number->nb_coerce == nullptr;
}

// True when `object op None` compares by identity: it is None, or an
// instance of the plain comparing class, or of a type that compares by
// default.
[[nodiscard]] VELMORA_INLINE bool comparesWithNoneByIdentity(PyObject* object) noexcept {
    PyTypeObject* type = Py_TYPE(object);
    return object == Py_None || type == state().fastPaths.plainComparingClass ||
           comparesByDefault(type);
}

// True when the byte strings `a` and `b` (of any class) hold the same bytes.
[[nodiscard]] VELMORA_INLINE bool sameBytes(PyObject* a, PyObject* b) noexcept {
    const Py_ssize_t size = PyString_GET_SIZE(a);
    return size == PyString_GET_SIZE(b) &&
           std::memcmp(PyString_AS_STRING(a), PyString_AS_STRING(b), size) == 0;
}

// Whether `a == b` holds for an exact byte string `b`, as the interpreter's
// comparison settles it without running any code of a class or a codec,
// when `a` is an exact unicode or byte string or None: 1 or 0, or -1 when
// it is not settled here. Two byte strings compare by length and bytes; None
// equals no byte string (the default comparison, since neither class
// compares with the other). A unicode string and a byte string of ASCII
// characters compare by length and code units while the default encoding is
// ASCII, which is what decoding the byte string first would give; a byte
// string with other bytes could fail to decode, which the interpreter
// reports with a warning, so it is not settled here.
[[nodiscard]] inline int textEquality(PyObject* a, PyObject* b) noexcept {
    if (!PyString_CheckExact(b)) return -1;
    if (PyString_CheckExact(a)) return sameBytes(a, b);
    if (a == Py_None) return 0;
    if (!PyUnicode_CheckExact(a)) return -1;
    const Py_ssize_t size = PyString_GET_SIZE(b);
    const char* bytes = PyString_AS_STRING(b);
    for (Py_ssize_t i = 0; i < size; ++i) {
        if (static_cast<unsigned char>(bytes[i]) >= 0x80) return -1;
    }
    const char* encoding = PyUnicode_GetDefaultEncoding();
    if (encoding[0] != 'a' || std::strcmp(encoding, "ascii") != 0) return -1;
    if (PyUnicode_GET_SIZE(a) != size) return 0;
    const Py_UNICODE* units = PyUnicode_AS_UNICODE(a);
    for (Py_ssize_t i = 0; i < size; ++i) {
        if (units[i] != static_cast<Py_UNICODE>(bytes[i])) return 0;
    }
    return 1;
}

// `item in container` for an exact list is the list's own search: by index,
// its length read at each step, each element tried by identity first, then
// by the rich comparison of `item` with it.
[[nodiscard]] VELMORA_INLINE bool searchedByIndex(PyObject* container) noexcept {
    return PyList_CheckExact(container);
}

// An exact list or tuple, walked by index with its length read at each step,
// as its iterator walks it.
[[nodiscard]] VELMORA_INLINE bool walksByIndex(PyObject* iterable) noexcept {
    return PyList_CheckExact(iterable) || PyTuple_CheckExact(iterable);
}

}  // namespace velmora::runtime
