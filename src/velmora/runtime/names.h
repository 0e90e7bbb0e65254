// A module's constant strings, each name written once.
//
// A module lists its strings in one X-macro,
// `#define MODULE_NAMES(IDENTIFIER, TEXT, ATTRIBUTE)`, of rows
//
//     IDENTIFIER(name)              the interned string "name": a name of an
//                                   attribute, mapping key, global or module
//     TEXT(member, "text")          the plain byte string "text"
//     ATTRIBUTE(name, classMember)  an identifier that also names an attribute
//                                   of the class that loading binds in that
//                                   member of the runtime state, prepared
//                                   once the classes are bound
//
// and makes from it, in its own namespace, with VELMORA_NAMES(MODULE_NAMES):
// struct Names (a string member per row) and its object g_names; struct
// ClassAttributes (a ClassAttribute per ATTRIBUTE row) and its object
// g_attributes; kNameTable, the rows that loading makes the strings from, in
// order; kClassAttributeTable, the rows that loading prepares; and kNames,
// the two for the module's definition (load.h).
#pragma once

#include <Python.h>

#include <cstddef>

#include "velmora/runtime/fastpaths.h"

namespace velmora::runtime {

// The rows of a static table.
template <typename Row>
struct Table {
    const Row* rows = nullptr;
    std::size_t count = 0;

    constexpr Table() noexcept = default;
    template <std::size_t N>
    constexpr Table(const Row (&table)[N]) noexcept
        : rows(table), count(N) {}  // NOLINT: a table is one

    const Row* begin() const noexcept { return rows; }
    const Row* end() const noexcept { return rows + count; }
};

// One text of a module's string table, made at load into `*slot`.
// Identifiers are interned; other texts are plain byte strings.
struct ConstantString {
    PyObject** slot;
    const char* text;
    bool identifier;
};

// The two tables that VELMORA_NAMES makes, as the load takes them.
struct ModuleNames {
    Table<ConstantString> strings;
    // Prepared once the classes are bound. What cannot be prepared is looked
    // up at each use.
    Table<PreparedAttribute> classAttributes;
};

}  // namespace velmora::runtime

#define VELMORA_NAMES(LIST)                                                              \
    struct Names {                                                                       \
        LIST(VELMORA_NAME_MEMBER_, VELMORA_TEXT_MEMBER_, VELMORA_ATTRIBUTE_NAME_MEMBER_) \
    };                                                                                   \
    Names g_names;                                                                       \
    struct ClassAttributes {                                                             \
        LIST(VELMORA_NO_NAME_, VELMORA_NO_TEXT_, VELMORA_ATTRIBUTE_MEMBER_)              \
    };                                                                                   \
    ClassAttributes g_attributes;                                                        \
    constexpr ::velmora::runtime::ConstantString kNameTable[] = {                        \
        LIST(VELMORA_NAME_ROW_, VELMORA_TEXT_ROW_, VELMORA_ATTRIBUTE_NAME_ROW_)};        \
    constexpr ::velmora::runtime::PreparedAttribute kClassAttributeTable[] = {           \
        LIST(VELMORA_NO_NAME_, VELMORA_NO_TEXT_, VELMORA_ATTRIBUTE_ROW_)};               \
    constexpr ::velmora::runtime::ModuleNames kNames = {kNameTable, kClassAttributeTable}

// Its pieces.
#define VELMORA_NAME_MEMBER_(name) PyObject* name = nullptr;
#define VELMORA_TEXT_MEMBER_(member, text) PyObject* member = nullptr;
#define VELMORA_ATTRIBUTE_NAME_MEMBER_(name, classMember) PyObject* name = nullptr;
#define VELMORA_NAME_ROW_(name) {&g_names.name, #name, true},
#define VELMORA_TEXT_ROW_(member, text) {&g_names.member, text, false},
#define VELMORA_ATTRIBUTE_NAME_ROW_(name, classMember) {&g_names.name, #name, true},
#define VELMORA_NO_NAME_(name)
#define VELMORA_NO_TEXT_(member, text)
#define VELMORA_ATTRIBUTE_MEMBER_(name, classMember) \
    ::velmora::runtime::ClassAttribute name = ::velmora::runtime::classAttribute(&g_names.name);
#define VELMORA_ATTRIBUTE_ROW_(name, classMember) \
    {&g_attributes.name, &::velmora::runtime::RuntimeState::classMember},
