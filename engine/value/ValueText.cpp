// The outward forms of values: the readable text form, the JSON form and the
// splitting of value-tree paths.
#include "engine/value/ValueText.h"

#include "engine/value/ByteCode.h"
#include "engine/value/NumberText.h"
#include "engine/value/PNewValue.h"
#include "engine/value/ProgramSupport.h"
#include "engine/value/StringHelpers.h"
#include "engine/value/Value2.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <locale>
#include <typeinfo>
#include <sstream>

namespace qv2core {
namespace {

void indentTo(std::ostream& stream, unsigned short level)
{
    for (unsigned short i = 0; i < level; ++i)
        stream << '\t';
}

// An element of a container: texts are quoted, everything else printed as is.
void printElement(Register& element, std::ostream& stream, unsigned short level)
{
    if (element.kind() == K_TEXT) {
        stream << '"' << *element.data.text << '"';
        return;
    }
    printRegister(element, stream, level);
}

template <class Map>
void printMap(Map& map, std::ostream& stream, unsigned short level)
{
    stream << "[\n";
    for (auto& [key, element] : map) {
        indentTo(stream, level);
        stream << key << ':';
        printElement(element, stream, static_cast<unsigned short>(level + 1));
        stream << " ,\n";
    }
    indentTo(stream, level);
    stream << ']';
}

template <class Sequence>
void printSequence(Sequence& seq, std::ostream& stream, unsigned short level)
{
    bool first = true;
    for (auto& element : seq) {
        if (!first)
            stream << ',';
        first = false;
        printElement(element, stream, static_cast<unsigned short>(level + 1));
    }
}

std::string textForm(Register& r)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    printRegister(r, out, 0);
    return out.str();
}

cJSON* jsonString(std::string const& text, bool base64)
{
    return cJSON_CreateString(base64 ? StringHelpers::base64_encode(text).c_str() : text.c_str());
}

cJSON* registerToJSON(Register& value, bool base64);

template <class Map>
cJSON* mapToJSON(Map& map, bool base64)
{
    cJSON* object = cJSON_CreateObject();
    for (auto& [key, element] : map)
        cJSON_AddItemToObject(object, std::string(key).c_str(), registerToJSON(element, base64));
    return object;
}

template <class Sequence>
cJSON* sequenceToJSON(Sequence& seq, bool base64)
{
    cJSON* array = cJSON_CreateArray();
    for (auto& element : seq)
        cJSON_AddItemToArray(array, registerToJSON(element, base64));
    return array;
}

cJSON* registerToJSON(Register& value, bool base64)
{
    Register& r = resolveRegister(value, true);
    vtype type = typeOfRegister(r);
    switch (type) {
    case V_BOOLEAN:
        return cJSON_CreateBool(r.data.b);
    case V_UINT8:
    case V_UINT16:
    case V_UINT32:
    case V_UINT64:
        return cJSON_CreateNumber(static_cast<double>(r.data.u));
    case V_INT8:
    case V_INT16:
    case V_INT32:
    case V_INT64:
        return cJSON_CreateNumber(static_cast<double>(r.data.i));
    case V_FLOAT:
    case V_DOUBLE:
        return cJSON_CreateNumber(r.data.d);
    case V_STRING:
        return jsonString(*r.data.text, base64);
    case V_MAP:
        return r.kind() == K_MAP ? mapToJSON(*r.data.map, base64) : mapToJSON(*r.data.cmap, base64);
    case V_ARRAY:
        return sequenceToJSON(*r.data.array, base64);
    case V_LIST:
        return sequenceToJSON(*r.data.list, base64);
    case V_FUNCTION:
        return jsonString("extern " + textForm(r), base64);
    case V_BINEXEC: {
        // Byte code travels only in the Base64 form; plain JSON has no room
        // for its bytes and carries the empty text.
        ProgramSupport const& programs = ProgramSupport::installed();
        bool const program = r.kind() == K_EXEC && programs.isProgram(*r.data.exec);
        return jsonString(base64 && program ? programs.codeOf(*r.data.exec) : std::string(), base64);
    }
    case V_NONE:
        return cJSON_CreateNull();
    default:
        // Script elements and everything else travel as their script text
        // behind ":", which reading compiles back into code.
        return jsonString(":" + textForm(r), base64);
    }
}

// Byte code read back from its Base64 form: a whole unit (UNIT first, END
// last, which no UTF-8 text has) that passes verification becomes a program
// again; anything else gives the empty value and is read as text.
PNewValue programFromBytes(std::string const& bytes)
{
    using bytecode::Op;
    if (bytes.size() < 2 || static_cast<unsigned char>(bytes.front()) != bytecode::byteOf(Op::UNIT)
        || static_cast<unsigned char>(bytes.back()) != bytecode::byteOf(Op::END))
        return PNewValue();
    ProgramSupport const& programs = ProgramSupport::installed();
    Value2* program = programs.makeProgram(bytes);
    if (!programs.isSound(*program)) {
        delete program;
        return PNewValue();
    }
    return PNewValue(program);
}

// Whole numbers that a signed 64-bit integer holds exactly come back as
// integers; every other number stays a double, so nothing is lost.
PNewValue numberFromJSON(double number)
{
    constexpr double TwoPow63 = 9223372036854775808.0;
    if (std::isfinite(number) && std::trunc(number) == number && number >= -TwoPow63 && number < TwoPow63)
        return PNewValue(static_cast<long long>(number));
    return PNewValue(number);
}

} // namespace

void printRegister(Register& r, std::ostream& stream, unsigned short const& indent)
{
    switch (r.kind()) {
    case K_EMPTY:
        stream << "NIL";
        break;
    case K_UINT:
        stream << std::to_string(r.data.u);
        break;
    case K_INT:
        stream << std::to_string(r.data.i);
        break;
    case K_DOUBLE:
        stream << (r.data.d == 0.0 ? std::string("0.0") : numtext::general(r.data.d));
        break;
    case K_TEXT:
        stream << *r.data.text;
        break;
    case K_BORROWED:
        stream << r.data.borrowed;
        break;
    case K_MAP:
        printMap(*r.data.map, stream, indent);
        break;
    case K_CMAP:
        printMap(*r.data.cmap, stream, indent);
        break;
    case K_REF:
        stream << "reg ->";
        printRegister(*r.data.ref, stream, 0);
        break;
    case K_SHARED:
        if (*r.data.shared)
            (*r.data.shared)->ostrOpHelper(stream, indent);
        break;
    case K_BOOL:
        stream << (r.data.b ? "true" : "false");
        break;
    case K_ARRAY:
        stream << "vector(";
        printSequence(*r.data.array, stream, indent);
        stream << ')';
        if (r.data.array->empty())
            stream << '\n';
        break;
    case K_LIST:
        stream << '(';
        printSequence(*r.data.list, stream, indent);
        stream << ')';
        break;
    case K_EXEC:
        r.data.exec->ostrOpHelper(stream, indent);
        break;
    default:
        break;
    }
}

Register& CharToStr(Register& r)
{
    if (r.kind() == K_BORROWED) {
        char const* chars = r.data.borrowed;
        r.data.text = newText(chars ? chars : "");
        r.setKind(K_TEXT);
    }
    return r;
}

namespace {

// The object of a class of its own that `r` holds, which prints itself (a
// macro, a message): a value holding it prints as it does inside a map.
PNewValue const* selfPrinting(Register const& r, PNewValue const* holder)
{
    if (r.kind() != K_SHARED || !*r.data.shared)
        return nullptr;
    PNewValue const* object = r.data.shared->get();
    return object != holder && typeid(*object) != typeid(PNewValue) ? object : nullptr;
}

} // namespace

void PNewValue::ostrOpHelper(std::ostream& stream, unsigned short const& level) const
{
    if (PNewValue const* object = selfPrinting(Indirect(false), this)) {
        object->ostrOpHelper(stream, level);
        return;
    }
    printRegister(const_cast<Register&>(Indirect(true)), stream, level);
}

PNewValue::operator std::string() const
{
    // A text, also behind references, is its own printed form: no stream
    // needs to be set up for it.
    Register const& r = Indirect(true);
    if (r.kind() == K_TEXT && !selfPrinting(Indirect(false), this))
        return *r.data.text;
    // A plain value holding a scalar prints as printRegister prints it,
    // without a stream: a stream's set-up (its locale and facets) costs more
    // than the text. A derived value (a macro, a message) prints itself.
    if (typeid(*this) == typeid(PNewValue) && !selfPrinting(Indirect(false), this)) {
        switch (r.kind()) {
        case K_EMPTY:
            return "NIL";
        case K_UINT:
            return std::to_string(r.data.u);
        case K_INT:
            return std::to_string(r.data.i);
        case K_DOUBLE:
            return r.data.d == 0.0 ? std::string("0.0") : numtext::general(r.data.d);
        case K_BOOL:
            return r.data.b ? "true" : "false";
        default:
            break;
        }
    }
    // The print form reads the same under every process locale.
    std::ostringstream out;
    out.imbue(std::locale::classic());
    ostrOpHelper(out, 0);
    return out.str();
}

char* PNewValue::c_str()
{
    Register& r = Indirect(true);
    return r.kind() == K_TEXT ? r.data.text->data() : nullptr;
}

cJSON* PNewValue::toJSON(bool const& base64) const
{
    return registerToJSON(const_cast<PNewValue&>(*this), base64);
}

PNewValue PNewValue::fromJSON(cJSON* node, bool const& base64)
{
    if (!node)
        return PNewValue();
    if (cJSON_IsTrue(node))
        return PNewValue(true);
    if (cJSON_IsFalse(node))
        return PNewValue(false);
    if (cJSON_IsNumber(node))
        return numberFromJSON(cJSON_GetNumberValue(node));
    if (cJSON_IsNull(node))
        return PNewValue();
    if (cJSON_IsString(node)) {
        std::string text = cJSON_GetStringValue(node);
        if (!base64)
            return PNewValue(text);
        std::string bytes = StringHelpers::base64_decode(text);
        if (PNewValue program = programFromBytes(bytes); program.Type() == V_BINEXEC)
            return program;
        return PNewValue(bytes);
    }
    if (cJSON_IsObject(node)) {
        PNewValue map(V_MAP);
        StrMap& members = *map.data.map;
        for (cJSON* child = node->child; child; child = child->next) {
            PNewValue element = fromJSON(child, base64);
            Register& slot = members[child->string ? child->string : ""];
            CleanReg(slot);
            slot.adopt(element.invalidate());
        }
        return map;
    }
    if (cJSON_IsArray(node)) {
        PNewValue array(V_ARRAY);
        RegVector& elements = *array.data.array;
        elements.reserve(static_cast<std::size_t>(cJSON_GetArraySize(node)));
        for (cJSON* child = node->child; child; child = child->next)
            elements.push_back(fromJSON(child, base64).invalidate());
        return array;
    }
    return PNewValue();
}

bool PNewValue::nextStringPart(std::string& path, std::string& part, long long& index)
{
    if (!path.empty() && path[0] == '[') {
        index = numtext::toLongLong(path.c_str() + 1);
        std::size_t close = path.find(']');
        path = close == std::string::npos ? std::string() : path.substr(close + 1);
        return false;
    }
    if (!path.empty() && path[0] == '.')
        path.erase(0, 1);
    std::size_t dot = path.find('.');
    std::size_t bracket = path.find('[');
    if (dot == std::string::npos && bracket == std::string::npos) {
        part = std::move(path);
        path.clear();
    } else if (bracket != std::string::npos && (dot == std::string::npos || bracket < dot)) {
        part = path.substr(0, bracket);
        path.erase(0, bracket);
    } else {
        part = path.substr(0, dot);
        path.erase(0, dot + 1);
    }
    return true;
}

} // namespace qv2core
