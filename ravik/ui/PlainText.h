#pragma once

#include <QString>

#include <memory>

class QMessageBox;

namespace ravik {

// Rich text that shows the text as it stands, tags and entities included:
// for the places of Qt that take any text that looks like HTML as HTML
// (tool tips). A text that Qt would not take as HTML stays as it is.
QString ShownAsIs(QString const& text);

// A message box with the message and the explanation shown as plain text,
// whatever they hold: a device's reply may begin with a tag.
std::unique_ptr<QMessageBox> NewPlainMessageBox(QString const& message, QString const& explanation = {});

} // namespace ravik
