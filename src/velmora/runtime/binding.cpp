/*
 * Matches a call's positional and keyword arguments to a fixed parameter list, or fails with an
 * exception set. bindAnyArguments takes the positions first, puts None in the rest, then looks the
 * open names up in the keyword dict. Only if keywords are left over does matchKeywords walk the
 * dict, by identity and then by contents, to bind or report them. argumentTypeTest checks one
 * value on its own.
 */
#include "velmora/runtime/binding.h"

namespace velmora::runtime {

namespace {

void argumentCountError(const char* function, const Parameters& parameters,
                        Py_ssize_t given) noexcept {
    const int total = parameters.total();
    const bool hasOptional = parameters.required < total;
    const bool tooFew = given < parameters.required;
    // With one required parameter out of three, no arguments gives "at least 1" and four give "at
    // most 3"; without optional parameters both limits are the same number.
    const char* bound = !hasOptional ? "exactly" : tooFew ? "at least" : "at most";
    const Py_ssize_t expected = tooFew ? parameters.required : total;
    PyErr_Format(PyExc_TypeError, "%.200s() takes %.8s %zd positional argument%.1s (%zd given)",
                 function, bound, expected, "s", given);
}

// Index of the parameter whose name equals the byte-string or unicode `key`
// among parameters [from, to), or -1; -2 when a comparison failed.
int findByContents(PyObject* const* names, PyObject* key, int from, int to) noexcept {
    for (int i = from; i < to; ++i) {
        PyObject* name = names[i];
        if (PyString_Check(key)) {
            if (sameBytes(key, name)) return i;
        } else {
            const int cmp = PyUnicode_Compare(key, name);
            // A key that sorts before the name also compares as -1, so only a pending exception
            // marks a failed comparison.
            if (cmp == -1 && PyErr_Occurred()) return -2;
            if (cmp == 0) return i;
        }
    }
    return -1;
}

// The text of a keyword for a message: its byte-string form. A unicode key
// that the default encoding cannot convert is shown with backslash escapes,
// so the message never depends on a failed conversion.
Ref keyText(PyObject* key) noexcept {
    if (PyString_Check(key)) return Ref::borrow(key);
    if (Ref text = Ref::steal(PyUnicode_AsEncodedString(key, nullptr, nullptr))) {
        if (PyString_Check(text.get())) return text;
    }
    PyErr_Clear();
    return Ref::steal(PyUnicode_AsUnicodeEscapeString(key));
}

// Binds a keyword's value, held for the call.
void bindKeyword(Arguments& bound, int index, PyObject* value) noexcept {
    bound.held[index] = Ref::borrow(value);
    bound.values[index] = value;
}

int matchKeywords(PyObject* kwds, const char* function, int total, PyObject* const* names,
                  Arguments& bound, Py_ssize_t positional) noexcept {
    const int n = static_cast<int>(positional);
    Py_ssize_t pos = 0;
    PyObject* key;
    PyObject* value;
    while (PyDict_Next(kwds, &pos, &key, &value)) {
        int index = -1;
        // Parameters below n already have a value by position, so the search starts after them; an
        // interned keyword matches by address alone.
        for (int i = n; i < total; ++i) {
            if (key == names[i]) {
                index = i;
                break;
            }
        }
        if (index < 0) {
            if (!PyString_Check(key) && !PyUnicode_Check(key)) {
                PyErr_Format(PyExc_TypeError, "%.200s() keywords must be strings", function);
                return -1;
            }
            // The key is held: a unicode comparison can run Python code.
            Ref heldKey = Ref::borrow(key);
            // PyDict_Next only lends the value, so it needs holding across the same comparison.
            Ref heldValue = Ref::borrow(value);
            index = findByContents(names, key, n, total);
            if (index == -2) return -1;
            if (index < 0) {
                // A keyword that fits no open parameter may name one filled by position: with
                // parameters (a, b), f(1, a=2) has n = 1 and finds `a` at index 0, a repeat.
                const int repeated = findByContents(names, key, 0, n);
                if (repeated == -2) return -1;
                Ref text = keyText(key);
                if (!text) return -1;
                if (repeated >= 0) {
                    PyErr_Format(PyExc_TypeError,
                                 "%s() got multiple values for keyword argument '%s'", function,
                                 PyString_AS_STRING(text.get()));
                } else {
                    PyErr_Format(PyExc_TypeError,
                                 "%.200s() got an unexpected keyword argument '%.200s'", function,
                                 PyString_AS_STRING(text.get()));
                }
                return -1;
            }
            bindKeyword(bound, index, heldValue.get());
            continue;
        }
        bindKeyword(bound, index, value);
    }
    return 0;
}

}  // namespace

int bindAnyArguments(PyObject* args, PyObject* kwds, const char* function,
                     const Parameters& parameters, PyObject* const* names,
                     Arguments& bound) noexcept {
    const int total = parameters.total();
    const Py_ssize_t n = PyTuple_GET_SIZE(args);
    if (kwds == nullptr) {
        if (n < parameters.required || n > total) {
            argumentCountError(function, parameters, n);
            return -1;
        }
    } else if (n > total) {
        argumentCountError(function, parameters, n);
        return -1;
    }
    for (Py_ssize_t i = 0; i < n; ++i) bound.values[i] = PyTuple_GET_ITEM(args, i);
    for (int i = static_cast<int>(n); i < total; ++i) bound.values[i] = Py_None;
    if (kwds == nullptr) return 0;

    Py_ssize_t remaining = PyDict_Size(kwds);
    for (int i = static_cast<int>(n); i < total; ++i) {
        const bool required = i < parameters.required;
        // Optional parameters already hold None, so the lookups can stop once the keywords run
        // out; a required one must still be looked up, to report it missing.
        if (!required && remaining <= 0) break;
        PyObject* value = PyDict_GetItem(kwds, names[i]);
        if (value != nullptr) {
            bindKeyword(bound, i, value);
            --remaining;
        } else if (required) {
            // Everything before i is bound by now, so i serves as the count given: with parameters
            // (a, b, c), two of them required, f(a=1, c=3) stops at i = 1 and reports "at least 2"
            // with 1 given.
            argumentCountError(function, parameters, i);
            return -1;
        }
    }
    // Some key matched no open parameter in the lookups above, so the whole dict is walked to find
    // it.
    if (remaining > 0) return matchKeywords(kwds, function, total, names, bound, n);
    return 0;
}

int argumentTypeTest(PyObject* object, PyTypeObject* type, const char* parameterName) noexcept {
    if (type == nullptr) {
        PyErr_SetString(PyExc_SystemError, "Missing type object");
        return -1;
    }
    // The test reads the object's real type and its bases, not `__class__`, so it runs no Python
    // code.
    if (object == Py_None || PyObject_TypeCheck(object, type)) return 0;
    PyErr_Format(PyExc_TypeError,
                 "Argument '%.200s' has incorrect type (expected %.200s, got %.200s)",
                 parameterName, type->tp_name, Py_TYPE(object)->tp_name);
    return -1;
}

}  // namespace velmora::runtime
