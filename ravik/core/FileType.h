#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace ravik {

// The framework's description of a kind of file. Used as a text, a type
// stands for its Name, and the first such use registers it with the
// framework's file-type registry, which is what FolderItem::Type and the file
// dialogs know.
class FileType {
public:
    QString Name;
    // File-name extensions separated by ";", with or without the leading
    // point; ".*" stands for any file.
    QString Extensions;
    QString MacType;
    QString MacCreator;
    QString MIMEType;
    bool Imported = false;
    QString ConformsTo;
    QString UTI;

    // The name; registers the type the first time (a type registers once).
    operator QString() const;

    // The name of the first registered type that lists the file name's
    // extension (letter case ignored), or the empty text.
    static QString TypeNameOf(QString const& fileName);

    // A registered type as the file dialogs see it.
    struct Registered {
        QString name;
        QStringList extensions; // without points; "*" for any file
    };
    // The registered types named in a filter: type names joined by ";".
    static std::vector<Registered> TypesInFilter(QString const& filter);

private:
    mutable bool registered_ = false;
};

// Types and texts joined into one filter: the names separated by ";", a
// doubled ";;" collapsed to one.
QString operator+(FileType const& a, FileType const& b);
QString operator+(FileType const& a, QString const& b);
QString operator+(QString const& a, FileType const& b);

} // namespace ravik
