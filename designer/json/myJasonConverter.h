#pragma once

#include "designer/json/CJSONConverter.h"

#include "ravik/core/Introspection.h"

// The converter of design documents (page designs, LED designs, copied pages
// and elements). Pictures travel inside the document as PNG data in a custom
// record {"rgb": Base64 of the PNG file, "width", "height"}; the reader makes
// pictures and the registered design classes by name, and nothing else.
class myJasonConverter : public CJSONConverter {
public:
    using CJSONConverter::CJSONConverter;

    // False leaves the picture data out: each picture is written as an
    // empty custom record, which reads back as no picture.
    bool allowImages = true;

    // Each picture decodes within the framework's size limits, and all
    // pictures a converter decodes together to at most this many pixels, so
    // a small document cannot claim gigabytes of pictures.
    static constexpr qint64 MaxDecodedPixels = qint64(64) * 1024 * 1024;

    // Adds a class to those a document may name. The design models register
    // theirs once at start-up, before the first document is read: the page
    // model CPageProject, CPage and CPageElement; the LED model CNeoProject,
    // CFrame, CLayer, CCell, CGrid, CSequence, CSequenceFrame and
    // CTransition. Each is made through its type's factory.
    static void RegisterDesignClass(ravik::TypeInfo const& type);

protected:
    std::shared_ptr<ravik::Object> requestObjectByName(QString const& name) override;
    std::shared_ptr<ravik::JSONItem> customToJSON(std::shared_ptr<ravik::Object> const& obj) override;
    std::shared_ptr<ravik::Object> customFromJSON(std::shared_ptr<ravik::Object> const& obj,
                                                  std::shared_ptr<ravik::JSONItem> const& json) override;

private:
    qint64 decodedPixels_ = 0;
};
