#include "ravik/ui/PlainText.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

namespace ravik {

QString ShownAsIs(QString const& text)
{
    // Qt takes a text as HTML by this same guess; a text it would not take
    // so shows as it stands already.
    if (!Qt::mightBeRichText(text))
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

std::unique_ptr<QMessageBox> NewPlainMessageBox(QString const& message, QString const& explanation)
{
    auto box = std::make_unique<QMessageBox>();
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    box->setInformativeText(explanation);
    // The explanation has a label of its own, which reads rich text by
    // default; the icon's label holds no text.
    for (QLabel* label : box->findChildren<QLabel*>()) {
        label->setTextFormat(Qt::PlainText);
        label->setOpenExternalLinks(false);
    }
    return box;
}

} // namespace ravik
