/*
 * Holds a table of expected module members and checks each row against what a host has registered.
 * The `kind` of a row decides where it is looked up and what its `detail` is compared with:
 * classes come through the host, enumerations and interfaces through the registry, and module
 * members from the module definition itself. A wrong value is reported and the check goes on,
 * while a missing definition ends the whole check, since the ASSERT macros return from the
 * function. The table is a selection for enumeration members and interface methods, so fixed
 * counts cover those without a row.
 */
#pragma once

// What module RI20 registers, as rows that tests of either host look up by
// name through the host's registry.

#include "ravik/rvk/Host.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvtest {

// One expected member. The text fields point to string literals, which live as long as the
// program, so rows can be copied freely.
struct RI20Member {
    // The shared kinds are checked in the same branch as their plain partners: SharedMethod picks
    // another list, and SharedProperty expects another flag value.
    enum Kind { Class, Method, SharedMethod, Property, SharedProperty, Constant, ModuleMethod, ModuleProperty, EnumMember, InterfaceMethod, Event };
    Kind kind;
    // Class rows leave this empty as well and carry their qualified name in `name`.
    char const* owner; // qualified class, enumeration or interface; empty for module members
    // ModuleMethod and InterfaceMethod rows are matched by `detail` alone; there the name serves
    // only to label a failure.
    char const* name;
    // Class: super class; Method/ModuleMethod/InterfaceMethod/Event: declaration;
    // Property: type; Constant and EnumMember: the value as text.
    char const* detail;
};

// The table is built on the first call and then shared by all callers, so the reference stays
// valid until the program ends.
inline std::vector<RI20Member> const& ri20Members()
{
    using M = RI20Member;
    // Each row is looked up by itself, so their order is free. For example, the row Property,
    // "RI20.Obj", "UID", "UInt32" expects the class RI20.Obj to have a property UID of type
    // UInt32.
    static std::vector<RI20Member> const rows{
        {M::Class, "", "RI20.Value", "RI20.Obj"},
        {M::Class, "", "RI20.FunctionData", ""},
        {M::Class, "", "RI20.QVSys", "RI20.Driver"},
        {M::Class, "", "RI20.Obj", ""},
        {M::Class, "", "RI20.Driver", "RI20.Value"},
        {M::Class, "", "RI20.Message", "RI20.Value"},
        {M::Class, "", "RI20.SuperDriver", "RI20.Driver"},
        {M::Class, "", "RI20.Macro", "RI20.Value"},
        {M::Class, "", "RI20.QVEvent", "RI20.Value"},
        {M::Class, "", "RI20.USBPort", ""},
        {M::Class, "", "RI20.HTTPClient", "URLConnection"},
        {M::Class, "", "RI20.RavikObject", "RI20.Value"},
        {M::Method, "RI20.USBPort", "getDriver", "getDriver() as RI20.Driver"},
        {M::Method, "RI20.USBPort", "Init", "Init(fromFile as RI20.Driver=nil)"},
        {M::Method, "RI20.USBPort", "Enable", "Enable(fromPlugin as Boolean = false) as RI20.Value"},
        {M::Method, "RI20.USBPort", "SendObject", "SendObject(obj as RI20.Obj,receiver as String)"},
        {M::Method, "RI20.HTTPClient", "Name", "Name() as String"},
        {M::Method, "RI20.HTTPClient", "Update", "Update(fromPlugin as Boolean = false) as RI20.Value"},
        {M::Property, "RI20.Obj", "UID", "UInt32"},
        {M::Property, "RI20.Value", "Type", "RI20.VType"},
        {M::Property, "RI20.Value", "Val", "Variant"},
        {M::Method, "RI20.Value", "Operator_Subscript", "Operator_Subscript(sub as Variant) as RI20.Value"},
        {M::Method, "RI20.Value", "ExecuteWith", "ExecuteWith(immediate as Boolean, vars as RI20.Value) as RI20.Value"},
        {M::Method, "RI20.Value", "Execute", "Execute(immediate as Boolean, ParamArray vars as RI20.Value) as RI20.Value"},
        {M::Method, "RI20.Value", "keys", "Keys() as String()"},
        {M::Method, "RI20.Value", "Compile", "Compile() as RI20.Value"},
        {M::Method, "RI20.Value", "TypeString", "TypeString() as String"},
        {M::Method, "RI20.Value", "IsMacroElement", "IsMacroElement() as Boolean"},
        {M::Method, "RI20.Value", "setText", "setText(text as String)"},
        {M::SharedMethod, "RI20.Value", "StaticFunction", "StaticFunction(addr as Ptr, params as String) as RI20.Value"},
        {M::SharedMethod, "RI20.Value", "ObjFunction",
         "ObjFunction(parent as Object, funcName as String, params as String) as RI20.Value"},
        {M::SharedMethod, "RI20.Value", "Error", "Error(number as Integer, description as String) as RI20.Value"},
        {M::SharedMethod, "RI20.Value", "OK", "OK() as RI20.Value"},
        {M::Property, "RI20.FunctionData", "Address", "Ptr"},
        {M::Property, "RI20.FunctionData", "Params", "String"},
        {M::Property, "RI20.FunctionData", "Caller", "Object"},
        {M::Property, "RI20.Message", "ID", "UInt32"},
        {M::Property, "RI20.Message", "isResponse", "Boolean"},
        {M::Property, "RI20.Message", "CombinedSender", "String"},
        {M::Property, "RI20.Message", "CombinedReceiver", "String"},
        {M::Property, "RI20.Macro", "hasOriginal", "Boolean"},
        {M::Property, "RI20.Macro", "keepInMem", "Boolean"},
        {M::Property, "RI20.Macro", "Parameters", "String"},
        {M::Constant, "RI20.QVEvent", "EQUAL", "0"},
        {M::Constant, "RI20.QVEvent", "WHILEEQUALBELOW", "7"},
        {M::Constant, "RI20.QVEvent", "TIMER", "11"},
        {M::Method, "RI20.RavikObject", "Constructor", "Constructor(obj as Object)"},
        {M::Property, "RI20.QVSys", "DataLocation", "FolderItem"},
        {M::Property, "RI20.QVSys", "MessageTimer", "Timer"},
        {M::Method, "RI20.QVSys", "Init", "Init(fromFile as RI20.Driver = nil)"},
        {M::Method, "RI20.QVSys", "PerformAction", "PerformAction()"},
        {M::Method, "RI20.QVSys", "SendMessageTo",
         "SendMessageTo(qvm as RI20.Message,user as String,project as String,device as String) as UInt32"},
        {M::Method, "RI20.QVSys", "AddDriver", "AddDriver(qvd as RI20.DriverInterface,name as String)"},
        {M::Method, "RI20.QVSys", "GetConnectionData", "GetConnectionData() as Dictionary"},
        {M::Event, "RI20.QVSys", "MessageReceived", "MessageReceived(qvm as RI20.Message)"},
        {M::Event, "RI20.QVSys", "requestDriverInstance",
         "requestDriverInstance(uid as UInt32,name as String) as RI20.DriverInterface"},
        {M::Event, "RI20.QVSys", "CodeFinished", "CodeFinished(resultNum as UInt16, result as RI20.Value)"},
        {M::Event, "RI20.QVSys", "USBLog", "USBLog(device as String,dat as String)"},
        {M::Method, "RI20.Driver", "getName", "getName() as String"},
        {M::Method, "RI20.SuperDriver", "Constructor", "Constructor(mainClass as RI20.DriverInterface)"},
        {M::Method, "RI20.SuperDriver", "Update", "Update() as RI20.Value"},
        {M::Event, "RI20.SuperDriver", "EventFired", "EventFired(eventName as String)"},
        {M::SharedProperty, "RI20.RavikObject", "TypeInfo", "Ptr"},
        {M::ModuleMethod, "", "getLog", "getLog() as String"},
        {M::ModuleMethod, "", "RegisterDriver", "RegisterDriver(className as String,uid as Integer) as Boolean"},
        {M::ModuleMethod, "", "RestoreSmsg", "RestoreSmsg() as RI20.Value"},
        {M::ModuleProperty, "", "GlobalData", "RI20.Value"},
        {M::EnumMember, "RI20.VType", "V_BOOLEAN", "0"},
        {M::EnumMember, "RI20.VType", "V_STRING", "22"},
        {M::EnumMember, "RI20.VType", "V_SHAREDPVAL", "30"},
        {M::EnumMember, "RI20.VType", "V_SYSOBJECT", "53"},
        {M::EnumMember, "RI20.VType", "V_NONE", "56"},
        {M::InterfaceMethod, "RI20.DriverInterface", "getDriver", "getDriver() as RI20.Driver"},
        {M::InterfaceMethod, "RI20.DriverInterface", "Update", "Update(fromPlugin as Boolean = false) as RI20.Value"},
    };
    return rows;
}

// Looks every row up through the host; one failure per row not found as
// described.
inline void expectEveryMemberFound(rvk::Host const& host)
{
    rvk::ModuleRegistry const& registry = host.modules();
    rvk::ModuleDefinition const* module = registry.module("ri20");
    // Every row needs the class list or members behind this pointer, so a missing module ends the
    // check here. ASSERT_NE returns without a value, which is why this function must return void.
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->version, 13);
    // Equals the number of Class rows in the table. A thirteenth class would fail here even though
    // every row is still found, so a new class needs both a row and a new count.
    EXPECT_EQ(module->classes.size(), 12u);
    for (RI20Member const& row : ri20Members()) {
        // Adds the owner and name to each failure reported in this pass of the loop; without it,
        // failures of different rows would look alike.
        SCOPED_TRACE(std::string(row.owner) + " " + row.name);
        // There is no default branch, so a compiler that warns about unhandled enumerators can
        // point out a new kind without a case.
        switch (row.kind) {
        case RI20Member::Class: {
            rvk::ClassDefinition const* c = host.findClass(row.name);
            ASSERT_NE(c, nullptr);
            // Only the name is compared, so a super class outside the module, such as
            // URLConnection, needs no lookup. An empty detail, as for RI20.Obj, expects an empty
            // name.
            EXPECT_EQ(c->superName, row.detail);
            EXPECT_EQ(c->version, 13);
            // The mask tests a single bit; the other flags may have any value.
            EXPECT_NE(c->flags & 4u, 0u);
            break;
        }
        case RI20Member::Method:
        case RI20Member::SharedMethod: {
            rvk::ClassDefinition const* c = host.findClass(row.owner);
            ASSERT_NE(c, nullptr);
            // One reference for both kinds keeps begin() and end() below on the same list. A
            // shared method registered as a plain one is therefore not found.
            auto const& list = row.kind == RI20Member::Method ? c->methods : c->sharedMethods;
            // The declaration is compared as a whole and not parsed, so spacing counts:
            // "SendObject(obj as RI20.Obj,receiver as String)" has no blank after its comma.
            EXPECT_NE(std::find(list.begin(), list.end(), std::string(row.detail)), list.end());
            // The lookup by name is a check of its own. The row "keys" has the declaration "Keys()
            // as String()", so its two checks use different letter case.
            EXPECT_FALSE(c->findMethod(row.name).empty());
            break;
        }
        case RI20Member::Property:
        case RI20Member::SharedProperty: {
            rvk::ClassDefinition const* c = host.findClass(row.owner);
            ASSERT_NE(c, nullptr);
            rvk::PropertyDefinition const* p = c->findProperty(row.name);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(p->type, row.detail);
            // findProperty serves both kinds, and only this flag tells them apart: it must be true
            // for TypeInfo and false for Val.
            EXPECT_EQ(p->isShared, row.kind == RI20Member::SharedProperty);
            break;
        }
        case RI20Member::Constant: {
            rvk::ClassDefinition const* c = host.findClass(row.owner);
            ASSERT_NE(c, nullptr);
            rvk::ConstantDefinition const* k = c->findConstant(row.name);
            ASSERT_NE(k, nullptr);
            // The table holds values as text, so the number is turned into decimal digits first: 7
            // becomes "7" and matches the row WHILEEQUALBELOW.
            EXPECT_EQ(std::to_string(k->value), row.detail);
            EXPECT_EQ(k->type, "UInt8");
            break;
        }
        case RI20Member::ModuleMethod:
            EXPECT_NE(std::find(module->methods.begin(), module->methods.end(), std::string(row.detail)),
                      module->methods.end());
            break;
        case RI20Member::ModuleProperty: {
            // Must come before the index 0 below, which an empty list would not have. Since only
            // that entry is compared, a second module property needs a lookup by name here as well
            // as a new count.
            ASSERT_EQ(module->properties.size(), 1u);
            EXPECT_EQ(module->properties[0].name, row.name);
            EXPECT_EQ(module->properties[0].type, row.detail);
            EXPECT_FALSE(module->properties[0].canWrite);
            break;
        }
        case RI20Member::EnumMember: {
            // `owner` is the enumeration's qualified name here, and the registry is asked instead
            // of the host.
            rvk::EnumerationDefinition const* e = registry.findEnumeration(row.owner);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->elementType, "UInt8");
            // The table lists only five of these members; the count is what notices one added or
            // dropped among the others.
            EXPECT_EQ(e->members.size(), 57u);
            bool found = false;
            // Name and value must match in the same member. If V_STRING were registered as 21,
            // "21" would differ from the row's "22" and `found` would stay false. Once true, it
            // stays true for the rest of the loop.
            for (auto const& [name, value] : e->members)
                found = found || (name == row.name && std::to_string(value) == row.detail);
            EXPECT_TRUE(found);
            break;
        }
        case RI20Member::Event: {
            rvk::ClassDefinition const* c = host.findClass(row.owner);
            ASSERT_NE(c, nullptr);
            // Compares the full declaration, parameters and result type included, so a changed
            // signature fails as well as a wrong name.
            EXPECT_EQ(c->findEvent(row.name), row.detail);
            break;
        }
        case RI20Member::InterfaceMethod: {
            rvk::InterfaceDefinition const* i = registry.findInterface(row.owner);
            ASSERT_NE(i, nullptr);
            // The table has rows for two of the six methods, so a change among the other four
            // shows up here only if it alters their number.
            EXPECT_EQ(i->methods.size(), 6u);
            EXPECT_NE(std::find(i->methods.begin(), i->methods.end(), std::string(row.detail)), i->methods.end());
            break;
        }
        }
    }
}

} // namespace qvtest
