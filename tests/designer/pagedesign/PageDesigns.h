#pragma once

// Page designs built in code for tests, and their design files.

#include "designer/pagedesign/model/CPage.h"
#include "designer/pagedesign/model/CPageElement.h"
#include "designer/pagedesign/model/CPageProject.h"
#include "designer/pagedesign/model/PageDocument.h"
#include "designer/pagedesign/model/PageModel.h"

#include <QFile>
#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace PageDesigns {

// The face every test text is drawn and measured in.
inline QString const Font = QStringLiteral("DejaVu Sans");

// A design of that kind ("Dashboard", "Display", "Mobile") and size with a
// page of each name.
inline std::shared_ptr<CPageProject> design(QString const& kind, std::vector<QString> const& pageNames,
                                            std::int64_t width = 320, std::int64_t height = 240)
{
    auto project = std::make_shared<CPageProject>();
    project->width = width;
    project->height = height;
    project->designerType = kind;
    for (QString const& name : pageNames) {
        auto page = std::make_shared<CPage>();
        page->name = name;
        project->pages.push_back(page);
    }
    return project;
}

// A new element of the kind at the end of the page.
inline std::shared_ptr<CPageElement> add(CPage& page, QString const& kind, std::int64_t left, std::int64_t top,
                                         std::int64_t width, std::int64_t height)
{
    auto element = std::make_shared<CPageElement>();
    element->type = kind;
    element->left = left;
    element->top = top;
    element->width = width;
    element->height = height;
    element->textFont = Font;
    page.arrayElements.push_back(element);
    return element;
}

// Binds the element to a device's driver variable.
inline void bind(CPageElement& element, QString const& device, QString const& driver, QString const& variable)
{
    element.device = device;
    element.driver = driver;
    element.variable = variable;
}

// Writes the text as a file (a design file when it is a design's text).
inline void writeFile(QString const& path, QByteArray const& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

inline void writeDesign(QString const& path, std::shared_ptr<ravik::Object> const& object)
{
    RegisterPageModel();
    writeFile(path, PageDocument::write(object).toUtf8());
}

} // namespace PageDesigns
