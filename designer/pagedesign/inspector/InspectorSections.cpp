#include "designer/pagedesign/inspector/InspectorSections.h"

#include "designer/json/CDictProperty.h"
#include "ravik/core/Dictionary.h"
#include "ravik/core/TextCompare.h"

#include <algorithm>

namespace InspectorSections {

namespace {

QStringList const id = {QStringLiteral("name"), QStringLiteral("index"), QStringLiteral("type")};
QStringList const position = {QStringLiteral("height"), QStringLiteral("left"), QStringLiteral("top"),
                              QStringLiteral("width")};
QStringList const action = {QStringLiteral("action"), QStringLiteral("actionParameters")};
QStringList const iot = {QStringLiteral("device"), QStringLiteral("driver"), QStringLiteral("variable")};
QStringList const error = {QStringLiteral("colorError"), QStringLiteral("errorTimeout")};
QStringList const textAlignment = {QStringLiteral("textAlignment")};

std::vector<Section> boxes(QStringList const& appearance)
{
    return {{QStringLiteral("ID"), id},
            {QStringLiteral("Position"), position},
            {QStringLiteral("Appearance "), appearance},
            {QStringLiteral("Action "), action},
            {QStringLiteral("IOT "), iot},
            {QStringLiteral("Animate "),
             {QStringLiteral("moveDirection"), QStringLiteral("moveMax"), QStringLiteral("moveMin"),
              QStringLiteral("valueMax"), QStringLiteral("valueMin")}},
            {QStringLiteral("Color "),
             {QStringLiteral("colorHigh"), QStringLiteral("colorLow"), QStringLiteral("colorMid"),
              QStringLiteral("gradient")}},
            {QStringLiteral("Error "), error}};
}

QStringList textStyle(bool withValue)
{
    QStringList names = {QStringLiteral("borderColor"), QStringLiteral("borderWidth"), QStringLiteral("foreColor"),
                         QStringLiteral("textBold"),    QStringLiteral("textFont"),    QStringLiteral("textItalic"),
                         QStringLiteral("textSize"),    QStringLiteral("textUnderLine"), QStringLiteral("transparency")};
    if (withValue)
        names.append(QStringLiteral("textValue"));
    return names;
}

struct Kind {
    char const* name;
    std::vector<Section> sections;
};

std::vector<Kind> const& kinds()
{
    QStringList const boxLook = {QStringLiteral("backColor"), QStringLiteral("borderColor"),
                                 QStringLiteral("borderWidth"), QStringLiteral("transparency")};
    QStringList const borderLook = {QStringLiteral("borderColor"), QStringLiteral("borderWidth"),
                                    QStringLiteral("transparency")};
    QStringList const lineLook = {QStringLiteral("foreColor"), QStringLiteral("transparency")};
    static std::vector<Kind> const table = {
        {"Button",
         {{QStringLiteral("ID"), id},
          {QStringLiteral("Position"), position + QStringList{QStringLiteral("radius"), QStringLiteral("toBuffer")}},
          {QStringLiteral("Appearance "),
           {QStringLiteral("backColor"), QStringLiteral("borderColor"), QStringLiteral("borderWidth"),
            QStringLiteral("foreColor"), QStringLiteral("textFont"), QStringLiteral("textSize"),
            QStringLiteral("textValue"), QStringLiteral("transparency")}},
          {QStringLiteral("Action "), action}}},
        {"Image",
         {{QStringLiteral("ID"), id},
          {QStringLiteral("Position"), position},
          {QStringLiteral("Appearance "), borderLook},
          {QStringLiteral("Action "), action}}},
        {"Line",
         {{QStringLiteral("ID"), id}, {QStringLiteral("Position"), position}, {QStringLiteral("Appearance "), lineLook}}},
        {"Log",
         {{QStringLiteral("ID"), id},
          {QStringLiteral("Position"), position},
          {QStringLiteral("Appearance "), textStyle(false)},
          {QStringLiteral("Behavior "), textAlignment}}},
        {"Oval", boxes(boxLook)},
        {"Rectangle", boxes(boxLook)},
        {"RoundRectangle", boxes(boxLook + QStringList{QStringLiteral("radius")})},
        {"Slider",
         {{QStringLiteral("ID"), id},
          {QStringLiteral("Position"), position},
          {QStringLiteral("Appearance "), lineLook},
          {QStringLiteral("State "), {QStringLiteral("value"), QStringLiteral("valueMax"), QStringLiteral("valueMin")}},
          {QStringLiteral("Action "), action},
          {QStringLiteral("IOT "), iot}}},
        {"Text",
         {{QStringLiteral("ID"), id},
          {QStringLiteral("Position"), position},
          {QStringLiteral("Appearance "), textStyle(true)},
          {QStringLiteral("Action "), action},
          {QStringLiteral("Behavior "), textAlignment},
          {QStringLiteral("IOT "), iot},
          {QStringLiteral("Error "), error}}},
        {"Video",
         {{QStringLiteral("ID"), id},
          {QStringLiteral("Position"), position},
          {QStringLiteral("Appearance "), borderLook},
          {QStringLiteral("Behavior "),
           {QStringLiteral("flip"), QStringLiteral("frameRate"), QStringLiteral("objectDetection"),
            QStringLiteral("videoScale"), QStringLiteral("videoStyle")}},
          {QStringLiteral("Connection "), {QStringLiteral("network"), QStringLiteral("videoURL")}}}},
    };
    return table;
}

} // namespace

std::optional<std::vector<Section>> ForKind(QString const& kind)
{
    for (Kind const& each : kinds())
        if (ravik::same(kind, QString::fromLatin1(each.name)))
            return each.sections;
    return std::nullopt;
}

std::vector<Section> ForPage()
{
    return {{QStringLiteral("ID"), {QStringLiteral("name")}},
            {QStringLiteral("Appearance "),
             {QStringLiteral("backColor"), QStringLiteral("backImageName"), QStringLiteral("borderColor"),
              QStringLiteral("borderWidth"), QStringLiteral("fitBgImage"), QStringLiteral("transparency")}}};
}

void Fill(std::vector<Section> const& sections, CDictProperty const& properties, ravik::Dictionary& into)
{
    std::vector<std::shared_ptr<ravik::Dictionary>> records;
    for (Section const& section : sections) {
        records.push_back(std::make_shared<ravik::Dictionary>());
        into.Value(section.title, ravik::Variant(records.back()));
    }
    for (qsizetype k = 0; k < properties.KeyCount(); ++k) {
        QString const key = properties.Key(k).StringValue();
        for (std::size_t s = 0; s < sections.size(); ++s) {
            QStringList const& names = sections[s].names;
            if (std::any_of(names.begin(), names.end(), [&](QString const& name) { return ravik::same(name, key); })) {
                records[s]->Value(key, properties.Value(key));
                break;
            }
        }
    }
}

} // namespace InspectorSections
