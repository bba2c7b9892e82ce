#include "engine/script/Macro2.h"

#include "engine/binding/ClassStruct2.h"
#include "engine/system/IOCon.h"

namespace qv2core {
namespace {

constexpr std::uint8_t FileFormat = 2;

// Two phases: the program through the value's serialiser, then the fields.
class MacroSer final : public BaseSerialize {
public:
    MacroSer(Macro2& macro, BaseSerialize* program, bool const& flag)
        : BaseSerialize(flag), macro(macro), program(program), stored(!macro.folder.empty()),
          fields(true, stored, macro.hasOriginal, macro.descriptor)
    {
    }
    ~MacroSer() override { delete program; }

    bool toBuffer(char* buffer, unsigned long size, unsigned long& used) override
    {
        if (programPending(true, buffer, nullptr, size, used))
            return true;
        return !failed && fields.toBuffer(buffer, size, used);
    }

    bool fromBuffer(char const* buffer, unsigned long size, unsigned long& used) override
    {
        if (programPending(false, nullptr, buffer, size, used))
            return true;
        if (failed)
            return false;
        if (fields.fromBuffer(buffer, size, used))
            return true;
        if (!inheritFailure(fields)) {
            macro.unloadWhenIdle = stored;
            if (flag)
                macro.fName.clear();
        }
        return false;
    }

private:
    // Runs the first phase; true while it needs more bytes.
    bool programPending(bool writing, char* out, char const* in, unsigned long size, unsigned long& used)
    {
        if (!program)
            return false;
        if (writing ? program->toBuffer(out, size, used) : program->fromBuffer(in, size, used))
            return true;
        inheritFailure(*program);
        delete program;
        program = nullptr;
        return false;
    }

    Macro2& macro;
    BaseSerialize* program;
    bool stored;
    ClassStruct2<Macro2, bool, bool, std::string> fields;
};

} // namespace

void Macro2::toIOCon(IOCon& connection) const
{
    PNewValue::toIOCon(connection);
    connection.write(FileFormat).write(!folder.empty()).write(hasOriginal).write(descriptor);
}

void Macro2::fromIOCon(IOCon& connection, bool flag)
{
    PNewValue::fromIOCon(connection, flag);
    std::uint8_t version = FileFormat;
    connection.read(version);
    if (version >= 2) {
        connection.read(unloadWhenIdle);
    } else {
        needsResave = true;
        fName.clear();
        if (version == 1) {
            connection.read(fName);
            if (flag)
                fName.clear();
            unloadWhenIdle = true;
        }
    }
    connection.read(hasOriginal).read(descriptor);
    isExtern = flag;
    if (unloadWhenIdle)
        CleanReg(Indirect(false));
}

BaseSerialize* Macro2::getSerializer(bool const& flag)
{
    return new MacroSer(*this, PNewValue::getSerializer(flag), flag);
}

void Macro2::ostrOpHelper(std::ostream& stream, unsigned short const&) const
{
    if (isExtern)
        stream << "extern ";
    stream << descriptor;
}

} // namespace qv2core
