#include "designer/core/FileTypes.h"

#include <vector>

namespace {

using ravik::FileType;

FileType makeType(QString name, QString extensions, QString macType, QString uti, QString conformsTo, bool imported)
{
    FileType type;
    type.Name = std::move(name);
    type.Extensions = std::move(extensions);
    type.MacType = std::move(macType);
    type.UTI = std::move(uti);
    type.ConformsTo = std::move(conformsTo);
    type.Imported = imported;
    return type;
}

// Each module's types in table order; the accessors index into them.
std::vector<FileType> const& documentTypes()
{
    static std::vector<FileType> const types{
        makeType("text/plain", ".txt;.csv", "TEXT", "public.text", "public.content", true),
        makeType("binary/bin", ".img", "CONF", "", "", false),
        makeType("special/any", ".*", "????", "public.data", "", true),
        makeType("binary/bin", ".bin", "BINf", "public.bin", "public.binary", false),
        makeType("binary/dash", ".dash", "DASH", "com.ostrafin.qvzerivora2-binarydash", "", false),
        makeType("binary/mobi", ".mobi", "MOBI", "com.ostrafin.qvzerivora2-binarymobi", "", false),
        makeType("binary/disp", ".disp", "DISP", "com.ostrafin.qvzerivora2-binarydisp", "", false),
        // The only extension written without its leading point.
        makeType("image/pix", "pix", "PIXL", "com.ostrafin.qvzerivora2-imagepix", "", false),
        makeType("text/json", ".json", "TEXT", "", "", true),
        makeType("binary/picx", ".picx", "PICX", "com.ostrafin.qvzerivora2-binarypicx", "", false),
    };
    return types;
}

std::vector<FileType> const& imageTypes()
{
    static std::vector<FileType> const types{
        makeType("image/jpeg", ".jfif;.jpe;.jpeg;.jpg", "JPEG", "public.jpeg", "public.image", true),
        makeType("image/png", ".png", "PNGf", "public.png", "public.image", true),
    };
    return types;
}

void registerAll(std::vector<FileType> const& types)
{
    for (FileType const& type : types)
        (void)QString(type);
}

} // namespace

namespace QVFileTypes {

void Init()
{
    registerAll(documentTypes());
}

FileType const& text() { return documentTypes()[0]; }
FileType const& Config() { return documentTypes()[1]; }
FileType const& Any() { return documentTypes()[2]; }
FileType const& bin() { return documentTypes()[3]; }
FileType const& dash() { return documentTypes()[4]; }
FileType const& mobi() { return documentTypes()[5]; }
FileType const& disp() { return documentTypes()[6]; }
FileType const& pix() { return documentTypes()[7]; }
FileType const& json() { return documentTypes()[8]; }
FileType const& picx() { return documentTypes()[9]; }

QString All()
{
    return QStringLiteral(
        "text/plain;binary/bin;special/any;binary/bin;binary/dash;binary/mobi;binary/disp;image/pix;text/json;binary/picx");
}

} // namespace QVFileTypes

namespace FTImages {

void Init()
{
    registerAll(imageTypes());
}

FileType const& Jpg() { return imageTypes()[0]; }
FileType const& Png() { return imageTypes()[1]; }

QString All()
{
    return QStringLiteral("image/jpeg;image/png");
}

} // namespace FTImages
